/*
 * Turns SIGTERM and SIGINT on Unix into a normal quit of the Qt event loop. The handler only
 * writes a byte into a socket pair; a QSocketNotifier on the other end picks it up in the event
 * loop, where Qt may be called. The pair must exist before the handlers are installed, since they
 * write to it.
 */
#include "termination_signals.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end is all a signal handler touches: write() is async-signal-safe.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(number);
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool install(int number, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restartable system calls that a signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(number, &action, nullptr) == 0;
}

} // namespace

bool TerminationSignals::quitOnTermination(QCoreApplication *app)
{
    if (!app)
        return false;
    if (signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
            std::fprintf(stderr, "picvault: termination signals stay as they are: %s\n", std::strerror(errno));
            return false;
        }
        // Non-blocking at both ends: the handler cannot hang on a full buffer, and the read loop
        // below ends once the socket is empty.
        for (int fd : signalPipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app] {
        char byte = 0;
        // Emptied completely, as unread bytes would activate the notifier again.
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        // The next one, should this quit hang, ends the process.
        install(SIGTERM, SIG_DFL);
        install(SIGINT, SIG_DFL);
        app->quit();
    });
    if (!install(SIGTERM, onTerminationSignal) || !install(SIGINT, onTerminationSignal)) {
        std::fprintf(stderr, "picvault: termination signals stay as they are: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

#else

bool TerminationSignals::quitOnTermination(QCoreApplication *app)
{
    // Windows stops a GUI process with window messages, which end the event loop already.
    return app != nullptr;
}

#endif
