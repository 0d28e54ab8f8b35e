// picvault: owns the process, the application object and the engine; registers the
// platform services and hands over to the App library. No application logic lives here.
#include "app_entry.h"
#include "platform_registration.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Fotarium"));
    QGuiApplication::setApplicationName(QStringLiteral("Fotarium"));
    QQmlApplicationEngine engine;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QGuiApplication::quit);
    registerPlatformServices();
    QString error;
    if (!startApplication(engine, &error)) {
        // Without a window the user would see nothing at all: say why and stop.
        std::fprintf(stderr, "picvault cannot start: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
