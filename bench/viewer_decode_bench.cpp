// P5: the portrait viewer's cold decode of a full-size page at window size, as its Image
// element has Qt do it (QImageReader with the scaled size that fits the window, which the
// JPEG reader turns into DCT scaling), against libjpeg-turbo's tjDecompress2 decoding the
// same file at the same scale. The page comes from fotarium-server (1000 x 1500).
#include "bench_stats.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "quick_bench.h"
#include "server_catalogue.h"
#include "ratio_report.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <turbojpeg.h>
#include <vector>

namespace {

// The tall window the portrait viewer is chosen for (the application's minimum size).
const QSize kWindow(500, 960);

QString g_page;    // the page file
QSize g_fitSize;   // the page scaled to fit the window, as Image { sourceSize } asks for
QSize g_dctSize;   // the size Qt's JPEG reader decodes at before its final scaling

// Qt's JPEG reader decodes at 1/1, 1/2, 1/4 or 1/8, the smallest still covering the
// requested size, then scales smoothly to that size.
QSize dctSize(QSize full, QSize wanted)
{
    const int ratio = qMin(full.width() / wanted.width(), full.height() / wanted.height());
    const int denominator = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    return QSize((full.width() + denominator - 1) / denominator, (full.height() + denominator - 1) / denominator);
}

void BM_Fotarium(benchmark::State &state)
{
    for (auto _ : state) {
        QImageReader reader(g_page);
        reader.setScaledSize(g_fitSize);
        const QImage image = reader.read();
        if (image.size() != g_fitSize) {
            state.SkipWithError("the page did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// For comparison only: Qt's reader asked for the DCT size itself (no final scaling step);
// the scene graph would then scale the picture to the window while drawing it.
void BM_QtReaderAtDctSize(benchmark::State &state)
{
    for (auto _ : state) {
        QImageReader reader(g_page);
        reader.setScaledSize(g_dctSize);
        const QImage image = reader.read();
        if (image.size() != g_dctSize) {
            state.SkipWithError("the page did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Reference(benchmark::State &state)
{
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> pixels(size_t(g_dctSize.width()) * size_t(g_dctSize.height()) * 4);
    for (auto _ : state) {
        QFile file(g_page);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the page did not open");
            break;
        }
        const QByteArray jpeg = file.readAll();
        const int rc = tjDecompress2(handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                                     static_cast<unsigned long>(jpeg.size()), pixels.data(), g_dctSize.width(), 0,
                                     g_dctSize.height(), TJPF_BGRX, 0);
        if (rc != 0) {
            state.SkipWithError(tjGetErrorStr2(handle));
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
}

QByteArray fetch(const QString &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

} // namespace

BENCHMARK(BM_Fotarium)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReaderAtDctSize)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FotariumServer server;
    if (!startBuiltServer(server))
        return 1;
    // The first page of the newest album whose page is portrait (1000 x 1500 or 1050 x 1400).
    HttpRequest::instance()->setBaseUrl(QUrl(server.baseUrl()));
    QByteArray jpeg;
    for (const AlbumEntry &album : newestAlbums(20)) {
        jpeg = fetch(server.baseUrl() + QStringLiteral("/img/big/%1/%2/001.jpg").arg(album.type).arg(album.imageId));
        QBuffer buffer(&jpeg);
        const QSize size = QImageReader(&buffer).size();
        if (size.height() > size.width())
            break;
    }
    QTemporaryDir folder;
    g_page = folder.filePath(QStringLiteral("page.jpg"));
    QFile out(g_page);
    if (jpeg.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
        return 1;
    out.close();
    const QSize full = QImageReader(g_page).size();
    g_fitSize = full.scaled(kWindow, Qt::KeepAspectRatio);
    g_dctSize = dctSize(full, g_fitSize);
    std::printf("page %dx%d, %lld bytes; shown at %dx%d in a %dx%d window; both decode at %dx%d\n", full.width(),
                full.height(), static_cast<long long>(jpeg.size()), g_fitSize.width(), g_fitSize.height(),
                kWindow.width(), kWindow.height(), g_dctSize.width(), g_dctSize.height());
    return runWithRatio(argc, argv, "P5 page decode at window size (Qt image reader / tjDecompress2)", "BM_Fotarium",
                        "BM_Reference", 1.3);
}
