// The decode size of a picture shown in a box: the smallest DCT scale of a JPEG that still
// covers the box (its sides cut to a multiple of the scale, so Qt's reader adds no smoothing
// pass), a cover's exact covering size reached through that scale, the covering size itself
// for other formats, never larger than the file; and real files decoded by that plan, by the
// fast JPEG decoder or by Qt's reader for what that decoder does not take.
#include "image_orientation.h"
#include "scaled_image_reader.h"
#include "test_images.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using Fill = ScaledImageReader::Fill;
using Plan = ScaledImageReader::Plan;

Q_DECLARE_METATYPE(ScaledImageReader::Fill)

namespace {

// Mean difference per channel (0..255) between two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                   + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

enum class Kind { Colour, Grey, Progressive };

// A picture with large soft shapes (noise would not survive any scaling), as JPEG bytes.
QByteArray smoothJpeg(QSize size, Kind kind = Kind::Colour)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(255 * x / size.width(), 255 * y / size.height(), (x / 97 + y / 131) % 2 ? 220 : 40);
    }
    if (kind == Kind::Grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(kind == Kind::Progressive);
    writer.write(image);
    return bytes;
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// What a viewer shows for stored pixels tagged with `orientation`, worked out pixel by pixel.
QImage uprightOf(const QImage &storedPixels, int orientation)
{
    const QSize size = orientation >= 5 ? storedPixels.size().transposed() : storedPixels.size();
    QImage upright(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            upright.setPixel(x, y, storedPixels.pixel(TestImages::storedPixel(QPoint(x, y), size, orientation)));
    }
    return upright;
}

// The colour at the centre of each quarter of `image` is that quarter's.
QString quartersFault(const QImage &image)
{
    for (int quarter = 0; quarter < 4; ++quarter) {
        const QPoint centre(image.width() * (quarter % 2 ? 3 : 1) / 4, image.height() * (quarter / 2 ? 3 : 1) / 4);
        const QColor got = image.pixelColor(centre);
        const QColor want = TestImages::quarterColour(quarter);
        if (std::abs(got.red() - want.red()) > 40 || std::abs(got.green() - want.green()) > 40
            || std::abs(got.blue() - want.blue()) > 40)
            return QStringLiteral("quarter %1 shows %2 instead of %3").arg(quarter).arg(got.name(), want.name());
    }
    return QString();
}

// Resident memory now and at its highest so far, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The high-water mark of this address space (VmHWM: unlike getrusage's, not carried over from
// the process that started this one).
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestScaledImageReader : public QObject
{
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scale");

        const QRect all;
        const QSize own;
        // The portrait viewer's page in its tall window, at device pixel ratio 1 and 2.
        QTest::addRow("page, ratio 1: half") << QSize(1050, 1400) << QSize(500, 960) << Fill::Fit << true << all << QSize(525, 700) << 2;
        QTest::addRow("page, ratio 2: whole") << QSize(1050, 1400) << QSize(1000, 1920) << Fill::Fit << true << all << own << 1;
        QTest::addRow("odd sides cut to the scale") << QSize(1051, 1401) << QSize(500, 960) << Fill::Fit << true
                                                     << QRect(0, 0, 1050, 1400) << QSize(525, 700) << 2;
        QTest::addRow("exactly half still covers") << QSize(1000, 1500) << QSize(500, 960) << Fill::Fit << true << all << QSize(500, 750) << 2;
        QTest::addRow("one pixel short of half") << QSize(998, 1500) << QSize(500, 960) << Fill::Fit << true << all << own << 1;
        // The landscape viewer fixes only the height.
        QTest::addRow("height only, covers at half") << QSize(1000, 1500) << QSize(0, 480) << Fill::Fit << true << all << QSize(500, 750) << 2;
        QTest::addRow("height only, whole") << QSize(1000, 1500) << QSize(0, 960) << Fill::Fit << true << all << own << 1;
        // Fitting takes the smaller share, cropping the larger.
        QTest::addRow("fit: quarter") << QSize(1000, 1500) << QSize(240, 500) << Fill::Fit << true << all << QSize(250, 375) << 4;
        QTest::addRow("crop: half") << QSize(1000, 1500) << QSize(240, 500) << Fill::Crop << true << all << QSize(500, 750) << 2;
        QTest::addRow("thumbnail, ratio 1: eighth") << QSize(1000, 1500) << QSize(110, 165) << Fill::Crop << true
                                                    << QRect(0, 0, 1000, 1496) << QSize(125, 187) << 8;
        QTest::addRow("thumbnail, ratio 2: quarter") << QSize(1000, 1500) << QSize(220, 330) << Fill::Crop << true << all << QSize(250, 375) << 4;
        QTest::addRow("an eighth, close to the box") << QSize(8000, 6000) << QSize(800, 800) << Fill::Fit << true << all
                                                    << QSize(1000, 750) << 8;
        QTest::addRow("an eighth, then smoothed to the box") << QSize(8000, 6000) << QSize(500, 500) << Fill::Fit << true
                                                            << all << QSize(500, 375) << 8;
        // Never enlarged, nothing asked, nothing known.
        QTest::addRow("smaller than the box") << QSize(300, 200) << QSize(500, 960) << Fill::Fit << true << all << own << 1;
        QTest::addRow("no box") << QSize(1050, 1400) << QSize(-1, -1) << Fill::Fit << true << all << own << 1;
        QTest::addRow("unknown size") << QSize() << QSize(500, 960) << Fill::Fit << true << all << own << 1;
        // Other formats: scaled to the covering size itself.
        QTest::addRow("png fitted") << QSize(1050, 1400) << QSize(500, 960) << Fill::Fit << false << all << QSize(500, 667) << 1;
        QTest::addRow("png cropped") << QSize(1050, 1400) << QSize(500, 960) << Fill::Crop << false << all << QSize(720, 960) << 1;
        // A cover: exactly the covering size, the decoder reducing by the coarsest scale that
        // still covers it.
        QTest::addRow("cover, quarter then smoothed") << QSize(1000, 1500) << QSize(200, 300) << Fill::Cover << true << all
                                                      << QSize(200, 300) << 4;
        QTest::addRow("cover, taller box") << QSize(1000, 1500) << QSize(200, 200) << Fill::Cover << true << all
                                           << QSize(200, 300) << 4;
        QTest::addRow("cover, no DCT scale fits") << QSize(1000, 1500) << QSize(600, 900) << Fill::Cover << true << all
                                                  << QSize(600, 900) << 1;
        QTest::addRow("cover, png") << QSize(1000, 1500) << QSize(200, 300) << Fill::Cover << false << all
                                    << QSize(200, 300) << 1;
        QTest::addRow("cover, smaller than the box") << QSize(150, 225) << QSize(200, 300) << Fill::Cover << true << all
                                                     << own << 1;
    }

    void plan()
    {
        QFETCH(QSize, full);
        QFETCH(QSize, box);
        QFETCH(Fill, fill);
        QFETCH(bool, jpeg);
        QFETCH(QRect, clip);
        QFETCH(QSize, size);
        QFETCH(int, scale);
        const Plan got = ScaledImageReader::plan(full, box, fill, jpeg);
        QCOMPARE(got.clip, clip);
        QCOMPARE(got.size, size);
        QCOMPARE(got.scale, scale);
    }

    // Real files come out at the planned size, and show the same picture as the whole file
    // scaled down (no shifted or cut region), in the format Qt's reader gives them.
    void readsAtThePlannedSize_data()
    {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QSize>("decoded");
        QTest::addRow("half") << QSize(1050, 1400) << QSize(500, 960) << Fill::Fit << Kind::Colour << QSize(525, 700);
        QTest::addRow("half of odd sides") << QSize(1051, 1401) << QSize(500, 960) << Fill::Fit << Kind::Colour << QSize(525, 700);
        QTest::addRow("eighth, cropped") << QSize(1000, 1500) << QSize(110, 165) << Fill::Crop << Kind::Colour << QSize(125, 187);
        QTest::addRow("whole") << QSize(600, 800) << QSize(500, 960) << Fill::Fit << Kind::Colour << QSize(600, 800);
        QTest::addRow("cover, smoothed after a quarter") << QSize(1000, 1500) << QSize(200, 300) << Fill::Cover << Kind::Colour
                                                         << QSize(200, 300);
        QTest::addRow("cover of odd sides") << QSize(1001, 1503) << QSize(150, 225) << Fill::Cover << Kind::Colour
                                            << QSize(150, 225);
        QTest::addRow("grey, half") << QSize(1050, 1400) << QSize(500, 960) << Fill::Fit << Kind::Grey << QSize(525, 700);
        QTest::addRow("grey cover") << QSize(1000, 1500) << QSize(200, 300) << Fill::Cover << Kind::Grey << QSize(200, 300);
        QTest::addRow("progressive, half") << QSize(1050, 1400) << QSize(500, 960) << Fill::Fit << Kind::Progressive
                                           << QSize(525, 700);
    }

    void readsAtThePlannedSize()
    {
        QFETCH(QSize, full);
        QFETCH(QSize, box);
        QFETCH(Fill, fill);
        QFETCH(Kind, kind);
        QFETCH(QSize, decoded);
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("page.jpg"), smoothJpeg(full, kind));
        QVERIFY(!path.isEmpty());

        QSize reported;
        const QImage image = ScaledImageReader::read(path, box, fill, &reported);
        QCOMPARE(reported, full);
        QCOMPARE(image.size(), decoded);
        QCOMPARE(image.format(), QImage(path).format());
        const QImage whole = QImage(path).scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(image, whole);
        QVERIFY2(difference < 6, qPrintable(QStringLiteral("differs by %1 per channel").arg(difference)));
    }

    // A file the fast decoder does not take cleanly (here a scan cut short, which libjpeg only
    // warns about) is read exactly as Qt's reader reads it.
    void truncatedFileReadsAsQtReadsIt()
    {
        QTemporaryDir folder;
        const QByteArray bytes = smoothJpeg(QSize(1050, 1400));
        const QString path = writeFile(folder, QStringLiteral("cut.jpg"), bytes.left(bytes.size() / 2));
        QVERIFY(!path.isEmpty());
        const QSize box(500, 960);

        const QImage image = ScaledImageReader::read(path, box, Fill::Fit);
        QImageReader qtReader(path);
        const Plan decode = ScaledImageReader::plan(qtReader.size(), box, Fill::Fit, true);
        qtReader.setScaledSize(decode.size);
        const QImage expected = qtReader.read();
        QCOMPARE(image.isNull(), expected.isNull());
        QCOMPARE(image.size(), expected.size());
        QCOMPARE(image, expected);
    }

    // Every EXIF orientation comes out upright, by the fast decoder (baseline, progressive)
    // and by Qt's reader (CMYK); the box is the upright one, so a camera held on its side is
    // planned with it turned (a wrong plan gives another size), and the full size reported is
    // the upright one.
    void uprightByExifOrientation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("orientation");
        for (const char *kind : {"baseline", "progressive", "cmyk"}) {
            for (int orientation = 1; orientation <= 8; ++orientation)
                QTest::addRow("%s, %d", kind, orientation) << QString::fromLatin1(kind) << orientation;
        }
    }

    void uprightByExifOrientation()
    {
        QFETCH(QString, kind);
        QFETCH(int, orientation);
        QTemporaryDir folder;
        QByteArray bytes;
        QSize box(100, 50);
        QSize upright(240, 160);
        QSize decoded(120, 80);
        if (kind == QLatin1String("cmyk")) {
            // Adobe's CMYK, as a print workflow saves it; Qt's reader takes it.
            QFile fixture(QFINDTESTDATA("../fixtures/cmyk.jpg"));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            bytes = TestImages::withExifOrientation(fixture.readAll(), orientation, orientation > 4);
            const QSize stored(48, 32);
            upright = orientation >= 5 ? stored.transposed() : stored;
            box = QSize(-1, -1);
            decoded = upright;
        } else {
            bytes = TestImages::orientedJpeg(upright, orientation, "JPEG", kind == QLatin1String("progressive"));
        }
        QCOMPARE(ImageOrientation::jpegOrientation(bytes), orientation);
        const QString path = writeFile(folder, QStringLiteral("photo.jpg"), bytes);
        QVERIFY(!path.isEmpty());

        QSize reported;
        const QImage image = ScaledImageReader::read(path, box, Fill::Fit, &reported);
        QCOMPARE(reported, upright);
        QCOMPARE(image.size(), decoded);
        // Against the stored pixels turned by hand (Qt's reader without its own turning).
        QImageReader storedReader(path);
        storedReader.setAutoTransform(false);
        const QImage expected = uprightOf(storedReader.read(), orientation)
                                    .scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(image, expected);
        QVERIFY2(difference < 8, qPrintable(QStringLiteral("differs by %1 per channel").arg(difference)));
        if (kind != QLatin1String("cmyk")) {
            const QString fault = quartersFault(image);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // The orientation is read from the APP1 segment before the picture data and nowhere else;
    // anything odd reads as upright.
    void orientationTag_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("orientation");
        const QByteArray plain = TestImages::jpeg(QSize(16, 8));
        QTest::addRow("no EXIF") << plain << 1;
        QTest::addRow("Intel order") << TestImages::withExifOrientation(plain, 6, true) << 6;
        QTest::addRow("Motorola order") << TestImages::withExifOrientation(plain, 8, false) << 8;
        QTest::addRow("value 0") << TestImages::withExifOrientation(plain, 0) << 1;
        QTest::addRow("value 9") << TestImages::withExifOrientation(plain, 9) << 1;
        const QByteArray tagged = TestImages::withExifOrientation(plain, 3);
        QTest::addRow("segment cut short") << tagged.left(30) << 1;
        const QByteArray xmpSegment("\xFF\xE1\x00\x10http://ns.adob", 18);
        QTest::addRow("XMP in APP1") << plain.left(2) + xmpSegment + plain.mid(2) << 1;
        QTest::addRow("after an XMP segment")
            << plain.left(2) + xmpSegment + TestImages::withExifOrientation(plain, 5).mid(2) << 5;
        QTest::addRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n") << 1;
    }

    void orientationTag()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, orientation);
        QCOMPARE(ImageOrientation::jpegOrientation(bytes), orientation);
    }

    // WebP, which image services send, decodes through Qt's plug-in at the planned size.
    void webpDecodes()
    {
        QVERIFY2(QImageWriter::supportedImageFormats().contains("webp"),
                 "no WebP plug-in: install qt6-image-formats-plugins");
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("photo.webp"), TestImages::orientedJpeg(QSize(240, 160), 1, "webp"));
        QVERIFY(!path.isEmpty());
        QSize reported;
        const QImage image = ScaledImageReader::read(path, QSize(120, 120), Fill::Fit, &reported);
        QCOMPARE(reported, QSize(240, 160));
        QCOMPARE(image.size(), QSize(120, 80));
        const QString fault = quartersFault(image);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A 12000 x 9000 photograph is decoded at the size it is shown in each place, never at its
    // own: the landscape viewer's page (height only), the portrait viewer's page and the zoom
    // view's picture at the zoom in force (1x, 2x, 3x of a 1800 x 960 window).
    void largeJpegDecodedAtTheShownSize_data()
    {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        QTest::addRow("landscape page") << QSize(0, 960) << QSize(1500, 1125);
        QTest::addRow("portrait page") << QSize(500, 960) << QSize(500, 375);
        QTest::addRow("zoom 1x") << QSize(1800, 960) << QSize(1500, 1125);
        QTest::addRow("zoom 2x") << QSize(3600, 1920) << QSize(3000, 2250);
        QTest::addRow("zoom 3x") << QSize(5400, 2880) << QSize(6000, 4500);
        // Asked for without a box, the whole file would be decoded: beyond Qt's allocation
        // limit, it is refused as Qt's reader refuses it.
        QTest::addRow("no box") << QSize(-1, -1) << QSize();
    }

    void largeJpegDecodedAtTheShownSize()
    {
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        const QSize full(12000, 9000);
        QCOMPARE(ScaledImageReader::plan(full, box, Fill::Fit, true).size, decoded);
        if (decoded.width() > 3000)
            return; // the plan alone: a decode of this size is the zoom view's part in view
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("large.jpg"), TestImages::largeJpeg(full));
        QVERIFY(!path.isEmpty());
        QSize reported;
        const QImage image = ScaledImageReader::read(path, box, Fill::Fit, &reported);
        QCOMPARE(reported, full);
        if (!decoded.isValid()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), decoded);
        const QString fault = quartersFault(image);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The zoom view's part in view: a share of the upright picture, decoded fitted into the
    // box, by libjpeg for a JPEG and by Qt's reader for CMYK, upright whatever the orientation.
    void regionIsUprightAndFitted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("orientation");
        for (const char *kind : {"baseline", "cmyk"}) {
            for (int orientation : {1, 3, 6, 7, 8})
                QTest::addRow("%s, %d", kind, orientation) << QString::fromLatin1(kind) << orientation;
        }
    }

    void regionIsUprightAndFitted()
    {
        QFETCH(QString, kind);
        QFETCH(int, orientation);
        QTemporaryDir folder;
        QByteArray bytes;
        QSize upright(960, 640);
        if (kind == QLatin1String("cmyk")) {
            QFile fixture(QFINDTESTDATA("../fixtures/cmyk.jpg"));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            bytes = TestImages::withExifOrientation(fixture.readAll(), orientation);
            upright = orientation >= 5 ? QSize(32, 48) : QSize(48, 32);
        } else {
            bytes = TestImages::orientedJpeg(upright, orientation);
        }
        const QString path = writeFile(folder, QStringLiteral("photo.jpg"), bytes);
        QVERIFY(!path.isEmpty());
        // The top right quarter and a little of its neighbours.
        const QRectF share(0.4, 0.0, 0.6, 0.6);
        const QSize box(kind == QLatin1String("cmyk") ? QSize(100, 100) : QSize(150, 150));
        const QImage image = ScaledImageReader::readRegion(path, share, box);
        const QSize part = QRectF(share.x() * upright.width(), share.y() * upright.height(), share.width() * upright.width(),
                                  share.height() * upright.height())
                               .toAlignedRect()
                               .size();
        const QSize expectedSize = part.width() <= box.width() && part.height() <= box.height()
            ? part : part.scaled(box, Qt::KeepAspectRatio);
        QVERIFY2(std::abs(image.width() - expectedSize.width()) <= 1 && std::abs(image.height() - expectedSize.height()) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
        QImageReader storedReader(path);
        storedReader.setAutoTransform(false);
        const QImage expected = uprightOf(storedReader.read(), orientation)
                                    .copy(QRect(QPoint(int(share.x() * upright.width()), 0), part))
                                    .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(image, expected);
        QVERIFY2(difference < 10, qPrintable(QStringLiteral("differs by %1 per channel").arg(difference)));
    }

    // Decoding the 12000 x 9000 photograph (turned a quarter, as a camera held upright writes
    // it) for the landscape viewer, and the zoom view's part in view at 3x in an 1800 x 960
    // window, raises the resident memory by at most 1.5x the picture shown plus a fixed 24 MiB,
    // never by its full size (412 MiB). Each runs in a fresh process, so that the peak measured
    // is that decode's.
    void largeJpegDecodesInBoundedMemory_data()
    {
        QTest::addColumn<bool>("part");
        QTest::addRow("landscape page") << false;
        QTest::addRow("zoom 3x part") << true;
    }

    void largeJpegDecodesInBoundedMemory()
    {
        QFETCH(bool, part);
        if (qEnvironmentVariableIsEmpty("FOTARIUM_MEMORY_CHILD")) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("FOTARIUM_MEMORY_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("largeJpegDecodesInBoundedMemory:") + QString::fromUtf8(QTest::currentDataTag())});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TestScaledImageReader::largeJpegDecodesInBoundedMemory"), output.constData());
            return;
        }
        QTemporaryDir folder;
        const QSize upright(12000, 9000);
        const QString path = writeFile(folder, QStringLiteral("large.jpg"),
                                       TestImages::withExifOrientation(TestImages::largeJpeg(upright.transposed()), 6));
        QVERIFY(!path.isEmpty());
        const qint64 before = residentBytes();
        QVERIFY(before > 0 && peakResidentBytes() > 0);
        const QImage image = part ? ScaledImageReader::readRegion(path, QRectF(1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3), QSize(1800, 960))
                                  : ScaledImageReader::read(path, QSize(0, 960), Fill::Fit);
        const qint64 growth = peakResidentBytes() - before;
        QCOMPARE(image.size(), part ? QSize(1280, 960) : QSize(1500, 1125));
        const qint64 shown = qint64(1280) * 960 * 4;
        qInfo("peak growth %lld KiB for a picture shown at %lld KiB (decoded %lld KiB)", growth / 1024, shown / 1024,
              qint64(image.sizeInBytes()) / 1024);
        QVERIFY2(growth < shown * 3 / 2 + 24 * 1024 * 1024, qPrintable(QString::number(growth)));
    }

    void unreadableFileGivesNoImage()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("broken.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TestImages::jpeg(QSize(400, 600)).left(200));
        file.close();
        QVERIFY(ScaledImageReader::read(path, QSize(100, 100), Fill::Fit).isNull());
        QVERIFY(ScaledImageReader::read(path, QSize(100, 100), Fill::Cover).isNull());
        QVERIFY(ScaledImageReader::read(folder.filePath(QStringLiteral("missing.jpg")), QSize(100, 100), Fill::Fit).isNull());
    }
};

QTEST_MAIN(TestScaledImageReader)
#include "tst_scaled_image_reader.moc"
