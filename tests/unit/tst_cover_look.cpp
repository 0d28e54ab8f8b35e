// A tile's look painted into its decoded cover: the tag that carries it in the provider's
// address, the cut to the tile's box, the corners in the page colour and the scrim's wash.
#include "cover_look.h"

#include <QtTest>

Q_DECLARE_METATYPE(CoverLook)

namespace {

// How far a pixel sits from `expected`, the largest of its channels' differences.
int distance(QRgb pixel, QRgb expected)
{
    return std::max({std::abs(qRed(pixel) - qRed(expected)), std::abs(qGreen(pixel) - qGreen(expected)),
                     std::abs(qBlue(pixel) - qBlue(expected))});
}

// `over` washed with `alpha` of `page`.
QRgb washed(QRgb over, QRgb page, double alpha)
{
    const auto mix = [alpha](int a, int b) { return int(std::lround(a * (1 - alpha) + b * alpha)); };
    return qRgb(mix(qRed(over), qRed(page)), mix(qGreen(over), qGreen(page)), mix(qBlue(over), qBlue(page)));
}

} // namespace

class TestCoverLook : public QObject
{
    Q_OBJECT

private slots:
    void tagsReadBack_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<CoverLook>("look");
        QTest::addRow("light page") << "fafafa,0.2500,0.0190" << true << CoverLook{qRgb(0xfa, 0xfa, 0xfa), 0.25, 0.019};
        QTest::addRow("no title, square") << "121212,0.0000,0.0000" << true << CoverLook{qRgb(0x12, 0x12, 0x12), 0, 0};
        QTest::addRow("shares held in range") << "000000,7,0.9" << true << CoverLook{qRgb(0, 0, 0), 1.0, 0.5};
        QTest::addRow("negative share") << "000000,-1,0" << true << CoverLook{qRgb(0, 0, 0), 0, 0};
        QTest::addRow("banner shade") << "221b1b,0.0000,0.0340,0.3000" << true << CoverLook{qRgb(0x22, 0x1b, 0x1b), 0, 0.034, 0.3};
        QTest::addRow("shade held in range") << "221b1b,0,0,2" << true << CoverLook{qRgb(0x22, 0x1b, 0x1b), 0, 0, 1.0};
        QTest::addRow("shade not a number") << "221b1b,0,0,x" << false << CoverLook{};
        QTest::addRow("five parts") << "221b1b,0,0,0.3,1" << false << CoverLook{};
        QTest::addRow("two parts") << "fafafa,0.25" << false << CoverLook{};
        QTest::addRow("short colour") << "fff,0.25,0.01" << false << CoverLook{};
        QTest::addRow("not hex") << "zzzzzz,0.25,0.01" << false << CoverLook{};
        QTest::addRow("not a number") << "fafafa,nan,0.01" << false << CoverLook{};
        QTest::addRow("empty") << "" << false << CoverLook{};
    }

    void tagsReadBack()
    {
        QFETCH(QString, tag);
        QFETCH(bool, valid);
        QFETCH(CoverLook, look);
        const auto read = CoverLook::fromTag(tag);
        QCOMPARE(read.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(read->page, look.page);
        QCOMPARE(read->scrimShare, look.scrimShare);
        QCOMPARE(read->cornerShare, look.cornerShare);
        QCOMPARE(read->shadeShare, look.shadeShare);
        // What a tag says survives its writing.
        QCOMPARE(CoverLook::fromTag(read->tag()), read);
    }

    // A cover larger than the box is cut to it about its centre, as a cropping Image shows it.
    void coverIsCutToTheBoxAboutItsCentre()
    {
        QImage decoded(100, 60, QImage::Format_RGB32);
        decoded.fill(Qt::black);
        for (int y = 0; y < decoded.height(); ++y)
            decoded.setPixel(50, y, qRgb(255, 0, 0)); // a red column in the middle
        const QImage finished = CoverLook{}.finish(decoded, QSize(40, 60));
        QCOMPARE(finished.size(), QSize(40, 60));
        QCOMPARE(finished.pixel(20, 30), qRgb(255, 0, 0));
        QCOMPARE(finished.pixel(19, 30), qRgb(0, 0, 0));
    }

    void cornersTakeThePageColourAndTheScrimWashesTheFoot_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addRow("colour") << QImage::Format_RGB32;
        QTest::addRow("grey file") << QImage::Format_Grayscale8;
    }

    void cornersTakeThePageColourAndTheScrimWashesTheFoot()
    {
        QFETCH(QImage::Format, format);
        const QRgb cover = qRgb(80, 80, 80);
        const QRgb page = qRgb(250, 240, 200);
        QImage decoded(200, 300, QImage::Format_RGB32);
        decoded.fill(cover);
        decoded = decoded.convertToFormat(format);
        const CoverLook look{page, 0.2, 0.05}; // a 60 px scrim, 10 px corners
        const QImage finished = look.finish(decoded, QSize(200, 300));
        QCOMPARE(finished.size(), QSize(200, 300));
        QVERIFY(!finished.isGrayscale());

        // The corners' outermost pixels are the page; the edges between them and the middle
        // above the scrim are the cover.
        for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 299), QPoint(199, 299)})
            QVERIFY2(distance(finished.pixel(corner), page) <= 2, qPrintable(QString::number(corner.x())));
        QCOMPARE(finished.pixel(100, 0), cover);
        QCOMPARE(finished.pixel(0, 120), cover);
        QCOMPARE(finished.pixel(100, 200), cover);

        // The scrim rises from nothing at its top to 0.82 of the page at 0.35 of its height
        // and 0.9 at the foot.
        QVERIFY(distance(finished.pixel(100, 240), cover) <= 3);
        QVERIFY(distance(finished.pixel(100, 261), washed(cover, page, 0.82)) <= 4);
        QVERIFY(distance(finished.pixel(100, 299), washed(cover, page, 0.9)) <= 4);
    }

    // A banner card's cover: the dark shade rises from nothing at 70 % of the height to 45 %
    // black at 85 % and 65 % at the foot, and the corners, the shade's included, are the page.
    void bannerShadeDarkensTheFootUnderRoundedCorners()
    {
        const QRgb cover = qRgb(200, 180, 160);
        const QRgb page = qRgb(34, 27, 27);
        QImage decoded(400, 200, QImage::Format_RGB32);
        decoded.fill(cover);
        const CoverLook look{page, 0, 0.05, 0.3}; // 20 px corners, a 60 px shade
        const QImage finished = look.finish(decoded, QSize(400, 200));
        QCOMPARE(finished.size(), QSize(400, 200));
        QCOMPARE(finished.pixel(200, 100), cover);
        QCOMPARE(finished.pixel(200, 139), cover);
        QVERIFY(distance(finished.pixel(200, 140), cover) <= 3);
        QVERIFY2(distance(finished.pixel(200, 170), washed(cover, qRgb(0, 0, 0), 0.45)) <= 3,
                 qPrintable(QString::number(finished.pixel(200, 170), 16)));
        QVERIFY(distance(finished.pixel(200, 199), washed(cover, qRgb(0, 0, 0), 0.65)) <= 4);
        for (const QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 199), QPoint(399, 199), QPoint(2, 196)})
            QVERIFY2(finished.pixel(corner) == page, qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        // Inside the rounding the shade lies on the cover.
        QVERIFY(distance(finished.pixel(20, 190), washed(cover, qRgb(0, 0, 0), 0.6)) <= 8);
    }

    // A file smaller than the box (a wide banner card over a small cover) is enlarged to cover
    // it and cut about its centre, so the corners and the shade land on what is shown.
    void smallCoverIsEnlargedToCoverTheBox()
    {
        QImage decoded(60, 90, QImage::Format_RGB32);
        decoded.fill(qRgb(0, 0, 255));
        for (int y = 40; y < 50; ++y)
            for (int x = 0; x < 60; ++x)
                decoded.setPixel(x, y, qRgb(255, 0, 0)); // a red band across the middle
        const QRgb page = qRgb(250, 250, 250);
        const QImage finished = CoverLook{page, 0, 0.05, 0.3}.finish(decoded, QSize(200, 100));
        QCOMPARE(finished.size(), QSize(200, 100));
        QVERIFY(distance(finished.pixel(100, 50), qRgb(255, 0, 0)) <= 8);
        // 200 wide is 3.33x: the box shows 30 of the 90 rows, 30 to 60, so the band sits
        // 33 to 67 and the rows above it are blue.
        QVERIFY(distance(finished.pixel(100, 20), qRgb(0, 0, 255)) <= 8);
        for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99)})
            QCOMPARE(finished.pixel(corner), page);
        QVERIFY(distance(finished.pixel(100, 99), washed(qRgb(0, 0, 255), qRgb(0, 0, 0), 0.65)) <= 6);
    }

    void noLookLeavesTheCoverAsItIs()
    {
        QImage decoded(20, 30, QImage::Format_RGB32);
        decoded.fill(qRgb(10, 20, 30));
        const QImage finished = CoverLook{qRgb(255, 255, 255), 0, 0}.finish(decoded, QSize(20, 30));
        QCOMPARE(finished, decoded);
        QVERIFY(CoverLook{}.finish(QImage(), QSize(20, 30)).isNull());
    }
};

QTEST_GUILESS_MAIN(TestCoverLook)
#include "tst_cover_look.moc"
