// Start-up probe of the floor under the loading screen: the reference's 10,000-item GridView
// plus what the loading screen cannot do without: the Material style (the application's
// controls) and a line of bold Chinese text (the screen's slogan, which brings in the CJK
// font). Built twice: alone, and linked with the application's library, so the process also
// maps every library the application is made of (Qt Network, OpenSSL, QtKeychain, ...)
// without using them.
#include "first_frame_report.h"
#include "reference_grid_qml.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    reportFirstFrame(engine);
    // The line is drawn over the grid's first row.
    engine.loadData(QByteArray("import QtQuick\nimport QtQuick.Controls\n"
                               "Window {\n    width: 1800; height: 960; visible: true\n")
                    + kReferenceGridQml + R"(
    Label {
        text: "一个专门收录各类美女套图的网站，做全面专业的美女套图福利社!"
        font.bold: true
        font.pixelSize: 24
    }
}
)");
    return app.exec();
}
