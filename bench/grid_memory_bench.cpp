// P6: resident memory that 10,000 albums add to the newest grid (answers received over
// loopback HTTP, decrypted, read into the paged model, the grid drawn), against the size of
// those entries' raw JSON text. The grid first shows a first page, so what the tiles and the
// engine's first use of their types take is in the baseline; then the remaining albums
// arrive as the next page. The tiles get their covers from the same server, and each point is
// taken only once every tile is built and its cover shown, so nothing the first page started
// is counted against the entries.
#include "album_list_fixture.h"
#include "bench_stats.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "paged_album_list_model.h"
#include "quick_bench.h"
#include "server_cipher.h"
#include "server_info.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlIncubationController>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kEntries = 10000;
// The first page fills the view and the rows the grid prepares below it (8 columns x 8 rows
// in this window), so the tiles are the same before and after and only the entries grow.
// With the app's 54 the rows below were still short, and the growth counted some 16 more
// tiles with their covers.
constexpr int kFirstPage = 72;
// Covers are served for this many albums: more than the tiles of a full-size window and the
// rows prepared below it, and the tiles never get past them (the grid is not scrolled).
constexpr int kServedCovers = 200;

QByteArray coverJpeg()
{
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(QColor(120, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// Frames until no object is left to build and the server has had no request for half a
// second: every tile made, its cover fetched, decoded and drawn.
bool settleTiles(QQmlEngine &engine, QQuickWindow *window, const LoopbackHttpServer &server)
{
    QElapsedTimer quiet;
    quiet.start();
    int requests = server.totalRequestCount();
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 30000) {
        settleFrames(window, 2);
        if (server.totalRequestCount() != requests || engine.incubationController()->incubatingObjectCount() > 0) {
            requests = server.totalRequestCount();
            quiet.restart();
        } else if (quiet.elapsed() > 500) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    setUpQuickEnvironment();
    QGuiApplication app(argc, argv);

    // The answers are made before the first measurement, so they are not counted.
    const QByteArray firstPlain = albumListJson(kFirstPage);
    const QByteArray restPlain = albumListJson(kEntries - kFirstPage, kFirstPage);
    auto answerOf = [](const QByteArray &plain) {
        const QJsonObject answer{{"data", QJsonObject{{"totalCount", kEntries}, {"list", encryptAsServer(plain)}}}};
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    };
    const QByteArray firstBody = answerOf(firstPlain);
    const QByteArray restBody = answerOf(restPlain);
    const qint64 rawJson = albumListJson(kEntries).size();
    LoopbackHttpServer server;
    server.on(QStringLiteral("/MostNewImage"), [&](const LoopbackHttpServer::Request &request) {
        const bool first = QJsonDocument::fromJson(request.body).object().value("startIndex").toInt() == 0;
        return LoopbackHttpServer::Response::json(200, first ? firstBody : restBody);
    });
    HttpRequest::instance()->setBaseUrl(server.baseUrl());
    const QByteArray cover = coverJpeg();
    for (int i = 0; i < kServedCovers; ++i)
        server.on(QStringLiteral("/img/cover/%1/%2/cover.jpg").arg(1 + i % 117).arg(10001 + i),
                  LoopbackHttpServer::Response::bytes(cover, "image/jpeg"));
    ServerInfo::instance()->setImageCoverBase(server.baseUrl().toString() + QStringLiteral("/img/cover"));

    QQmlApplicationEngine engine;
    QQuickWindow *window = loadBenchWindow(engine, QStringLiteral("NewestGrid.qml"));
    if (!window)
        return 1;
    PagedAlbumListModel model;
    model.setEndpoint(QStringLiteral("/MostNewImage"));
    model.setPageSize(kFirstPage);
    QSignalSpy finished(&model, &PagedAlbumListModel::pageFinished);
    window->setProperty("albums", QVariant::fromValue(static_cast<AlbumListModel *>(&model)));
    model.loadFirstPage();
    if (!finished.wait(30000) || model.count() != kFirstPage || !settleTiles(engine, window, server))
        return 1;

    const qint64 before = residentBytes();
    const size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
    model.setPageSize(kEntries - kFirstPage);
    if (!model.reachedEnd() || !finished.wait(30000) || model.count() != kEntries) {
        std::fprintf(stderr, "the second page did not arrive (%d albums)\n", model.count());
        return 1;
    }
    if (!settleTiles(engine, window, server))
        return 1;
    const qint64 after = residentBytes();
    const size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
    std::printf("heap in use (main arena + mapped) %.2f MB -> %.2f MB (+%.2f MB)\n", heapBefore / 1e6,
                heapAfter / 1e6, (double(heapAfter) - double(heapBefore)) / 1e6);

    // For the record: the heap in use, and the resident size once the reading worker's thread
    // has ended after its 30 s without work.
    const size_t heapInUse = mallinfo2().uordblks;
    QTest::qWait(31000);
    settleFrames(window);
    std::printf("heap in use %.2f MB; resident after the worker ended %.2f MB (growth %.2f MB)\n", heapInUse / 1e6,
                residentBytes() / 1e6, (residentBytes() - before) / 1e6);
    std::printf("resident with %d albums %.2f MB, with %d albums %.2f MB; raw JSON of %d entries %.2f MB\n",
                kFirstPage, before / 1e6, model.count(), after / 1e6, kEntries, rawJson / 1e6);
    printRatio("P6 resident growth / raw JSON of 10,000 entries, bytes", double(after - before), double(rawJson), 1.5,
               "growth from the first page shown to all 10,000 shown");
    return 0;
}
