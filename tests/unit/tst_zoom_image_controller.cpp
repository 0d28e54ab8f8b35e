// The zoom view's rules: the opening state, clampOffset, the gesture update (scale limits,
// focal point kept, edges), the glide's threshold and target, double tap across a pinch, and
// the single tap that closes only once the double-tap time has passed.
#include "stepped_animation_driver.h"
#include "zoom_image_controller.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Width and height differ, so a mix-up of the two axes shows in the results. The smaller one, 800,
// is also the glide distance.
constexpr qreal W = 1000;
constexpr qreal H = 800;

// The tolerance is absolute and applies to each axis, so it also works at zero, where a relative
// comparison has no slack.
bool near(QPointF a, QPointF b, qreal eps = 1e-6)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

} // namespace

class TestZoomImageController : public QObject
{
    Q_OBJECT

private:
    // offset is a displacement, not the final position. It is added to where the first gesture
    // leaves the layer, and the sum is clamped. At scale 2 that place is (-500, -400), so a
    // displacement of (-500, -400) ends at (-1000, -800), the bottom-right limit.
    static void openAt(ZoomImageController &c, qreal scale, QPointF offset)
    {
        c.setManualTicks(true);
        c.setViewSize(QSizeF(W, H));
        // Reach the wanted scale with a gesture about the origin, then move.
        c.handleOnScaleStart(QPointF(0, 0));
        // The factor is relative to the scale at the start of the gesture. To get from the opening
        // 2 to 2.5, it has to be 1.25.
        c.handleOnScaleUpdate(QPointF(0, 0), scale / c.scale());
        // A new start takes the current offset as its base, so the update below is a pure move
        // with factor 1.
        c.handleOnScaleStart(QPointF(0, 0));
        c.handleOnScaleUpdate(offset, 1.0);
    }

private slots:
    void opensAtTwiceCentred()
    {
        ZoomImageController c;
        c.setViewSize(QSizeF(W, H));
        QCOMPARE(c.scale(), 2.0);
        QCOMPARE(c.offset(), QPointF(-W / 2, -H / 2));
        QVERIFY(c.zoomedIn());
        // The layer's centre (W/2, H/2) is drawn at the view's centre.
        QCOMPARE(c.offset() + c.scale() * QPointF(W / 2, H / 2), QPointF(W / 2, H / 2));
    }

    // The keys: + and - step the zoom about the view's centre within 1x-3x (the picture's
    // point at the centre stays there), 0 goes back to the opening 2x centred, the arrows move
    // the picture but never uncover the view.
    void keySteps_data()
    {
        QTest::addColumn<QList<int>>("steps");  // +1 / -1 per key
        QTest::addColumn<qreal>("scale");
        QTest::addRow("one in") << QList<int>{1} << 2.5;
        QTest::addRow("one out") << QList<int>{-1} << 1.6;
        QTest::addRow("in to the top") << QList<int>{1, 1, 1, 1} << 3.0;
        QTest::addRow("out to the bottom") << QList<int>{-1, -1, -1, -1, -1} << 1.0;
        QTest::addRow("out and back") << QList<int>{-1, 1} << 2.0;
    }
    void keySteps()
    {
        QFETCH(QList<int>, steps);
        QFETCH(qreal, scale);
        ZoomImageController c;
        c.setViewSize(QSizeF(W, H));
        const QPointF centre(W / 2, H / 2);
        for (const int step : steps)
            c.zoomStep(step);
        QVERIFY(qAbs(c.scale() - scale) < 1e-9);
        QCOMPARE(c.zoomedIn(), scale > 1.0);
        // The picture's centre is still drawn at the view's centre.
        QVERIFY(near(c.offset() + c.scale() * QPointF(W / 2, H / 2), centre));
        c.resetZoom();
        QCOMPARE(c.scale(), 2.0);
        QCOMPARE(c.offset(), QPointF(-W / 2, -H / 2));
        QVERIFY(c.zoomedIn());
    }

    void panKeepsTheViewCovered()
    {
        ZoomImageController c;
        c.setViewSize(QSizeF(W, H));
        c.panBy(QPointF(100, 0));
        QCOMPARE(c.offset(), QPointF(-W / 2 + 100, -H / 2));
        // Far past the edge: stopped where the picture's edge meets the view's.
        c.panBy(QPointF(10 * W, -10 * H));
        QCOMPARE(c.offset(), c.clampOffset(QPointF(10 * W, -10 * H)));
        QCOMPARE(c.offset(), QPointF(0, -H));
        // At 1x nothing moves.
        for (int i = 0; i < 5; ++i)
            c.zoomStep(-1);
        c.panBy(QPointF(50, 50));
        QCOMPARE(c.offset(), QPointF(0, 0));
    }

    // A wheel step zooms about the pointer: the image point under it stays under it, within
    // 1x-3x, unless keeping it would uncover the view (the offset is clamped then).
    void wheelZoomKeepsThePointUnderThePointer_data()
    {
        // The expected scale is the start times the factor, held within 1 to 3: 2.5 * 2 becomes 3
        // and 1.5 * 0.2 becomes 1.
        QTest::addColumn<qreal>("startScale");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("pointKept");
        QTest::addRow("in at the centre") << 2.0 << QPointF(W / 2, H / 2) << 1.2 << 2.4 << true;
        QTest::addRow("in near a corner") << 2.0 << QPointF(100, 700) << 1.25 << 2.5 << true;
        QTest::addRow("in beyond 3x stops at 3x") << 2.5 << QPointF(300, 300) << 2.0 << 3.0 << true;
        // At 1x the origin is the one offset that covers the view, so the point under the pointer
        // cannot be kept.
        QTest::addRow("out below 1x stops at 1x") << 1.5 << QPointF(600, 200) << 0.2 << 1.0 << false;
        // Starts at (-1000, -800), where the pointer is over layer point (505, 405). Keeping it at
        // 1.2 would need an offset of (-596, -476), but the limit there is (-200, -160).
        QTest::addRow("out at the edge is clamped") << 2.0 << QPointF(10, 10) << 0.6 << 1.2 << false;
    }

    void wheelZoomKeepsThePointUnderThePointer()
    {
        QFETCH(qreal, startScale);
        QFETCH(QPointF, pointer);
        QFETCH(qreal, factor);
        QFETCH(qreal, scale);
        QFETCH(bool, pointKept);
        ZoomImageController c;
        openAt(c, startScale, QPointF(-W * (startScale - 1) / 2, -H * (startScale - 1) / 2));
        // Inverse of the drawing rule, view point = offset + scale * layer point. It is taken
        // before the zoom so that it can be compared afterwards.
        const QPointF layerPoint = (pointer - c.offset()) / c.scale();

        c.zoomBy(pointer, factor);
        QVERIFY(std::abs(c.scale() - scale) < 1e-9);
        // Clamping must leave the result as it is, which shows that zoomBy() already ended within
        // the limits.
        QCOMPARE(c.clampOffset(c.offset()), c.offset());
        if (pointKept)
            QVERIFY(near(c.offset() + c.scale() * layerPoint, pointer, 1e-6));
    }

    void clampOffset_data()
    {
        // On each axis the offset lies between size * (1 - scale) and 0. At 3x that is -2000 to 0
        // across and -1600 to 0 down, and the axes are limited independently.
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QPointF>("in");
        QTest::addColumn<QPointF>("out");
        QTest::addRow("1x: always the origin") << 1.0 << QPointF(-50, 30) << QPointF(0, 0);
        QTest::addRow("2x: inside stays") << 2.0 << QPointF(-300, -200) << QPointF(-300, -200);
        QTest::addRow("2x: left/top edge") << 2.0 << QPointF(40, 10) << QPointF(0, 0);
        QTest::addRow("2x: right/bottom edge") << 2.0 << QPointF(-1500, -900) << QPointF(-1000, -800);
        QTest::addRow("3x: mixed") << 3.0 << QPointF(-2500, 5) << QPointF(-2000, 0);
        QTest::addRow("3x: exact corner") << 3.0 << QPointF(-2000, -1600) << QPointF(-2000, -1600);
    }

    void clampOffset()
    {
        QFETCH(qreal, scale);
        QFETCH(QPointF, in);
        QFETCH(QPointF, out);
        ZoomImageController c;
        // The position reached here is irrelevant; clampOffset() depends on the scale and the view
        // size.
        openAt(c, scale, QPointF(0, 0));
        QCOMPARE(c.scale(), scale);
        QVERIFY2(near(c.clampOffset(in), out), qPrintable(QStringLiteral("(%1, %2)").arg(c.clampOffset(in).x()).arg(c.clampOffset(in).y())));
    }

    void gestureUpdate_data()
    {
        // The expected offset is moveTo - scale * p, then clamped, where p is the layer point
        // under the focal point at the start. For the centre, p is (500, 400), so at 2.5 the
        // offset is (500 - 1250, 400 - 1000) = (-750, -600).
        QTest::addColumn<QPointF>("focal");
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<QPointF>("moveTo");   // focal point of the update
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QPointF>("offset");
        // From the opening state: scale 2, offset (-500, -400).
        QTest::addRow("pinch out about the centre") << QPointF(500, 400) << 1.25 << QPointF(500, 400)
                                                    << 2.5 << QPointF(-750, -600);
        // The offset follows from the capped scale and not from 2 * 4 = 8: 500 - 3 * 500 = -1000
        // and 400 - 3 * 400 = -800.
        QTest::addRow("pinch capped at 3x") << QPointF(500, 400) << 4.0 << QPointF(500, 400)
                                            << 3.0 << QPointF(-1000, -800);
        QTest::addRow("pinch floored at 1x") << QPointF(500, 400) << 0.1 << QPointF(500, 400)
                                             << 1.0 << QPointF(0, 0);
        // With factor 1 the layer moves by the difference of the focal points, here (150, -50).
        QTest::addRow("drag inside") << QPointF(100, 100) << 1.0 << QPointF(250, 50)
                                     << 2.0 << QPointF(-350, -450);
        // -500 + 800 = 300 would show empty space on the left, so x stops at 0 while y stays
        // unchanged.
        QTest::addRow("drag stops at the left edge") << QPointF(100, 100) << 1.0 << QPointF(900, 100)
                                                     << 2.0 << QPointF(0, -400);
        // -400 - 700 = -1100 is past the lower limit of 800 * (1 - 2) = -800.
        QTest::addRow("drag stops at the bottom edge") << QPointF(100, 700) << 1.0 << QPointF(100, 0)
                                                       << 2.0 << QPointF(-500, -800);
        QTest::addRow("pinch about a corner keeps it") << QPointF(0, 0) << 1.5 << QPointF(0, 0)
                                                       << 3.0 << QPointF(-750, -600);
    }

    void gestureUpdate()
    {
        QFETCH(QPointF, focal);
        QFETCH(qreal, factor);
        QFETCH(QPointF, moveTo);
        QFETCH(qreal, scale);
        QFETCH(QPointF, offset);
        ZoomImageController c;
        c.setViewSize(QSizeF(W, H));
        QSignalSpy changed(&c, &ZoomImageController::transformChanged);
        c.handleOnScaleStart(focal);
        // The start stores the focal point in layer coordinates, and later updates are worked out
        // from it. For (100, 100) it is (300, 250).
        QCOMPARE(c.normalizedOffset(), (focal - QPointF(-500, -400)) / 2.0);
        c.handleOnScaleUpdate(moveTo, factor);
        QCOMPARE(c.scale(), scale);
        QVERIFY2(near(c.offset(), offset), qPrintable(QStringLiteral("(%1, %2)").arg(c.offset().x()).arg(c.offset().y())));
        QVERIFY(changed.count() >= 1);
        // Whatever happened, the layer still covers the view.
        QVERIFY(c.offset().x() <= 0 && c.offset().y() <= 0);
        // The right and bottom edges of the scaled layer must reach those of the view; the small
        // slack is for rounding.
        QVERIFY(c.offset().x() + c.scale() * W >= W - 1e-9 && c.offset().y() + c.scale() * H >= H - 1e-9);
    }

    void atOneTimesNothingMoves()
    {
        ZoomImageController c;
        c.setViewSize(QSizeF(W, H));
        c.onDoubleTap(); // 1x at (0, 0)
        QCOMPARE(c.scale(), 1.0);
        // The offset range at 1x is a single point, so drags in different directions all end at
        // the origin.
        for (const QPointF to : {QPointF(300, 300), QPointF(-300, 50), QPointF(0, 900)}) {
            c.handleOnScaleStart(QPointF(500, 400));
            c.handleOnScaleUpdate(to, 1.0);
            QCOMPARE(c.offset(), QPointF(0, 0));
        }
    }

    void doubleTapStateSurvivesAPinch()
    {
        ZoomImageController c;
        c.setViewSize(QSizeF(W, H));
        // A pinch to 3x leaves the double-tap state as it was (zoomed in) ...
        c.handleOnScaleStart(QPointF(200, 200));
        // zoomedIn() is a state of its own and is not derived from the scale. The pinch takes the
        // scale from 2 to 3 and leaves that state alone.
        c.handleOnScaleUpdate(QPointF(200, 200), 1.5);
        QCOMPARE(c.scale(), 3.0);
        QVERIFY(c.zoomedIn());
        // ... so the next double tap goes to 1x at the origin,
        c.onDoubleTap();
        QVERIFY(!c.zoomedIn());
        QCOMPARE(c.scale(), 1.0);
        QCOMPARE(c.offset(), QPointF(0, 0));
        // a pinch back up to 2.5x does not change that either,
        c.handleOnScaleStart(QPointF(500, 400));
        // The scale is now above 1 while zoomedIn() is still false, so the next double tap zooms
        // in instead of out.
        c.handleOnScaleUpdate(QPointF(500, 400), 2.5);
        QCOMPARE(c.scale(), 2.5);
        QVERIFY(!c.zoomedIn());
        // and the one after it goes to 2x centred.
        c.onDoubleTap();
        QVERIFY(c.zoomedIn());
        QCOMPARE(c.scale(), 2.0);
        QCOMPARE(c.offset(), QPointF(-W / 2, -H / 2));
    }

    void glide_data()
    {
        // The target is the start plus v / |v|^2 * 800, so a faster fling travels less far: speed
        // 30 moves 26.7 and the square root of 600 moves 32.7. The threshold on the squared speed
        // includes 600 itself.
        QTest::addColumn<QPointF>("velocity");
        QTest::addColumn<bool>("glides");
        QTest::addColumn<QPointF>("target");
        // From (-500, -400) at 2x; distance = min(W, H) = 800; direction = v / |v|^2.
        QTest::addRow("squared speed 500: still") << QPointF(20, 10) << false << QPointF(-500, -400);
        QTest::addRow("squared speed 599: still") << QPointF(0, std::sqrt(599.0)) << false << QPointF(-500, -400);
        QTest::addRow("squared speed 600: glides") << QPointF(std::sqrt(600.0), 0) << true
                                                   << QPointF(-500 + std::sqrt(600.0) / 600 * 800, -400);
        QTest::addRow("squared speed 900") << QPointF(30, 0) << true << QPointF(-500 + 30.0 / 900 * 800, -400);
        // |v|^2 is 400 + 1600 = 2000, so the move is (-8, 16) and the target (-508, -384).
        QTest::addRow("diagonal") << QPointF(-20, 40) << true
                                  << QPointF(-500 - 20.0 / 2000 * 800, -400 + 40.0 / 2000 * 800);
    }

    void glide()
    {
        QFETCH(QPointF, velocity);
        QFETCH(bool, glides);
        QFETCH(QPointF, target);
        ZoomImageController c;
        // With manual ticks the glide moves through advanceGlide() alone, which makes the
        // intermediate positions repeatable.
        c.setManualTicks(true);
        c.setViewSize(QSizeF(W, H));
        c.handleOnScaleStart(QPointF(500, 400));
        c.handleOnScaleEnd(velocity);
        QCOMPARE(c.gliding(), glides);
        if (!glides) {
            QCOMPARE(c.offset(), QPointF(-500, -400));
            return;
        }
        QVERIFY(near(c.glideTarget(), target));
        // The fling starts at the start offset, moves towards the target and settles on it.
        c.advanceGlide(16);
        const QPointF early = c.offset();
        // One tick of 16 ms has to bring the layer nearer to the target, without fixing how far it
        // gets.
        QVERIFY(QLineF(early, target).length() < QLineF(QPointF(-500, -400), target).length());
        // The limit of 200 ticks, 3.2 s of glide time, turns a glide that does not settle into a
        // failure instead of an endless loop.
        for (int i = 0; i < 200 && c.gliding(); ++i)
            c.advanceGlide(16);
        QVERIFY(!c.gliding());
        QVERIFY(near(c.offset(), target));
    }

    void glideIsClampedAndStoppedByANewGesture()
    {
        ZoomImageController c;
        c.setManualTicks(true);
        c.setViewSize(QSizeF(W, H));
        c.handleOnScaleStart(QPointF(0, 0));
        c.handleOnScaleUpdate(QPointF(-2000, -2000), 1.0); // to the bottom-right corner
        QCOMPARE(c.offset(), QPointF(-1000, -800));
        c.handleOnScaleEnd(QPointF(-30, 0)); // would move further out
        // The target is clamped to the place where the layer already is, yet the glide still
        // counts as running.
        QVERIFY(c.gliding());
        QCOMPARE(c.glideTarget(), QPointF(-1000, -800));
        // A second end, now pointing inwards, replaces the first glide, so the tick below has
        // somewhere to move.
        c.handleOnScaleEnd(QPointF(30, 0));
        c.advanceGlide(16);
        c.handleOnScaleStart(QPointF(10, 10));
        QVERIFY(!c.gliding());
        const QPointF held = c.offset();
        // After the new gesture has stopped the glide, further ticks must not move the layer under
        // the finger.
        c.advanceGlide(100);
        QCOMPARE(c.offset(), held);
    }

    // The glide runs on the animation clock, one step per frame at the frame's time: frames
    // 8 ms apart (a 120 Hz display) move it exactly as the same steps taken by hand, and with
    // no frame coming it stands still however long the wait.
    void glideStepsWithTheFrames_data()
    {
        QTest::addColumn<int>("frameMs");
        QTest::addRow("60 Hz") << 16;
        QTest::addRow("120 Hz") << 8;
    }

    void glideStepsWithTheFrames()
    {
        QFETCH(int, frameMs);
        SteppedAnimationDriver clock;
        ZoomImageController c;
        ZoomImageController byHand;
        byHand.setManualTicks(true);
        for (ZoomImageController *z : {&c, &byHand}) {
            z->setViewSize(QSizeF(W, H));
            z->handleOnScaleStart(QPointF(500, 400));
            z->handleOnScaleEnd(QPointF(30, 20));
            QVERIFY(z->gliding());
        }
        int moves = 0;
        connect(&c, &ZoomImageController::transformChanged, this, [&] { ++moves; });
        QTest::qWait(100);
        QCOMPARE(c.offset(), QPointF(-500, -400));
        QCOMPARE(moves, 0);
        int frames = 0;
        while (c.gliding() && frames < 1000) {
            clock.step(frameMs);
            byHand.advanceGlide(frameMs);
            ++frames;
            QCOMPARE(moves, frames);
            QCOMPARE(c.offset(), byHand.offset());
        }
        QVERIFY(frames > 5);
        QVERIFY(!c.gliding());
        QVERIFY(!byHand.gliding());
    }

    void singleTapClosesAfterTheDoubleTapTime()
    {
        ZoomImageController c;
        c.setViewSize(QSizeF(W, H));
        // A short double-tap time keeps the test quick. The 40 ms wait below lies well inside it,
        // so the close must still be pending then.
        c.setDoubleTapMs(120);
        QSignalSpy close(&c, &ZoomImageController::closeRequested);
        c.tapped();
        QTest::qWait(40);
        QCOMPARE(close.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(close.count(), 1, 1000);

        // Two taps within the time are one double tap, and nothing closes.
        close.clear();
        c.tapped();
        QTest::qWait(30);
        c.tapped();
        // The view opens zoomed in, so the double tap made of these two taps takes it out.
        QVERIFY(!c.zoomedIn());
        // More than twice the double-tap time, so a close left pending by either tap would have
        // been sent by now.
        QTest::qWait(250);
        QCOMPARE(close.count(), 0);
    }

    void realTickerRunsTheGlide()
    {
        // Manual ticks stay off here, so the controller's own timer has to drive the glide to its
        // end.
        ZoomImageController c;
        c.setViewSize(QSizeF(W, H));
        c.handleOnScaleStart(QPointF(500, 400));
        c.handleOnScaleEnd(QPointF(30, 0));
        QVERIFY(c.gliding());
        QTRY_VERIFY_WITH_TIMEOUT(!c.gliding(), 3000);
        // Same start and velocity as the "squared speed 900" row, so the real timer must settle on
        // the same target.
        QVERIFY(near(c.offset(), QPointF(-500 + 30.0 / 900 * 800, -400)));
    }
};

// These tests need no window system; the core application's event loop is enough for the tap and
// glide timers.
QTEST_GUILESS_MAIN(TestZoomImageController)
#include "tst_zoom_image_controller.moc"
