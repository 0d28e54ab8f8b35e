// P8: the longest step of the UI thread during four pieces of work at scale: a category
// list of 10,000 albums arriving in the grid, a 301st entry written to the browsing history,
// a cache of 5,000 files emptied at start, and a cover looked up in a full cache (whose index
// of 5,000 entries is then written). A step is one event dispatch of the UI thread
// (a timer, a network notification, a posted call, a frame), timed where the application
// dispatches it; each piece of work is held to the frame budget of a 120 Hz screen. Beside it,
// the longest gap between two ticks of a 1 ms precise timer (less the interval), which also
// holds the time the process waits for the processor; the same over an idle loop gives that
// measure's floor on this machine.
#include "album_list_fixture.h"
#include "bench_stats.h"
#include "custom_cache_manager.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "paged_album_list_model.h"
#include "quick_bench.h"
#include "server_cipher.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "user.h"
#include "user_histories.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr double kFrameBudgetMs = 8.3;
constexpr int kRounds = 5;

// The longest single step of the UI thread since the monitor started (see TimedApplication).
qint64 longestStepNs = 0;

struct Stall {
    double gapMs = 0;
    double stepMs = 0;
};

// Work the benchmark does itself on the UI thread (outside any event) counts as a step too.
template <typename Work>
void asStep(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    longestStepNs = std::max(longestStepNs, timer.nsecsElapsed());
}

// Times each outermost event dispatch (a timer, a network notification, a posted call, a
// frame). Dispatches over 4 ms are named on request (the receiver's class and the event's
// type), so a stall can be traced to its step.
class TimedApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads' events (a worker's posted calls) pass here too: only the UI thread's count.
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        const char *className = receiver->metaObject()->className();
        ++m_depth;
        const bool result = QGuiApplication::notify(receiver, event);
        --m_depth;
        const qint64 ns = timer.nsecsElapsed();
        longestStepNs = std::max(longestStepNs, ns);
        if (ns > 4000000 && qEnvironmentVariableIsSet("FOTARIUM_BENCH_SLOW_EVENTS"))
            std::fprintf(stderr, "slow event %.2f ms: %s type %d\n", ns / 1e6, className, type);
        return result;
    }

private:
    int m_depth = 0;
};

class StallMonitor
{
public:
    StallMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longestNs = 0;
        longestStepNs = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The longest gap between two ticks since start() (less the interval) and the longest
    // single step, in ms.
    Stall stop()
    {
        tick();
        m_timer.stop();
        return {std::max<double>(0, m_longestNs / 1e6 - m_timer.interval()), longestStepNs / 1e6};
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestNs = 0;
};

// Runs `work` (which returns once its piece of work has ended, spinning the event loop) `rounds`
// times under the monitor and returns the longest stall of each round; `undo` (not measured)
// puts things back between rounds.
std::vector<Stall> measure(const std::function<bool()> &work, const std::function<void()> &undo = {},
                            int rounds = kRounds)
{
    std::vector<Stall> stalls;
    for (int round = 0; round < rounds; ++round) {
        StallMonitor monitor;
        monitor.start();
        const bool ok = work();
        const Stall stall = monitor.stop();
        if (undo)
            undo();
        if (!ok) {
            std::fprintf(stderr, "round %d did not finish its work\n", round);
            return {};
        }
        stalls.push_back(stall);
    }
    return stalls;
}

void report(const char *what, const std::vector<Stall> &stalls, const Stall &idle)
{
    if (stalls.empty())
        return;
    std::printf("%s: longest step per round", what);
    double worstStep = 0;
    for (const Stall &stall : stalls) {
        std::printf(" %.2f", stall.stepMs);
        worstStep = std::max(worstStep, stall.stepMs);
    }
    std::printf(" ms; longest gap between ticks per round");
    for (const Stall &stall : stalls)
        std::printf(" %.2f", stall.gapMs);
    std::printf(" ms (idle loop: step %.2f ms, gap %.2f ms)\n", idle.stepMs, idle.gapMs);
    printBudgetRatio(std::string("P8 longest UI-thread step, ") + what + ", ms", worstStep, kFrameBudgetMs, kFrameBudgetMs,
                     "worst of the rounds against the 120 Hz frame budget");
}

// A category list of `entries` albums in one answer, read and shown in the grid, `rounds` times.
std::vector<Stall> categoryList(QQuickWindow *window, int entries, int rounds = kRounds)
{
    const QByteArray plain = albumListJson(entries);
    const QJsonObject answer{{"data", QJsonObject{{"totalCount", entries}, {"list", encryptAsServer(plain)}}}};
    const QByteArray body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    static LoopbackHttpServer server;
    server.on(QStringLiteral("/Image/AllCategory"),
              [body](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response::json(200, body); });
    HttpRequest::instance()->setBaseUrl(server.baseUrl());

    std::unique_ptr<PagedAlbumListModel> model;
    return measure([&] {
        model = std::make_unique<PagedAlbumListModel>();
        model->setEndpoint(QStringLiteral("/Image/AllCategory"));
        model->setExtraRequest({{"type", 3}});
        model->setPageSize(entries);
        QSignalSpy finished(model.get(), &PagedAlbumListModel::pageFinished);
        asStep([&] {
            window->setProperty("albums", QVariant::fromValue(static_cast<AlbumListModel *>(model.get())));
            model->loadFirstPage();
        });
        const bool ok = finished.wait(30000) && model->count() == entries;
        settleFrames(window);
        return ok;
    }, [&] {
        window->setProperty("albums", QVariant::fromValue(static_cast<AlbumListModel *>(nullptr)));
        model.reset();
        settleFrames(window);
    }, rounds);
}

// The browsing history full (300 entries) and one more album opened: the list is stored as
// JSON and the preference file written, as the viewer's opening does.
std::vector<Stall> historyWrite(const QString &folder)
{
    SettingsPreferenceStore store(folder + QStringLiteral("/preferences.ini"));
    SharedPreferencesUtil::setStore(&store);
    User user;
    UserHistories histories(&user);
    auto entry = [](int id) {
        return QVariantMap{{"type", 1 + id % 40},
                           {"imageId", 100000 + id},
                           {"title", QStringLiteral("清新写真第%1期 海边的午后时光").arg(id)},
                           {"coverUrl", QStringLiteral("/covers/%1/cover.jpg").arg(100000 + id)},
                           {"imageNum", 40 + id % 30}};
    };
    for (int id = 0; id < UserHistories::kLimit; ++id)
        histories.addImage(entry(id));
    store.flush();

    int next = UserHistories::kLimit;
    const std::vector<Stall> stalls = measure([&] {
        asStep([&] { histories.addImage(entry(next++)); });
        QElapsedTimer waited;
        waited.start();
        while (store.hasPendingWrites() && waited.elapsed() < 5000)
            QTest::qWait(5);
        return !store.hasPendingWrites() && user.historyImageList().size() == UserHistories::kLimit + 1;
    });
    SharedPreferencesUtil::setStore(nullptr);
    return stalls;
}

// A cache folder of 5,000 files from the last run, emptied as the application's start does:
// the cache made on its folder, emptied, and the loop kept running until the worker has
// deleted the files. The files are written before the monitor starts.
std::vector<Stall> cacheEmptying(const QString &folder)
{
    constexpr int kFiles = 5000;
    const QByteArray bytes(16 * 1024, 'x');
    std::vector<Stall> stalls;
    for (int round = 0; round < kRounds; ++round) {
        const QString cacheFolder = folder + QStringLiteral("/cache%1").arg(round);
        QDir().mkpath(cacheFolder);
        for (int i = 0; i < kFiles; ++i) {
            QFile file(cacheFolder + QStringLiteral("/%1.jpg").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return {};
        }
        StallMonitor monitor;
        monitor.start();
        CustomCacheManager::Config config;
        config.folder = cacheFolder;
        config.readIndex = false;
        std::optional<CustomCacheManager> cache;
        asStep([&] {
            cache.emplace(config);
            cache->emptyCache();
        });
        const QStringList movedAside{QStringLiteral("*.emptied-*")};
        QElapsedTimer waited;
        waited.start();
        while (!QDir(folder).entryList(movedAside, QDir::Dirs | QDir::Hidden).isEmpty() && waited.elapsed() < 60000)
            QTest::qWait(5);
        stalls.push_back(monitor.stop());
        if (!QDir(folder).entryList(movedAside, QDir::Dirs | QDir::Hidden).isEmpty())
            return {};
    }
    return stalls;
}

// A cover looked up in a cache that holds its 5,000 files within a run: the look-up marks it
// used, and the index of 5,000 entries is written shortly after. The loop runs until the
// index file has been replaced. The files and the index are made before the monitor starts.
std::vector<Stall> cacheIndexWrite(const QString &folder)
{
    constexpr int kFiles = 5000;
    const QString cacheFolder = folder + QStringLiteral("/full");
    QDir().mkpath(cacheFolder);
    const double stamp = double(QDateTime::currentMSecsSinceEpoch());
    QStringList urls;
    QJsonArray entries;
    for (int i = 0; i < kFiles; ++i) {
        const QString url = QStringLiteral("http://127.0.0.1:39001/img/cover/album/%1/cover.jpg").arg(i);
        const QString name = CustomCacheManager::fileNameFor(url);
        QFile file(cacheFolder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return {};
        urls << url;
        entries.append(QJsonObject{{"url", url}, {"file", name}, {"fetched", stamp}, {"touched", stamp}});
    }
    QFile index(cacheFolder + QStringLiteral("/customCacheKey.json"));
    if (!index.open(QIODevice::WriteOnly))
        return {};
    index.write(QJsonDocument(QJsonObject{{"entries", entries}}).toJson(QJsonDocument::Compact));
    index.close();
    CustomCacheManager::Config config;
    config.folder = cacheFolder;
    CustomCacheManager cache(config);
    if (cache.fileCount() != kFiles)
        return {};

    std::vector<Stall> stalls;
    for (int round = 0; round < kRounds; ++round) {
        const QDateTime before = QFileInfo(cache.indexPath()).lastModified();
        StallMonitor monitor;
        monitor.start();
        asStep([&] { cache.cachedFile(urls.at(round)); });
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(cache.indexPath()).lastModified() == before && waited.elapsed() < 5000)
            QTest::qWait(5);
        stalls.push_back(monitor.stop());
        if (QFileInfo(cache.indexPath()).lastModified() == before)
            return {};
    }
    return stalls;
}

Stall idleFloor()
{
    StallMonitor monitor;
    monitor.start();
    QTest::qWait(1000);
    return monitor.stop();
}

} // namespace

int main(int argc, char **argv)
{
    setUpQuickEnvironment();
    TimedApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    QQmlApplicationEngine engine;
    QQuickWindow *window = loadBenchWindow(engine, QStringLiteral("NewestGrid.qml"));
    if (!window)
        return 1;
    settleFrames(window);

    const Stall floor = idleFloor();
    // Before a category list can open, the application has made HTTP requests and shown the
    // home page's tiles: one small list (54 albums, the home page's page) takes the process's
    // first use of the HTTP layer, the reading workers and the tiles, so that the rounds
    // measure the list itself. Its stall is printed as it is.
    const std::vector<Stall> firstUse = categoryList(window, 54, 1);
    if (!firstUse.empty())
        std::printf("first use (54 albums, not held to the budget): longest step %.2f ms, gap %.2f ms\n",
                    firstUse.front().stepMs, firstUse.front().gapMs);
    const std::vector<Stall> category = categoryList(window, 10000);
    const std::vector<Stall> history = historyWrite(folder.path());
    const std::vector<Stall> cache = cacheEmptying(folder.path());
    const std::vector<Stall> index = cacheIndexWrite(folder.path());
    report("10,000-album category list", category, floor);
    report("301st history entry written", history, floor);
    report("5,000 cached files emptied at start", cache, floor);
    report("a cover looked up in a full cache, its index of 5,000 written", index, floor);
    return category.empty() || history.empty() || cache.empty() || index.empty() ? 1 : 0;
}
