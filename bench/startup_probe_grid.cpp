// Start-up probe of the reference: a trivial Qt Quick application showing a GridView of
// 10,000 plain items, reporting its first frame.
#include "first_frame_report.h"
#include "reference_grid_qml.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    reportFirstFrame(engine);
    engine.loadData(QByteArray("import QtQuick\nWindow {\n    width: 1800; height: 960; visible: true\n")
                    + kReferenceGridQml + "}\n");
    return app.exec();
}
