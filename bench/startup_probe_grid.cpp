// Start-up probe of the reference: a trivial Qt Quick application showing a GridView of
// 10,000 plain items, reporting its first frame.
#include "first_frame_report.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    reportFirstFrame(engine);
    engine.loadData(R"(
import QtQuick
Window {
    width: 1800; height: 960; visible: true
    GridView {
        anchors.fill: parent
        cellWidth: 180; cellHeight: 270
        model: 10000
        delegate: Rectangle {
            required property int index
            width: 170; height: 260
            color: Qt.hsla((index % 36) / 36, 0.5, 0.6, 1)
            Text { anchors.centerIn: parent; text: parent.index }
        }
    }
}
)");
    return app.exec();
}
