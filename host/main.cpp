// picvault: owns the process, the application object and the engine; registers the
// platform services and hands over to the App library. No application logic lives here.
//
// One client runs per user: a later start hands its album link (the desktop's %u, or
// `--album <type>:<imageId>`) to the running one and ends.
#include "album_link.h"
#include "album_link_opener.h"
#include "app_entry.h"
#include "log_printer.h"
#include "platform_registration.h"
#include "single_instance_channel.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QString>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    LogPrinter::applyConsoleRules();
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Fotarium"));
    QGuiApplication::setApplicationName(QStringLiteral("Fotarium"));
    // The desktop entry that describes this program (the window's icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("fotarium"));

    const std::optional<QString> link = AlbumLink::fromArguments(QGuiApplication::arguments());
    if (link) {
        AlbumLink::Error error = AlbumLink::Error::None;
        if (!AlbumLink::parse(*link, &error))
            std::fprintf(stderr, "picvault: %s\n", qPrintable(AlbumLink::message(error)));
    }
    SingleInstanceChannel channel(SingleInstanceChannel::nameForUser());
    if (channel.handOff(link.value_or(QString())))
        return 0;
    if (!channel.listen())
        std::fprintf(stderr, "picvault: running without the single-client channel: %s\n", qPrintable(channel.error()));

    QQmlApplicationEngine engine;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QGuiApplication::quit);
    registerPlatformServices();
    QString error;
    if (!startApplication(engine, &error)) {
        // Without a window the user would see nothing at all: say why and stop.
        std::fprintf(stderr, "picvault cannot start: %s\n", qPrintable(error));
        return 1;
    }
    QObject::connect(&channel, &SingleInstanceChannel::messageReceived, &app, [](const QString &message) {
        if (message.isEmpty())
            AlbumLinkOpener::instance()->raiseWindow();
        else
            AlbumLinkOpener::instance()->request(message);
    });
    if (link)
        AlbumLinkOpener::instance()->request(*link);
    return app.exec();
}
