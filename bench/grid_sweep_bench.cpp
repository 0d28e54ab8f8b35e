// P3: frame times while the grid of 10,000 albums is swept through its real cover tiles
// (covers from fotarium-server through the disk cache, decoded at tile size), against the
// same grid whose cells are a bare Image of a pre-decoded cover (64 of the server's covers,
// decoded at tile size before the sweeps) and an elided title. Offscreen, software renderer;
// a frame's time is the interval between two swapped frames while the sweep moves on as
// soon as a frame is out. The first round meets the covers cold, the second warm. For the
// record, the look's cells are also swept decoding the covers the tiles stored, with Qt's own
// Image: what a grid of distinct covers costs however its tiles are made; and in the cold
// round, fetching them from the image server with Qt's own Image: what a grid meeting its
// covers cold costs. "Cold" is the client's side: the server has drawn every cover the sweeps
// reach before them, as it has for a person who is not its first visitor.
//
// `bench_grid_sweep <grid>` (tiles, plain, titled or fetched) sweeps that grid once from an
// empty cache and prints its frame times and CPU per frame: for profiling one grid alone.
#include "album_list_model.h"
#include "bench_stats.h"
#include "cpu_time.h"
#include "custom_cache_manager.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "quick_bench.h"
#include "server_catalogue.h"
#include "server_info.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QImageReader>
#include <QBuffer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

constexpr int kEntries = 10000;
constexpr int kFrames = 500;
constexpr qreal kStepPx = 40; // 2400 px/s at 60 frames a second: a brisk scroll
constexpr int kRounds = 2;
constexpr double kBudgetMs = 8.3; // a frame at 120 Hz

// The server's 3000 listed albums, repeated up to 10,000 entries (the sweep never reaches
// the repeats, so every tile it shows fetches its own cover).
QList<AlbumEntry> catalogue()
{
    const QList<AlbumEntry> all = newestAlbums(3000);
    QList<AlbumEntry> entries;
    for (int i = 0; !all.isEmpty() && i < kEntries; ++i)
        entries << all.at(i % all.size());
    return entries;
}

// The reference cells' covers, decoded at tile size before any sweep.
class PredecodedCovers : public QQuickImageProvider
{
public:
    PredecodedCovers() : QQuickImageProvider(QQuickImageProvider::Image) {}
    void decode(const QList<AlbumEntry> &albums, const QString &coverBase, QSize tile)
    {
        for (int i = 0; i < 64 && i < albums.size(); ++i) {
            QByteArray bytes = fetchBytes(coverBase + albums.at(i).coverUrlText());
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            const QSize full = reader.size();
            reader.setScaledSize(full.scaled(tile, Qt::KeepAspectRatioByExpanding));
            m_covers << reader.read().copy(QRect(QPoint(0, 0), tile));
        }
    }
    QImage requestImage(const QString &id, QSize *size, const QSize &) override
    {
        const QImage image = m_covers.value(id.toInt());
        if (size)
            *size = image.size();
        return image;
    }

private:
    QList<QImage> m_covers;
};

// The server draws a picture on its first request and keeps it. Every cover the sweeps can
// reach is asked for once before them, so that no grid pays for the server's drawing (the
// server shares the machine's cores) and every grid is served the same stored files.
void drawCoversOnTheServer(const QList<AlbumEntry> &albums, const QString &coverBase, int count)
{
    QNetworkAccessManager network;
    QEventLoop loop;
    int next = 0;
    int running = 0;
    std::function<void()> askNext = [&] {
        while (running < 6 && next < count && next < albums.size()) {
            QNetworkReply *reply = network.get(QNetworkRequest(QUrl(coverBase + albums.at(next++).coverUrlText())));
            ++running;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                reply->deleteLater();
                --running;
                askNext();
                if (running == 0)
                    loop.quit();
            });
        }
    };
    askNext();
    if (running > 0)
        loop.exec();
}

// Each album's cover file in the disk cache, as a file URL (empty where none is stored yet).
QStringList storedCoverFiles(const QList<AlbumEntry> &albums)
{
    QStringList files;
    files.reserve(albums.size());
    const QString base = ServerInfo::instance()->imageCoverBase();
    for (const AlbumEntry &album : albums) {
        const QString file = CustomCacheManager::instance()->cachedFile(base + album.coverUrlText());
        files.append(file.isEmpty() ? QString() : QUrl::fromLocalFile(file).toString());
    }
    return files;
}

// The CPU time a sweep cost: the UI thread's (which also renders here) and all threads'.
struct SweepCpu {
    double uiMs = 0;
    double allMs = 0;
    QMap<QString, double> byThread; // by thread name
};

QString perFrameByThread(const SweepCpu &cpu)
{
    QStringList parts;
    for (auto it = cpu.byThread.cbegin(); it != cpu.byThread.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value() / kFrames, 0, 'f', 2);
    return parts.join(QStringLiteral(", "));
}

// Sweeps the shown grid from the top, one step per frame; the frame intervals in ms.
std::vector<double> sweep(QQuickWindow *window, const char *shown, SweepCpu *cpu = nullptr)
{
    window->setProperty("shown", QString::fromLatin1(shown));
    for (int i = 0; i < 20; ++i)
        waitForFrame(window, 500);
    auto *view = window->property("view").value<QQuickItem *>();
    view->setProperty("contentY", view->property("originY").toReal());
    for (int i = 0; i < 20; ++i)
        waitForFrame(window, 500);

    std::vector<double> frames;
    QElapsedTimer clock;
    QEventLoop loop;
    qint64 last = -1;
    int step = 0;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            frames.push_back((now - last) / 1e6);
        last = now;
        if (++step > kFrames) {
            loop.quit();
            return;
        }
        // Moves on once this frame's signal has returned.
        QMetaObject::invokeMethod(view, [view] {
            view->setProperty("contentY", view->property("contentY").toReal() + kStepPx);
        }, Qt::QueuedConnection);
    });
    const double uiBefore = CpuTime::ofCallingThread();
    const double allBefore = CpuTime::ofProcess(0);
    const QMap<QString, double> threadsBefore = CpuTime::byThreadName();
    clock.start();
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    if (cpu)
        *cpu = {CpuTime::ofCallingThread() - uiBefore, CpuTime::ofProcess(0) - allBefore,
                CpuTime::spentBetween(threadsBefore, CpuTime::byThreadName())};
    return frames;
}

} // namespace

int main(int argc, char **argv)
{
    setUpQuickEnvironment();
    QGuiApplication app(argc, argv);
    FotariumServer server;
    if (!startBuiltServer(server))
        return 1;
    HttpRequest::instance()->setBaseUrl(QUrl(server.baseUrl()));
    ServerInfo::instance()->setImageCoverBase(server.baseUrl() + QStringLiteral("/img/cover"));
    CustomCacheManager::instance()->emptyCache();

    AlbumListModel albums;
    albums.setEntries(catalogue());
    albums.setStatus(AlbumListModel::Ready);
    if (albums.count() != kEntries)
        return 1;

    QQmlApplicationEngine engine;
    prepareEngine(engine);
    auto *covers = new PredecodedCovers; // owned by the engine
    engine.addImageProvider(QStringLiteral("predecoded"), covers);
    engine.load(benchQml(QStringLiteral("SweepGrids.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->setProperty("albums", QVariant::fromValue(&albums));
    window->setProperty("coverBase", ServerInfo::instance()->imageCoverBase());
    const QSize tile = window->property("plainTileSize").toSize();
    covers->decode(albums.entries(), ServerInfo::instance()->imageCoverBase(), tile);
    // The rows a sweep reaches, with the rows prepared below the view and a margin.
    const int reachedRows = int((kFrames * kStepPx + 2 * window->height()) / qMax(1, tile.height())) + 4;
    drawCoversOnTheServer(albums.entries(), ServerInfo::instance()->imageCoverBase(),
                          reachedRows * qMax(1, window->width() / qMax(1, tile.width())));

    if (argc > 1) {
        SweepCpu cpu;
        const std::vector<double> frames = sweep(window, argv[1], &cpu);
        std::printf("%s alone, cold: p50 %.2f p95 %.2f max %.2f ms; CPU per frame, UI thread / all threads %.2f / %.2f ms; "
                    "by thread: %s\n",
                    argv[1], median(frames), percentile(frames, 0.95), percentile(frames, 1.0), cpu.uiMs / kFrames,
                    cpu.allMs / kFrames, qPrintable(perFrameByThread(cpu)));
        return 0;
    }

    // Each round's p95 must meet both targets: the cold first round and the warm second.
    for (int round = 0; round < kRounds; ++round) {
        // The first round meets every cover cold, later ones find them in the disk cache.
        SweepCpu tc, pc, fc, dc, nc;
        const std::vector<double> t = sweep(window, "tiles", &tc);
        const std::vector<double> p = sweep(window, "plain", &pc);
        const std::vector<double> f = sweep(window, "titled", &fc);
        window->setProperty("coverFiles", storedCoverFiles(albums.entries()));
        const std::vector<double> d = sweep(window, "filed", &dc);
        // Qt's Image keeps no disk cache: its grid meets every cover cold in any round.
        const std::vector<double> n = round == 0 ? sweep(window, "fetched", &nc) : std::vector<double>{};
        const double p95 = percentile(t, 0.95);
        const char *name = round == 0 ? "cold" : "warm";
        std::printf("round %d (%s): tiles p50 %.2f p95 %.2f max %.2f ms (target <= 8.3 ms: %s); "
                    "bare cells p50 %.2f p95 %.2f max %.2f ms; bare cells with the tile's look (title, scrim, corners) "
                    "p50 %.2f p95 %.2f max %.2f ms\n",
                    round + 1, name, median(t), p95, percentile(t, 1.0), p95 <= kBudgetMs ? "MET" : "NOT MET", median(p),
                    percentile(p, 0.95), percentile(p, 1.0), median(f), percentile(f, 0.95), percentile(f, 1.0));
        printRatioAndBudget(std::string("P3 p95 frame time sweeping 10k covers, ") + name
                                + " (real tiles / bare Image + elided Text cells), ms",
                            p95, percentile(p, 0.95), 1.15, kBudgetMs, "500 frames each, alternating");
        std::printf("round %d (%s): cells with the tile's look decoding the stored covers (Qt's asynchronous Image) "
                    "p50 %.2f p95 %.2f max %.2f ms; real tiles against them %.2fx\n",
                    round + 1, name, median(d), percentile(d, 0.95), percentile(d, 1.0), p95 / percentile(d, 0.95));
        // CPU time is steadier than frame intervals on a shared machine: it shows what each grid
        // costs the UI thread (which renders too) and the whole process, per frame.
        const auto perFrame = [](double ms) { return ms / kFrames; };
        std::printf("round %d (%s): CPU per frame, UI thread / all threads: tiles %.2f / %.2f ms, bare cells %.2f / %.2f, "
                    "with the look %.2f / %.2f, the look decoding stored covers %.2f / %.2f\n",
                    round + 1, name, perFrame(tc.uiMs), perFrame(tc.allMs), perFrame(pc.uiMs), perFrame(pc.allMs),
                    perFrame(fc.uiMs), perFrame(fc.allMs), perFrame(dc.uiMs), perFrame(dc.allMs));
        std::printf("round %d (%s): CPU per frame by thread: tiles: %s; the look decoding stored covers: %s\n", round + 1,
                    name, qPrintable(perFrameByThread(tc)), qPrintable(perFrameByThread(dc)));
        if (!n.empty()) {
            std::printf("round %d (%s): cells with the tile's look fetching their covers from the server (Qt's Image) "
                        "p50 %.2f p95 %.2f max %.2f ms; real tiles against them %.2fx\n",
                        round + 1, name, median(n), percentile(n, 0.95), percentile(n, 1.0), p95 / percentile(n, 0.95));
            std::printf("round %d (%s): CPU per frame, UI thread / all threads: the look fetching covers %.2f / %.2f ms; "
                        "by thread: %s\n",
                        round + 1, name, perFrame(nc.uiMs), perFrame(nc.allMs), qPrintable(perFrameByThread(nc)));
        }
    }
    return 0;
}
