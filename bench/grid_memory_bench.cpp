// P6: resident memory that 10,000 albums add to the newest grid (answer received over
// loopback HTTP, decrypted, read into the paged model, the grid drawn), against the size of
// those entries' raw JSON text.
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
#include <cstdio>

namespace {

constexpr int kEntries = 10000;

void settle(QQuickWindow *window)
{
    for (int i = 0; i < 10; ++i)
        waitForFrame(window, 500);
}

} // namespace

int main(int argc, char **argv)
{
    setUpQuickEnvironment();
    QGuiApplication app(argc, argv);

    // The answer is made before the first measurement, so it is not counted.
    const QByteArray plain = albumListJson(kEntries);
    const QJsonObject answer{{"data", QJsonObject{{"totalCount", kEntries}, {"list", encryptAsServer(plain)}}}};
    const QByteArray body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    LoopbackHttpServer server;
    server.on(QStringLiteral("/MostNewImage"), LoopbackHttpServer::Response::json(200, body));
    HttpRequest::instance()->setBaseUrl(server.baseUrl());

    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.load(benchQml(QStringLiteral("NewestGrid.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    PagedAlbumListModel model;
    model.setEndpoint(QStringLiteral("/MostNewImage"));
    model.setPageSize(kEntries);
    settle(window);

    const qint64 before = residentBytes();
    QSignalSpy finished(&model, &PagedAlbumListModel::pageFinished);
    window->setProperty("albums", QVariant::fromValue(static_cast<AlbumListModel *>(&model)));
    if (!finished.wait(30000) || model.count() != kEntries) {
        std::fprintf(stderr, "the page did not arrive (%d albums)\n", model.count());
        return 1;
    }
    settle(window);
    const qint64 after = residentBytes();

    std::printf("resident before %.2f MB, after %.2f MB; %d entries, JSON %.2f MB, answer %.2f MB\n", before / 1e6,
                after / 1e6, model.count(), plain.size() / 1e6, body.size() / 1e6);
    printRatio("P6 resident growth / raw JSON of 10,000 entries, bytes", double(after - before), double(plain.size()),
               3.0, "one load after a settled empty grid");
    return 0;
}
