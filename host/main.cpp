// picvault: owns the process, the application object and the engine; registers the
// platform services and hands over to the App library. No application logic lives here.
#include "app_entry.h"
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
    registerPlatformServices();
    startApplication(engine);
    return app.exec();
}
