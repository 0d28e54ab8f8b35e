// picvault: owns the process, the application object and the engine; registers the
// platform services and hands over to the App library. No application logic lives here.
//
// One client runs per user: a later start hands its album link (the desktop's %u, or
// `--album <type>:<imageId>`) to the running one and ends; it never runs beside it.
#include "album_link.h"
#include "album_link_opener.h"
#include "app_entry.h"
#include "log_printer.h"
#include "platform_registration.h"
#include "single_instance_channel.h"
#include "termination_signals.h"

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

    std::optional<QString> link = AlbumLink::fromArguments(QGuiApplication::arguments());
    if (link) {
        // A text past the limit is refused unread; what stands for it is handed on, so the
        // running client refuses it with the same message and no second client starts.
        if (link->size() > AlbumLink::kMaxLength)
            link = link->left(AlbumLink::kMaxLength + 1);
        AlbumLink::Error error = AlbumLink::Error::None;
        if (!AlbumLink::parse(*link, &error))
            std::fprintf(stderr, "picvault: %s\n", qPrintable(AlbumLink::message(error)));
    }
    QString channelError;
    SingleInstanceChannel channel(SingleInstanceChannel::pathForUser(&channelError));
    if (channel.name().isEmpty()) {
        std::fprintf(stderr, "picvault: running without the single-client channel: %s\n", qPrintable(channelError));
    } else {
        switch (channel.handOff(link.value_or(QString()))) {
        case SingleInstanceChannel::HandOff::Taken:
            return 0;
        case SingleInstanceChannel::HandOff::NotTaken:
        case SingleInstanceChannel::HandOff::TooLong:
            // A client runs but did not take it: a second one would fight it for the folders.
            std::fprintf(stderr, "picvault: a running client did not answer; try again once it has started\n");
            return 1;
        case SingleInstanceChannel::HandOff::WrongPeer:
            std::fprintf(stderr, "picvault: the channel's socket was held by another user; it is taken back\n");
            break;
        case SingleInstanceChannel::HandOff::NobodyListening:
            break;
        }
        if (!channel.listen()) {
            if (channel.anotherClientListens()) { // it started just now, between the two steps
                std::fprintf(stderr, "picvault: %s\n", qPrintable(channel.error()));
                return 1;
            }
            std::fprintf(stderr, "picvault: running without the single-client channel: %s\n", qPrintable(channel.error()));
        }
    }

    QQmlApplicationEngine engine;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QGuiApplication::quit);
    // SIGTERM (the session ends) and SIGINT quit as closing the window does, so that what is
    // written at quit (the preference store's gathered writes, the image cache's index) is.
    TerminationSignals::quitOnTermination(&app);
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
