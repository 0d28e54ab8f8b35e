// Start-up probe: the application started exactly as picvault starts it (host/main.cpp),
// reporting the first frame of its window, which shows the loading screen.
#include "app_entry.h"
#include "first_frame_report.h"
#include "platform_registration.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Fotarium"));
    QGuiApplication::setApplicationName(QStringLiteral("Fotarium"));
    QQmlApplicationEngine engine;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QGuiApplication::quit);
    reportFirstFrame(engine);
    registerPlatformServices();
    startApplication(engine);
    return app.exec();
}
