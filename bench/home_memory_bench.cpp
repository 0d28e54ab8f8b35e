// P9: the private resident memory of the whole application (smaps_rollup Private_Dirty +
// Private_Clean) on its home page at 1800 x 960 with every cover tile showing, and again after 20 albums were opened and
// closed in both viewers (portrait 500 x 960 and landscape 1800 x 960), against a bare Qt Quick
// app (the Material style, the software renderer, a Chinese line for the same fonts) showing
// the same banner covers and the same home covers at the tiles' size. The pages of mapped files
// count as private only while no other process maps the same file, so those figures swing with
// what else runs on the machine: the memory each process wrote to (ResidentMemory::ownBytes:
// anonymous pages and the engine's memory files) is compared as well, on lines of its own.
//
// Each reading is taken in a fresh child process, 2 s after its page settled; rounds
// alternate the application and its reference. The application's child is this harness too
// (its test support beside the application), which only counts against it.
#include "app_harness.h"
#include "bench_stats.h"
#include "fotarium_server.h"
#include "home_session.h"
#include "landscape_mult_big_image_controller.h"
#include "portrait_browse_big_image_controller.h"
#include "quick_bench.h"
#include "resident_memory.h"
#include "route_manager.h"
#include "server_catalogue.h"
#include "user_manager.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QQmlEngine>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kRounds = 3;
constexpr int kAlbums = 20;
constexpr int kSettleMs = 2000;

// A reading: the memory the process wrote to (ResidentMemory::ownBytes, what the ratios
// compare), then all its private pages (privateBytes, with the pages of mapped files that no
// other process maps at that moment).
const char *readings()
{
    static char text[64];
    std::snprintf(text, sizeof text, "%lld %lld", static_cast<long long>(ResidentMemory::ownBytes()),
                  static_cast<long long>(ResidentMemory::privateBytes()));
    return text;
}

// FOTARIUM_BENCH_HOLD_MS keeps the child waiting at each reading (its pid on stderr), for a
// look at its /proc/<pid>/smaps or a debugger's malloc_stats from outside.
void holdForInspection(const char *where)
{
    const int ms = qEnvironmentVariableIntValue("FOTARIUM_BENCH_HOLD_MS");
    if (ms <= 0)
        return;
    std::fprintf(stderr, "HOLD %s %d\n", where, int(getpid()));
    idle(ms);
    // FOTARIUM_BENCH_EXIT_AT=<where> ends the child there without freeing anything, so that a
    // heap profiler's "leaked" memory is what was in use at that reading.
    if (qgetenv("FOTARIUM_BENCH_EXIT_AT") == where) {
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
}

// Opens `album` in the viewer the window's shape picks, waits for its first picture, closes it.
bool openAndClose(AppHarness &app, const AlbumEntry &album, QSize size)
{
    app.resize(size.width(), size.height());
    QTest::qWait(100);
    const QVariantMap ref{{"type", album.type}, {"imageId", album.imageId}, {"title", album.titleText()},
                          {"coverUrl", album.coverUrlText()}};
    RouteManager::instance()->push(QStringLiteral("/BigImage"), ref);
    QQuickItem *screen = app.waitForScreen(QStringLiteral("/BigImage"), 10000);
    bool shown = false;
    if (auto *portrait = app.findController<PortraitBrowseBigImageController>(screen))
        shown = QTest::qWaitFor([&] { return portrait->imageCount() > 0; }, 10000);
    else if (auto *landscape = app.findController<LandscapeMultBigImageController>(screen))
        shown = QTest::qWaitFor([&] { return landscape->pageCount() > 0; }, 10000);
    QTest::qWait(300); // its pictures decode and draw
    RouteManager::instance()->pop();
    return shown && app.waitForScreen(QStringLiteral("/"), 10000);
}

int fotariumChild(const QString &serverUrl)
{
    AppHarness app;
    QQuickItem *home = openHomePage(app, serverUrl);
    if (!home)
        return 1;
    // The viewers show a signed-in account's albums.
    const QString account = QStringLiteral("home_memory_bench");
    AppHarness::post("/UserRegister", {{"email", "home_memory@example.com"}, {"account", account},
                                       {"password", "secret123"}, {"nickName", "内存"}, {"sex", 0}});
    UserManager::instance()->user()->setAccount(account);
    idle(kSettleMs);
    std::printf("MEMORY home %s\n", readings());
    std::fprintf(stderr, "WINDOW %dx%d\n", app.window()->width(), app.window()->height());
    holdForInspection("home");
    QSize tile;
    const QStringList grid = gridCovers(home, &tile);
    std::printf("TILE %d %d\nBANNER %s\nGRID %s\n", tile.width(), tile.height(), qPrintable(bannerCovers(home).join(' ')),
                qPrintable(grid.join(' ')));
    std::fflush(stdout);
    int opened = 0;
    for (const AlbumEntry &album : newestAlbums(kAlbums)) {
        for (const QSize size : {QSize(500, 960), kHomeWindow})
        {
            QElapsedTimer clock;
            clock.start();
            const bool ok = openAndClose(app, album, size);
            opened += ok ? 1 : 0;
            std::fprintf(stderr, "album %d at %dx%d: %s in %lld ms\n", album.imageId, size.width(),
                         size.height(), ok ? "opened and closed" : "NOT SHOWN", static_cast<long long>(clock.elapsed()));
        }
    }
    app.resize(kHomeWindow.width(), kHomeWindow.height());
    home = app.waitForScreen(QStringLiteral("/"));
    int made = 0;
    if (!QTest::qWaitFor([&] { return home && shownCovers(home, &made) == made; }, 20000))
        std::fprintf(stderr, "back home, %d of %d covers shown\n", home ? shownCovers(home) : 0, made);
    idle(kSettleMs);
    std::printf("OPENED %d\nMEMORY after %s\n", opened, readings());
    std::fflush(stdout);
    holdForInspection("after");
    // Where what stays after the viewers is held, for the notes (not part of the ratio): what
    // Qt's image cache lets go of in its own time (it drops unused pictures every 30 s), what
    // the allocator holds freed, and what the engine keeps of the viewers' compiled screens.
    idle(32000);
    std::printf("MEMORY later %s\n", readings());
    malloc_trim(0);
    std::printf("MEMORY trimmed %s\n", readings());
    if (QQmlEngine *engine = qmlEngine(home)) {
        engine->collectGarbage();
        engine->trimComponentCache();
        idle(500);
        malloc_trim(0);
    }
    std::printf("MEMORY uncached %s\n", readings());
    return 0;
}

int referenceChild(const QStringList &banner, const QStringList &grid, QSize tile)
{
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadHomeReference(engine, banner, grid, tile);
    if (!window || !QTest::qWaitFor([&] { return window->property("shown").toInt() == grid.size(); }, 30000)) {
        std::fprintf(stderr, "the reference did not show its covers\n");
        return 1;
    }
    idle(kSettleMs);
    std::printf("MEMORY home %s\n", readings());
    holdForInspection("reference");
    return 0;
}

struct ChildOutput {
    qint64 home = -1, after = -1, later = -1, trimmed = -1, uncached = -1;
    qint64 homePrivate = -1, afterPrivate = -1; // with the mapped files' clean pages
    int opened = 0;
    QSize tile;
    QStringList banner, grid;
};

bool runChild(const QStringList &args, ChildOutput *out)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(args.first()));
        return false;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (line.startsWith("MEMORY home ")) {
            out->home = words.value(2).toLongLong();
            out->homePrivate = words.value(3).toLongLong();
        } else if (line.startsWith("MEMORY after ")) {
            out->after = words.value(2).toLongLong();
            out->afterPrivate = words.value(3).toLongLong();
        }
        else if (line.startsWith("MEMORY later "))
            out->later = words.value(2).toLongLong();
        else if (line.startsWith("MEMORY trimmed "))
            out->trimmed = words.value(2).toLongLong();
        else if (line.startsWith("MEMORY uncached "))
            out->uncached = words.value(2).toLongLong();
        else if (line.startsWith("OPENED "))
            out->opened = words.value(1).toInt();
        else if (line.startsWith("TILE "))
            out->tile = QSize(words.value(1).toInt(), words.value(2).toInt());
        else if (line.startsWith("BANNER "))
            out->banner = QString::fromUtf8(line.mid(7)).split(' ', Qt::SkipEmptyParts);
        else if (line.startsWith("GRID "))
            out->grid = QString::fromUtf8(line.mid(5)).split(' ', Qt::SkipEmptyParts);
    }
    return out->home > 0;
}

} // namespace

int main(int argc, char **argv)
{
    setUpQuickEnvironment(); // on the tests' desktop screens, which hold the whole window
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == "--fotarium")
        return fotariumChild(args.value(2));
    if (args.value(1) == "--reference") {
        const QStringList sizes = args.value(2).split('x');
        return referenceChild(args.value(3).split(' ', Qt::SkipEmptyParts), args.value(4).split(' ', Qt::SkipEmptyParts),
                              QSize(sizes.value(0).toInt(), sizes.value(1).toInt()));
    }

    std::vector<double> home, after, reference, homePrivate, afterPrivate, referencePrivate;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh server each round: its limits per address (connections, registrations) would
        // otherwise carry one round's traffic into the next.
        FotariumServer server;
        if (!startBuiltServer(server))
            return 1;
        ChildOutput f, r;
        if (!runChild({"--fotarium", server.baseUrl()}, &f) || f.grid.isEmpty())
            return 1;
        const QString tile = QStringLiteral("%1x%2").arg(f.tile.width()).arg(f.tile.height());
        if (!runChild({"--reference", tile, f.banner.join(' '), f.grid.join(' ')}, &r))
            return 1;
        std::printf("round %d: Fotarium home %.1f MB, after %d viewer openings %.1f MB (%+.1f %%); reference %.1f MB "
                    "(%lld home covers at %dx%d, %lld banner covers)\n",
                    round + 1, f.home / 1e6, f.opened, f.after / 1e6, 100.0 * (f.after - f.home) / f.home, r.home / 1e6,
                    static_cast<long long>(f.grid.size()), f.tile.width(), f.tile.height(),
                    static_cast<long long>(f.banner.size()));
        std::printf("round %d: with the mapped files' clean pages (all private pages): Fotarium home %.1f MB, after "
                    "the viewers %.1f MB; reference %.1f MB\n",
                    round + 1, f.homePrivate / 1e6, f.afterPrivate / 1e6, r.homePrivate / 1e6);
        std::printf("round %d: after the viewers, 32 s later %.1f MB; then with the allocator's free memory given back "
                    "(malloc_trim) %.1f MB; then without the engine's unused compiled screens %.1f MB\n",
                    round + 1, f.later / 1e6, f.trimmed / 1e6, f.uncached / 1e6);
        std::fflush(stdout);
        home.push_back(f.home);
        after.push_back(f.after);
        reference.push_back(r.home);
        homePrivate.push_back(f.homePrivate);
        afterPrivate.push_back(f.afterPrivate);
        referencePrivate.push_back(r.homePrivate);
    }
    const std::string how = "medians of " + std::to_string(kRounds) + " alternating fresh processes";
    const double hp = median(homePrivate), ap = median(afterPrivate), rp = median(referencePrivate);
    printRatio("P9 private memory on the home page (Fotarium / bare Qt Quick with the same covers), bytes", hp, rp, 1.30,
               how);
    printRatio("P9 private memory after opening and closing 20 albums in both viewers (after / before), bytes", ap, hp,
               1.05, how);
    const double h = median(home), a = median(after), r = median(reference);
    printRatio("P9 written memory (anonymous and the engine's) on the home page (Fotarium / bare Qt Quick), bytes", h,
               r, 1.30, how);
    printRatio("P9 written memory after opening and closing 20 albums in both viewers (after / before), bytes", a, h,
               1.05, how);
    return 0;
}
