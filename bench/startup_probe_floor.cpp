// Start-up probe of the floor under the loading screen: the reference's 10,000-item GridView
// plus what the loading screen cannot do without: the Material style (the application's
// controls) and a line of bold Chinese text (the screen's slogan, which brings in the CJK
// font). Built twice: alone, and linked with the application's library, so the process also
// maps every library the application is made of (Qt Network, OpenSSL, QtKeychain, ...)
// without using them.
#include "first_frame_report.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    reportFirstFrame(engine);
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 1800; height: 960; visible: true
    GridView {
        anchors.fill: parent
        anchors.topMargin: 80
        cellWidth: 180; cellHeight: 270
        model: 10000
        delegate: Rectangle {
            required property int index
            width: 170; height: 260
            color: Qt.hsla((index % 36) / 36, 0.5, 0.6, 1)
            Text { anchors.centerIn: parent; text: parent.index }
        }
    }
    Label {
        text: "一个专门收录各类美女套图的网站，做全面专业的美女套图福利社!"
        font.bold: true
        font.pixelSize: 24
    }
}
)");
    return app.exec();
}
