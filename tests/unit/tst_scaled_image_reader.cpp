// The decode size of a picture shown in a box: the smallest DCT scale of a JPEG that still
// covers the box (its sides cut to a multiple of the scale, so Qt's reader adds no smoothing
// pass), the covering size itself for other formats, never larger than the file; and real
// files decoded by that plan.
#include "scaled_image_reader.h"
#include "test_images.h"

#include <QFile>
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

// A picture with large soft shapes (noise would not survive any scaling), as JPEG bytes.
QByteArray smoothJpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(255 * x / size.width(), 255 * y / size.height(), (x / 97 + y / 131) % 2 ? 220 : 40);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

} // namespace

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

        const QRect all;
        const QSize own;
        // The portrait viewer's page in its tall window, at device pixel ratio 1 and 2.
        QTest::addRow("page, ratio 1: half") << QSize(1050, 1400) << QSize(500, 960) << Fill::Fit << true << all << QSize(525, 700);
        QTest::addRow("page, ratio 2: whole") << QSize(1050, 1400) << QSize(1000, 1920) << Fill::Fit << true << all << own;
        QTest::addRow("odd sides cut to the scale") << QSize(1051, 1401) << QSize(500, 960) << Fill::Fit << true
                                                     << QRect(0, 0, 1050, 1400) << QSize(525, 700);
        QTest::addRow("exactly half still covers") << QSize(1000, 1500) << QSize(500, 960) << Fill::Fit << true << all << QSize(500, 750);
        QTest::addRow("one pixel short of half") << QSize(998, 1500) << QSize(500, 960) << Fill::Fit << true << all << own;
        // The landscape viewer fixes only the height.
        QTest::addRow("height only, covers at half") << QSize(1000, 1500) << QSize(0, 480) << Fill::Fit << true << all << QSize(500, 750);
        QTest::addRow("height only, whole") << QSize(1000, 1500) << QSize(0, 960) << Fill::Fit << true << all << own;
        // Fitting takes the smaller share, cropping the larger.
        QTest::addRow("fit: quarter") << QSize(1000, 1500) << QSize(240, 500) << Fill::Fit << true << all << QSize(250, 375);
        QTest::addRow("crop: half") << QSize(1000, 1500) << QSize(240, 500) << Fill::Crop << true << all << QSize(500, 750);
        QTest::addRow("thumbnail, ratio 1: eighth") << QSize(1000, 1500) << QSize(110, 165) << Fill::Crop << true
                                                    << QRect(0, 0, 1000, 1496) << QSize(125, 187);
        QTest::addRow("thumbnail, ratio 2: quarter") << QSize(1000, 1500) << QSize(220, 330) << Fill::Crop << true << all << QSize(250, 375);
        QTest::addRow("no finer than an eighth") << QSize(8000, 6000) << QSize(500, 500) << Fill::Fit << true << all << QSize(1000, 750);
        // Never enlarged, nothing asked, nothing known.
        QTest::addRow("smaller than the box") << QSize(300, 200) << QSize(500, 960) << Fill::Fit << true << all << own;
        QTest::addRow("no box") << QSize(1050, 1400) << QSize(-1, -1) << Fill::Fit << true << all << own;
        QTest::addRow("unknown size") << QSize() << QSize(500, 960) << Fill::Fit << true << all << own;
        // Other formats: scaled to the covering size itself.
        QTest::addRow("png fitted") << QSize(1050, 1400) << QSize(500, 960) << Fill::Fit << false << all << QSize(500, 667);
        QTest::addRow("png cropped") << QSize(1050, 1400) << QSize(500, 960) << Fill::Crop << false << all << QSize(720, 960);
    }

    void plan()
    {
        QFETCH(QSize, full);
        QFETCH(QSize, box);
        QFETCH(Fill, fill);
        QFETCH(bool, jpeg);
        QFETCH(QRect, clip);
        QFETCH(QSize, size);
        const Plan got = ScaledImageReader::plan(full, box, fill, jpeg);
        QCOMPARE(got.clip, clip);
        QCOMPARE(got.size, size);
    }

    // Real files come out at the planned size, and show the same picture as the whole file
    // scaled down (no shifted or cut region).
    void readsAtThePlannedSize_data()
    {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<QSize>("decoded");
        QTest::addRow("half") << QSize(1050, 1400) << QSize(500, 960) << Fill::Fit << QSize(525, 700);
        QTest::addRow("half of odd sides") << QSize(1051, 1401) << QSize(500, 960) << Fill::Fit << QSize(525, 700);
        QTest::addRow("eighth, cropped") << QSize(1000, 1500) << QSize(110, 165) << Fill::Crop << QSize(125, 187);
        QTest::addRow("whole") << QSize(600, 800) << QSize(500, 960) << Fill::Fit << QSize(600, 800);
    }

    void readsAtThePlannedSize()
    {
        QFETCH(QSize, full);
        QFETCH(QSize, box);
        QFETCH(Fill, fill);
        QFETCH(QSize, decoded);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("page.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = smoothJpeg(full);
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        QSize reported;
        const QImage image = ScaledImageReader::read(path, box, fill, &reported);
        QCOMPARE(reported, full);
        QCOMPARE(image.size(), decoded);
        const QImage whole = QImage(path).scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(image, whole);
        QVERIFY2(difference < 6, qPrintable(QStringLiteral("differs by %1 per channel").arg(difference)));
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
        QVERIFY(ScaledImageReader::read(folder.filePath(QStringLiteral("missing.jpg")), QSize(100, 100), Fill::Fit).isNull());
    }
};

QTEST_MAIN(TestScaledImageReader)
#include "tst_scaled_image_reader.moc"
