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
#include <string>

namespace {

// Launch times on this machine move by 10% and more from one launch to the next; 30 rounds
// keep the medians' ratio within a few hundredths from run to run.
constexpr int kRounds = 30;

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
    // For the record, the floor under the loading screen (see startup_probe_floor.cpp).
    const QString floor = dir + "/startup_probe_floor";
    const QString floorLinked = dir + "/startup_probe_floor_linked";
    const QStringList programs{fotarium, grid, floor, floorLinked};
    // One launch each first, so all start with the files in the page cache.
    for (const QString &program : programs)
        launch(program, environment);

    std::vector<std::vector<double>> times(programs.size());
    for (int round = 0; round < kRounds; ++round) {
        for (qsizetype i = 0; i < programs.size(); ++i) {
            const double ms = launch(programs.at(i), environment);
            if (ms < 0)
                return 1;
            times[i].push_back(ms);
        }
        std::printf("round %d: fotarium %.1f ms, grid %.1f ms, floor %.1f ms, floor linked %.1f ms\n", round + 1,
                    times[0].back(), times[1].back(), times[2].back(), times[3].back());
    }
    const double f = median(times[0]), g = median(times[1]), fl = median(times[2]), fll = median(times[3]);
    std::printf("floor: the grid with the Material style and a bold Chinese line %.1f ms (%.2fx the grid); "
                "the same linked with the application's libraries %.1f ms (%.2fx the grid); "
                "Fotarium against that %.2fx\n",
                fl, fl / g, fll, fll / g, f / fll);
    const std::string how = "medians of " + std::to_string(kRounds) + " alternating launches";
    printRatio("P2 start to first frame (Fotarium loading screen / 10k GridView app), ms", f, g, 1.2, how.c_str());
    return 0;
}
