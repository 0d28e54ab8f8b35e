// P2: process start to the first frame of the loading screen, against a trivial Qt Quick
// application with a 10,000-item GridView started the same way (same environment, offscreen,
// software renderer). Launches alternate; each is timed from the spawn to the probe's
// "first-frame" line.
#include "bench_stats.h"
#include "fotarium_server.h"
#include "quick_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRounds = 12;

double launch(const QString &program, const QProcessEnvironment &environment)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    probe.start(program, {});
    double ms = -1;
    while (probe.waitForReadyRead(30000)) {
        if (probe.readAllStandardOutput().contains("first-frame")) {
            ms = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    probe.kill();
    probe.waitForFinished(5000);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The loading screen asks the server for its information; a real one answers.
    FotariumServer server;
    if (!startBuiltServer(server))
        return 1;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_CACHE_HOME", home.path() + "/cache");
    environment.insert("FOTARIUM_SERVER_URL", server.baseUrl());

    const QString dir = QCoreApplication::applicationDirPath();
    const QString fotarium = dir + "/startup_probe_fotarium";
    const QString grid = dir + "/startup_probe_grid";
    // One launch each first, so both start with the files in the page cache.
    launch(fotarium, environment);
    launch(grid, environment);

    std::vector<double> a, b;
    for (int round = 0; round < kRounds; ++round) {
        const double f = launch(fotarium, environment);
        const double g = launch(grid, environment);
        std::printf("round %d: fotarium %.1f ms, grid %.1f ms\n", round + 1, f, g);
        if (f < 0 || g < 0)
            return 1;
        a.push_back(f);
        b.push_back(g);
    }
    printRatio("P2 start to first frame (Fotarium loading screen / 10k GridView app), ms", median(a), median(b), 1.5,
               "medians of 12 alternating launches");
    return 0;
}
