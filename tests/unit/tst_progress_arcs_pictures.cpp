// The progress ring's kept pictures: what each look shows (the arc from twelve o'clock
// clockwise over a faint track, or a bare three-quarter arc), one to one on a HiDPI buffer, and
// one painting per look however often it is asked for.
#include "progress_arcs_pictures.h"

#include <QPainter>
#include <QtMath>
#include <QtTest>

using ProgressArcsPictures::Look;

namespace {

const QRgb kColour = qRgb(0x21, 0x96, 0xf3);

// The ring drawn as an item's painter would draw it: into a transparent buffer of the item's
// size in device pixels, whose pixel ratio the painter applies.
QImage drawn(const Look &look)
{
    QImage buffer(qCeil(look.size.width() * look.pixelRatio), qCeil(look.size.height() * look.pixelRatio),
                  QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(look.pixelRatio);
    buffer.fill(Qt::transparent);
    QPainter painter(&buffer);
    ProgressArcsPictures::paint(&painter, look);
    painter.end();
    return buffer;
}

// The alpha on the ring's middle line at `clock` o'clock (12 at the top, clockwise).
int alphaAt(const QImage &image, const Look &look, double clock)
{
    const double radius = (qMin(look.size.width(), look.size.height()) - look.strokeWidth) / 2;
    const double angle = clock / 12.0 * 2 * M_PI; // from the top, clockwise
    const double x = (look.size.width() / 2 + radius * std::sin(angle)) * look.pixelRatio;
    const double y = (look.size.height() / 2 - radius * std::cos(angle)) * look.pixelRatio;
    return qAlpha(image.pixel(int(x), int(y)));
}

} // namespace

class TestProgressArcsPictures : public QObject
{
    Q_OBJECT

private slots:
    void stepsOfValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("step");
        QTest::addRow("nothing") << 0.0 << 0;
        QTest::addRow("half") << 0.5 << ProgressArcsPictures::kSteps / 2;
        QTest::addRow("all") << 1.0 << ProgressArcsPictures::kSteps;
        QTest::addRow("under half a step") << 0.4 / ProgressArcsPictures::kSteps << 0;
        QTest::addRow("past half a step") << 0.6 / ProgressArcsPictures::kSteps << 1;
        QTest::addRow("beyond the ends") << 7.0 << ProgressArcsPictures::kSteps;
        QTest::addRow("below the ends") << -1.0 << 0;
    }

    void stepsOfValues()
    {
        QFETCH(double, value);
        QFETCH(int, step);
        QCOMPARE(ProgressArcsPictures::stepOf(value), step);
    }

    // Where the arc and the track show, at the screen's pixels and at twice as many.
    void ringShowsItsState_data()
    {
        QTest::addColumn<bool>("indeterminate");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QList<double>>("arcAt");   // o'clock positions in full colour
        QTest::addColumn<QList<double>>("trackAt"); // in the faint track only
        QTest::addColumn<QList<double>>("bareAt");  // nothing drawn
        for (double ratio : {1.0, 2.0}) {
            const QByteArray at = ratio == 1.0 ? "" : " at 2x";
            QTest::addRow("a quarter%s", at.constData())
                << false << 0.25 << ratio << QList<double>{1, 2} << QList<double>{4, 6, 9, 11} << QList<double>{};
            QTest::addRow("three quarters%s", at.constData())
                << false << 0.75 << ratio << QList<double>{1, 4, 6, 8} << QList<double>{10, 11} << QList<double>{};
            QTest::addRow("nothing yet%s", at.constData())
                << false << 0.0 << ratio << QList<double>{} << QList<double>{1, 3, 6, 9} << QList<double>{};
            QTest::addRow("unknown amount%s", at.constData())
                << true << 0.0 << ratio << QList<double>{1, 4, 6, 8} << QList<double>{} << QList<double>{10, 11};
        }
    }

    void ringShowsItsState()
    {
        QFETCH(bool, indeterminate);
        QFETCH(double, value);
        QFETCH(double, ratio);
        QFETCH(QList<double>, arcAt);
        QFETCH(QList<double>, trackAt);
        QFETCH(QList<double>, bareAt);
        const Look look{QSizeF(72, 72), ratio, kColour, 4, indeterminate, ProgressArcsPictures::stepOf(value)};
        const QImage ring = drawn(look);
        for (double clock : arcAt)
            QVERIFY2(alphaAt(ring, look, clock) > 240, qPrintable(QStringLiteral("arc at %1 o'clock").arg(clock)));
        for (double clock : trackAt) {
            const int alpha = alphaAt(ring, look, clock);
            QVERIFY2(alpha > 40 && alpha < 90, qPrintable(QStringLiteral("track at %1 o'clock: %2").arg(clock).arg(alpha)));
        }
        for (double clock : bareAt)
            QVERIFY2(alphaAt(ring, look, clock) == 0, qPrintable(QStringLiteral("bare at %1 o'clock").arg(clock)));
        // Nothing inside the ring or in its corners.
        QCOMPARE(qAlpha(ring.pixel(ring.width() / 2, ring.height() / 2)), 0);
        QCOMPARE(qAlpha(ring.pixel(0, 0)), 0);
        // Drawn one to one: the ring's pixels are the kept picture's.
        QCOMPARE(ring, ProgressArcsPictures::picture(look));
    }

    void eachLookIsPaintedOnce()
    {
        const Look look{QSizeF(40, 40), 1.0, kColour, 4, false, 30};
        const qint64 first = ProgressArcsPictures::picture(look).cacheKey();
        QCOMPARE(ProgressArcsPictures::picture(look).cacheKey(), first);
        Look other = look;
        other.step = 31;
        QVERIFY(ProgressArcsPictures::picture(other).cacheKey() != first);
        other = look;
        other.colour = qRgb(0xff, 0x57, 0x22);
        QVERIFY(ProgressArcsPictures::picture(other).cacheKey() != first);
        other = look;
        other.pixelRatio = 1.5;
        const QImage sharper = ProgressArcsPictures::picture(other);
        QCOMPARE(sharper.size(), QSize(60, 60));
        QCOMPARE(sharper.devicePixelRatio(), 1.5);
    }

    void tooSmallRingIsNotDrawn()
    {
        QVERIFY(ProgressArcsPictures::picture({QSizeF(3, 3), 1.0, kColour, 4, true, 0}).isNull());
        QVERIFY(ProgressArcsPictures::picture({QSizeF(0, 40), 1.0, kColour, 4, false, 10}).isNull());
    }
};

QTEST_GUILESS_MAIN(TestProgressArcsPictures)
#include "tst_progress_arcs_pictures.moc"
