// fotarium-server: the reference application and image server of Fotarium.

#include "account_store.h"
#include "catalogue_seed.h"
#include "catalogue_store.h"
#include "config.h"
#include "database.h"
#include "http_server.h"
#include "image_store.h"
#include "login_guard.h"
#include "server_log.h"
#include "server_options.h"

#include <QDir>
#include <QGuiApplication>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

namespace {

// SIGINT and SIGTERM stop the server; SIGHUP reads the configuration file's faults again;
// SIGUSR1 only wakes the signal thread at exit.
sigset_t handledSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1);
    return set;
}

// Puts the faults of the configuration file in force again; a file that no longer reads
// leaves the faults as they were. Both outcomes are logged for whoever sent the signal.
void reloadFaults(const ServerConfig &config, const std::string &configFile)
{
    if (configFile.empty()) {
        ServerLog::info("SIGHUP: no configuration file, faults unchanged");
        return;
    }
    try {
        config.reloadFaults(configFile);
        ServerLog::info("SIGHUP: faults reloaded (" + std::to_string(config.faultCount()) + " paths)");
    } catch (const std::exception &error) {
        ServerLog::info(std::string("SIGHUP: faults unchanged: ") + error.what());
    }
}

// True for 127.0.0.0/8 and ::1 (also as an IPv4-mapped address).
bool isLoopback(const std::string &host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            return v6.s6_addr[12] == 127;
    }
    return false;
}

// Idle and half-sent connections cost a descriptor each: take the whole allowance.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char **argv)
{
    int exitCode = 0;
    const auto options = parseServerOptions(argc, argv, exitCode);
    if (!options)
        return exitCode;

    // Every thread started from here on inherits the blocked set; one thread waits for
    // the signals instead of an asynchronous handler.
    const sigset_t waitedSignals = handledSignals();
    pthread_sigmask(SIG_BLOCK, &waitedSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Images are drawn with QtGui, which needs an application object for its fonts but
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);

    ServerConfig config;
    if (!options->configFile.empty()) {
        try {
            config = ServerConfig::load(options->configFile);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "fotarium-server: %s\n", error.what());
            return 2;
        }
    }

    const QString dataDir = QDir(QString::fromStdString(options->dataDir)).absolutePath();
    if (!QDir().mkpath(dataDir)) {
        std::fprintf(stderr, "fotarium-server: cannot create %s\n", qPrintable(dataDir));
        return 1;
    }
    try {
        Database::open(QDir(dataDir).filePath(QStringLiteral("fotarium.sqlite3")).toStdString());
        CatalogueSeed::seedIfEmpty();
        CatalogueStore::summary();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fotarium-server: %s\n", error.what());
        return 1;
    }

    raiseDescriptorLimit();
    // Answers are made on the workers and freed on the event thread: with a heap per
    // worker (glibc's default for 128 threads) freed answers pile up across the heaps.
    mallopt(M_ARENA_MAX, 16);
    LoginGuard::configure(config.limits());
    AccountStore::configureSessions(config.limits().sessionIdleS, config.limits().sessionMaxS);
    ImageStore images(dataDir);
    HttpServer server(config, images);
    const int port = server.bind(options->host, options->port);
    const std::string shownHost =
        options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
    if (port <= 0) {
        std::fprintf(stderr, "fotarium-server: cannot listen on %s:%d\n", shownHost.c_str(), options->port);
        return 1;
    }
    if (!isLoopback(options->host))
        std::fprintf(stderr,
                     "fotarium-server: warning: listening on %s, not a loopback address: plain HTTP, "
                     "answer key in every client, sessions tied to addresses (see docs/security.md)\n",
                     shownHost.c_str());

    std::thread signalThread([&server, &config, &options, waitedSignals] {
        int received = 0;
        for (;;) {
            sigwait(&waitedSignals, &received);
            if (received != SIGHUP)
                break;
            reloadFaults(config, options->configFile);
        }
        if (received != SIGUSR1)
            ServerLog::info(received == SIGINT ? "SIGINT: stopping" : "SIGTERM: stopping");
        server.stop();
    });

    std::printf("fotarium-server listening on http://%s:%d\n", shownHost.c_str(), port);
    std::fflush(stdout);
    ServerLog::info("data folder " + dataDir.toStdString());

    server.run();
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    ServerLog::info("stopped");
    return 0;
}
