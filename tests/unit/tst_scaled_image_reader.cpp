// The decode size of a picture shown in a box: the smallest DCT scale of a JPEG that still
// covers the box (its sides cut to a multiple of the scale, so Qt's reader adds no smoothing
// pass), a cover's exact covering size reached through that scale, the covering size itself
// for other formats, never larger than the file; and real files decoded by that plan, by the
// fast JPEG decoder or by Qt's reader for what that decoder does not take.
#include "scaled_image_reader.h"
#include "test_images.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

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
        QTest::addRow("no finer than an eighth") << QSize(8000, 6000) << QSize(500, 500) << Fill::Fit << true << all << QSize(1000, 750) << 8;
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
