// P5: the portrait viewer's cold decode of a full-size page for its window, as its Image has
// it done (ScaledImageReader: the header read, then Qt's JPEG reader at the DCT scale that
// covers the window, with no smoothing pass), against libjpeg-turbo's tjDecompress2 decoding
// the same file at the same scale. The page comes from fotarium-server (portrait, 1000 x 1500
// or 1050 x 1400).
#include "bench_stats.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "quick_bench.h"
#include "scaled_image_reader.h"
#include "server_catalogue.h"
#include "ratio_report.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <turbojpeg.h>
#include <vector>

namespace {

// The tall window the portrait viewer is chosen for (the application's minimum size), at
// device pixel ratio 1.
const QSize kWindow(500, 960);

QString g_page;      // the page file
QSize g_decoded;     // what the viewer decodes the page at
QSize g_reference;   // what tjDecompress2 decodes at: the same DCT scale
QSize g_sourceSize;  // what an Image { sourceSize: window; PreserveAspectFit } had Qt's reader scale to

void BM_Fotarium(benchmark::State &state)
{
    for (auto _ : state) {
        const QImage image = ScaledImageReader::read(g_page, kWindow, ScaledImageReader::Fill::Fit);
        if (image.size() != g_decoded) {
            state.SkipWithError("the page did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// For comparison only: the decode before, Qt's reader asked for the size the Image's
// sourceSize led to (decoded at the next M/8 scale, then smoothly scaled).
void BM_ImageSourceSize(benchmark::State &state)
{
    for (auto _ : state) {
        QImageReader reader(g_page);
        reader.setScaledSize(g_sourceSize);
        const QImage image = reader.read();
        if (image.size() != g_sourceSize) {
            state.SkipWithError("the page did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Reference(benchmark::State &state)
{
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> pixels(size_t(g_reference.width()) * size_t(g_reference.height()) * 4);
    for (auto _ : state) {
        QFile file(g_page);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the page did not open");
            break;
        }
        const QByteArray jpeg = file.readAll();
        const int rc = tjDecompress2(handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                                     static_cast<unsigned long>(jpeg.size()), pixels.data(), g_reference.width(), 0,
                                     g_reference.height(), TJPF_BGRX, 0);
        if (rc != 0) {
            state.SkipWithError(tjGetErrorStr2(handle));
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
}

} // namespace

BENCHMARK(BM_Fotarium)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageSourceSize)->Unit(benchmark::kMillisecond);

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
        jpeg = fetchBytes(server.baseUrl() + QStringLiteral("/img/big/%1/%2/001.jpg").arg(album.type).arg(album.imageId));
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
    const ScaledImageReader::Plan plan = ScaledImageReader::plan(full, kWindow, ScaledImageReader::Fill::Fit, true);
    g_decoded = plan.size.isValid() ? plan.size : full;
    // tjDecompress2 decodes the whole file at 1/d (its sides rounded up).
    const int d = full.width() / g_decoded.width();
    g_reference = QSize((full.width() + d - 1) / d, (full.height() + d - 1) / d);
    g_sourceSize = full.scaled(kWindow, Qt::KeepAspectRatioByExpanding);
    std::printf("page %dx%d, %lld bytes, for a %dx%d window: decoded at %dx%d (1/%d), reference %dx%d; "
                "an Image's sourceSize asked for %dx%d\n",
                full.width(), full.height(), static_cast<long long>(jpeg.size()), kWindow.width(), kWindow.height(),
                g_decoded.width(), g_decoded.height(), d, g_reference.width(), g_reference.height(),
                g_sourceSize.width(), g_sourceSize.height());
    return runWithRatio(argc, argv, "P5 page decode for the window (ScaledImageReader / tjDecompress2 at the same DCT scale)",
                        "BM_Fotarium", "BM_Reference", 1.0);
}
