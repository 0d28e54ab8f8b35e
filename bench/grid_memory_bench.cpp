// P6: resident memory that 10,000 albums add to the newest grid (answers received over
// loopback HTTP, decrypted, read into the paged model, the grid drawn), against the size of
// those entries' raw JSON text. The grid first shows its usual first page (54 albums), so
// what the tiles in view and the engine's first use of their types take is in the baseline;
// then the remaining 9,946 albums arrive as the next page.
#include "album_list_fixture.h"
#include "bench_stats.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "paged_album_list_model.h"
#include "quick_bench.h"
#include "server_cipher.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kEntries = 10000;
constexpr int kFirstPage = 54; // the newest grid's page size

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
    if (!finished.wait(30000) || model.count() != kFirstPage)
        return 1;
    settleFrames(window);

    const qint64 before = residentBytes();
    const size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
    model.setPageSize(kEntries - kFirstPage);
    if (!model.reachedEnd() || !finished.wait(30000) || model.count() != kEntries) {
        std::fprintf(stderr, "the second page did not arrive (%d albums)\n", model.count());
        return 1;
    }
    settleFrames(window);
    const qint64 after = residentBytes();
    const size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
    std::printf("heap in use (main arena + mapped) %.2f MB -> %.2f MB (+%.2f MB)\n", heapBefore / 1e6,
                heapAfter / 1e6, (double(heapAfter) - double(heapBefore)) / 1e6);

    // For the record: the heap in use, and the resident size once the reading worker (and
    // the parser buffers it keeps) has ended after its 30 s without work.
    const size_t heapInUse = mallinfo2().uordblks;
    QTest::qWait(31000);
    settleFrames(window);
    std::printf("heap in use %.2f MB; resident after the worker ended %.2f MB (growth %.2f MB)\n", heapInUse / 1e6,
                residentBytes() / 1e6, (residentBytes() - before) / 1e6);
    std::printf("resident with %d albums %.2f MB, with %d albums %.2f MB; raw JSON of %d entries %.2f MB\n",
                kFirstPage, before / 1e6, model.count(), after / 1e6, kEntries, rawJson / 1e6);
    printRatio("P6 resident growth / raw JSON of 10,000 entries, bytes", double(after - before), double(rawJson), 3.0,
               "growth from the first page shown to all 10,000 shown");
    return 0;
}
