/*
 * Brings the whole application to its home page and reads figures and pictures from it, so that a
 * bare reference page can be set up to match. Page contents are found by walking the visual item
 * tree for object names, so a renamed item shows up here as an empty result, not as an error.
 * openHomePage comes first, since bannerCovers and gridCovers read the screen it returns, and
 * their lists then feed loadHomeReference. The thread figures stand apart: two threadRuns
 * snapshots of a process, taken around the period of interest, go to runsBetween, which subtracts
 * them.
 */
#include "home_session.h"

#include "app_harness.h"
#include "album_list_model.h"
#include "image_home_random_commend_page_controller.h"
#include "load_data_page_controller.h"
#include "quick_bench.h"
#include "server_info.h"

#include <QAbstractItemModel>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Walks depth first, parents before children, and tests `item` itself too. A match doesn't stop
// the descent, so matches nested in one another are all found. `out` is appended to, never
// cleared.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> *out)
{
    if (!item)
        return;
    if (item->objectName() == name)
        out->append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, name, out);
}

} // namespace

int shownCovers(QQuickItem *root, int *made)
{
    QList<QQuickItem *> tiles;
    collect(root, QStringLiteral("coverTile"), &tiles);
    int shown = 0;
    for (QQuickItem *tile : tiles)
        shown += tile->property("showsCover").toBool() ? 1 : 0;
    if (made)
        *made = int(tiles.size());
    return shown;
}

void idle(int ms)
{
    // Events are still delivered while this nested loop runs, so items and controllers can change
    // before the call returns.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QQuickItem *openHomePage(AppHarness &app, const QString &serverUrl)
{
    if (!app.start(serverUrl)) {
        std::fprintf(stderr, "the application did not start\n");
        return nullptr;
    }
    QQuickItem *loading = app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
    auto *loader = app.findController<LoadDataPageController>(loading);
    // The wait ends on an error as well as on the server list, so the error text is tested again
    // after it. The server is chosen last, once the earlier tests have passed.
    if (!loader || !QTest::qWaitFor([&] { return loader->showServerList() || !loader->errorText().isEmpty(); }, 20000)
        || !loader->errorText().isEmpty() || !loader->chooseImageServer(0)) {
        std::fprintf(stderr, "the start-up sequence did not reach the image servers\n");
        return nullptr;
    }
    app.resize(kHomeWindow.width(), kHomeWindow.height());
    QQuickItem *home = app.waitForScreen(QStringLiteral("/"), 20000);
    int made = 0;
    // Without `made > 0` a page that has no tiles yet would pass as complete, with 0 of 0 shown.
    if (!home || !QTest::qWaitFor([&] { return shownCovers(home, &made) == made && made > 0; }, 30000)) {
        std::fprintf(stderr, "the home page did not show its covers (%d of %d)\n", home ? shownCovers(home) : 0, made);
        return nullptr;
    }
    return home;
}

QList<ThreadRun> threadRuns(pid_t pid)
{
    QList<ThreadRun> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + '/' + tid + "/schedstat");
        QFile comm(tasks + '/' + tid + "/comm");
        // A thread can end between the listing and the opening of its files; it is then left out.
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        // The line holds CPU time, waiting time and run count: "1200 300 4" gives cpuNs 1200 and
        // runs 4. A missing field reads as 0.
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        ThreadRun run;
        run.tid = tid.toInt();
        run.name = QString::fromUtf8(comm.readAll().trimmed());
        run.cpuNs = fields.value(0).toLongLong();
        run.runs = fields.value(2).toLongLong();
        threads.append(run);
    }
    return threads;
}

void runsBetween(const QList<ThreadRun> &before, const QList<ThreadRun> &after, qint64 *cpuNs, qint64 *runs,
                 QStringList *woke)
{
    // Threads are matched by id. With thread 7 going from 100 ns and 3 runs to 150 ns and 5 runs,
    // and a new thread 9 at 20 ns and 1 run, the sums are 70 ns and 3 runs. Threads missing from
    // `after` add nothing.
    QHash<int, ThreadRun> earlier;
    for (const ThreadRun &run : before)
        earlier.insert(run.tid, run);
    *cpuNs = 0;
    *runs = 0;
    for (const ThreadRun &run : after) {
        const ThreadRun old = earlier.value(run.tid); // a new thread counts from nothing
        const qint64 more = run.runs - old.runs;
        *cpuNs += run.cpuNs - old.cpuNs;
        *runs += more;
        if (woke && more > 0)
            woke->append(QStringLiteral("%1 x%2").arg(run.name).arg(more));
    }
}

QStringList bannerCovers(QQuickItem *home)
{
    QList<QQuickItem *> banners;
    collect(home, QStringLiteral("homeBanner"), &banners);
    auto *controller = banners.isEmpty() ? nullptr : banners.first()->property("controller").value<QObject *>();
    auto *slides = controller ? controller->property("slides").value<QAbstractItemModel *>() : nullptr;
    QStringList urls;
    if (!slides)
        return urls;
    const int role = slides->roleNames().key("coverUrl", -1);
    for (int row = 0; row < slides->rowCount(); ++row) {
        const QString path = slides->data(slides->index(row, 0), role).toString();
        // Slides without a cover are skipped, so the list can be shorter than the model.
        if (!path.isEmpty())
            urls << ServerInfo::instance()->imageCoverBase() + path;
    }
    return urls;
}

QStringList gridCovers(QQuickItem *home, QSize *tileSize)
{
    // The grid's tiles, not the banner's cards (which are cover tiles too).
    QList<QQuickItem *> all, tiles;
    collect(home, QStringLiteral("coverTile"), &all);
    for (QQuickItem *tile : all) {
        bool inBanner = false;
        for (QQuickItem *up = tile; up && !inBanner; up = up->parentItem())
            inBanner = up->objectName() == QLatin1String("homeBanner");
        if (!inBanner)
            tiles.append(tile);
    }
    // Without grid tiles `tileSize` keeps the caller's value.
    if (!tiles.isEmpty())
        *tileSize = QSize(qRound(tiles.first()->width()), qRound(tiles.first()->height()));
    QList<QQuickItem *> feeds;
    collect(home, QStringLiteral("imageHomeRandomCommendPage"), &feeds);
    auto *controller = feeds.isEmpty() ? nullptr : feeds.first()->property("controller").value<ImageHomeRandomCommendPageController *>();
    QStringList urls;
    if (!controller)
        return urls;
    for (const AlbumEntry &album : controller->model()->entries()) {
        // One address per tile made: model entries beyond the tiles are left out, so the reference
        // loads no more pictures than the page does.
        if (urls.size() == tiles.size())
            break;
        urls << ServerInfo::instance()->imageCoverBase() + album.coverUrlText();
    }
    return urls;
}

QQuickWindow *loadHomeReference(QQmlApplicationEngine &engine, const QStringList &banner, const QStringList &grid,
                                QSize tileSize)
{
    // The style has to be chosen before any Qt Quick Controls QML is loaded; the initial
    // properties likewise have to be set before load().
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.setInitialProperties({{"bannerCovers", banner}, {"gridCovers", grid}, {"withGrid", !grid.isEmpty()},
                                 {"tileSize", tileSize}});
    engine.load(benchQml(QStringLiteral("HomeReference.qml")));
    // The engine owns the window, so the pointer is valid for as long as the engine lives.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        std::fprintf(stderr, "bench/qml/HomeReference.qml did not load\n");
    return window;
}
