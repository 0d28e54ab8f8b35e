// The running notice's motion: IntegralCurve's sampling, normalisation and transform, the
// positions and durations of a pass, and one real pass with its pause and jump back.
#include "integral_curve.h"
#include "marquee_controller.h"
#include "stepped_animation_driver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestMarquee : public QObject
{
    Q_OBJECT

private slots:
    void integralCurveSampling()
    {
        const IntegralCurve linear(&IntegralCurve::linear);
        QCOMPARE(linear.table().size(), size_t(101)); // 100 samples and the closing 1.0
        QVERIFY(qAbs(linear.integral() - 0.495) < 1e-12);
        QCOMPARE(linear.table().rbegin()->first, 1.0);
        QCOMPARE(linear.table().rbegin()->second, 1.0);
        // The sample before the closing entry is 0.99 plus the drift of repeated addition.
        const auto beforeLast = std::prev(linear.table().end(), 2);
        QVERIFY(qAbs(beforeLast->first - 0.99) < 1e-12);
        QCOMPARE(linear.table().begin()->first, 0.0);
        QCOMPARE(linear.table().begin()->second, 0.0);

        // Flipped, the curve still runs from 0 to (almost) 1, steep at the start.
        QCOMPARE(linear.transformFlipped(0.0), 0.0);
        QVERIFY(linear.transformFlipped(0.1) > 0.1);
        QVERIFY(qAbs(linear.transformFlipped(1.0) - 1.0) < 0.001);

        const IntegralCurve easeOut(&IntegralCurve::easeOut);
        QVERIFY2(qAbs(easeOut.integral() - 0.621) < 0.001, qPrintable(QString::number(easeOut.integral())));
    }

    void easeOutCurve_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("expected");
        QTest::addRow("start") << 0.0 << 0.0;
        QTest::addRow("end") << 1.0 << 1.0;
        // cubic-bezier(0, 0, 0.58, 1) at x = 0.5 (reference value of the CSS curve).
        QTest::addRow("middle") << 0.5 << 0.6847;
    }

    void easeOutCurve()
    {
        QFETCH(double, t);
        QFETCH(double, expected);
        QVERIFY2(qAbs(IntegralCurve::easeOut(t) - expected) < 0.001,
                 qPrintable(QString::number(IntegralCurve::easeOut(t))));
    }

    void transform_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("expected");
        // Linear source: table[t_k] = sum_{j<=k} j/100 * 0.01 / 0.495 = k(k+1) / 9900.
        QTest::addRow("before the start") << -0.5 << 0.0;
        QTest::addRow("at 0 the next sample counts") << 0.0 << (1.0 * 2 / 9900);
        QTest::addRow("between samples") << 0.505 << (51.0 * 52 / 9900);
        QTest::addRow("sample 0.5 lies just above 0.5") << 0.5 << (50.0 * 51 / 9900);
        QTest::addRow("last sample") << 0.995 << 1.0;
        QTest::addRow("at 1") << 1.0 << 1.0;
        QTest::addRow("past the end") << 2.0 << 1.0;
    }

    void transform()
    {
        QFETCH(double, t);
        QFETCH(double, expected);
        const IntegralCurve linear(&IntegralCurve::linear);
        QVERIFY2(qAbs(linear.transform(t) - expected) < 1e-9, qPrintable(QString::number(linear.transform(t), 'g', 12)));
    }

    void passLayout_data()
    {
        QTest::addColumn<qreal>("textWidth");
        QTest::addRow("short text") << qreal(100);
        QTest::addRow("text wider than the strip") << qreal(2400);
    }

    void passLayout()
    {
        QFETCH(qreal, textWidth);
        MarqueeController marquee;
        const MarqueeController::Layout l = marquee.layoutFor(textWidth);
        const qreal pass = textWidth + 100;
        QCOMPARE(l.passLength, pass);
        QCOMPARE(l.startPosition, 2 * pass - 100);
        QVERIFY(qAbs(l.accelerationLength - 24.75) < 1e-9);
        QVERIFY2(qAbs(l.decelerationLength - 15.5) < 0.05, qPrintable(QString::number(l.decelerationLength)));
        QVERIFY(qAbs(l.accelerationTarget - (l.startPosition + 24.75)) < 1e-9);
        QVERIFY(qAbs(l.decelerationTarget - (l.startPosition + pass)) < 1e-9);
        QVERIFY(qAbs((l.decelerationTarget - l.linearTarget) - l.decelerationLength) < 1e-9);
        const qreal linearLength = pass - l.accelerationLength - l.decelerationLength;
        QCOMPARE(l.linearDurationMs, int(linearLength / 50 * 1000));
        QCOMPARE(l.totalDurationMs, 1500 + l.linearDurationMs);
        if (textWidth == 100) {
            QCOMPARE(l.startPosition, 300.0);
            QCOMPARE(l.decelerationTarget, 500.0);
            QCOMPARE(l.linearDurationMs, 3194); // (200 - 24.75 - 15.52) / 50 s, cut to ms
        }
    }

    void measuresTheTextInItsFont()
    {
        MarqueeController marquee;
        QCOMPARE(marquee.font().pixelSize(), 16);
        QCOMPARE(marquee.font().weight(), QFont::Bold);
        marquee.setText(QStringLiteral("通知"));
        const qreal shortWidth = marquee.textWidth();
        QVERIFY(shortWidth > 0);
        marquee.setText(QStringLiteral("通知通知通知通知"));
        QVERIFY(qAbs(marquee.textWidth() - 4 * shortWidth) < 2);
        QCOMPARE(marquee.passLength(), marquee.textWidth() + 100);
    }

    // The strip moves on the animation clock: one step per frame, at the frame's time, so a
    // 120 Hz display gets 120 steps a second (not the 62 of a 16 ms timer, out of step with
    // the frames); nothing moves between frames; a phase that ends inside a frame hands over to the next at the exact
    // moment, so the pass reaches its end on time.
    void movesOnceAFrameAtTheFramesTime_data()
    {
        QTest::addColumn<int>("frameMs");
        QTest::addRow("60 Hz") << 16;
        QTest::addRow("120 Hz") << 8;
    }

    void movesOnceAFrameAtTheFramesTime()
    {
        QFETCH(int, frameMs);
        SteppedAnimationDriver clock;
        MarqueeController marquee;
        marquee.setText(QStringLiteral("服务器通知: 新的写真已经上线"));
        const MarqueeController::Layout l = marquee.layoutFor(marquee.textWidth());
        marquee.setAttached(true);
        marquee.start();
        QCOMPARE(marquee.offset(), l.startPosition);
        int moves = 0;
        connect(&marquee, &MarqueeController::offsetChanged, this, [&] { ++moves; });
        QTest::qWait(100);
        QCOMPARE(moves, 0);

        // The acceleration phase, frame by frame, each at the position of the frame's time.
        int now = 0;
        while (now + frameMs < MarqueeController::kAccelerationMs) {
            clock.step(frameMs);
            now += frameMs;
            // At most one step a frame (the curve's table may leave two frames on one value).
            QVERIFY(moves <= now / frameMs);
            const qreal expected = l.startPosition
                + (l.accelerationTarget - l.startPosition) * marquee.accelerationCurve().transform(double(now) / 1000.0);
            QCOMPARE(marquee.offset(), expected);
            QCOMPARE(marquee.phase(), MarqueeController::Accelerating);
        }
        // Across the hand-over: the linear phase counts from the end of the acceleration.
        clock.step(frameMs);
        now += frameMs;
        QCOMPARE(marquee.phase(), MarqueeController::Linear);
        const qreal linearSpeed = (l.linearTarget - l.accelerationTarget) / l.linearDurationMs;
        QCOMPARE(marquee.offset(), l.accelerationTarget + linearSpeed * (now - MarqueeController::kAccelerationMs));

        // The rest of the pass in whole frames ends at rest one pass further on, on time.
        while (marquee.phase() != MarqueeController::Pausing && now < 60000) {
            clock.step(frameMs);
            now += frameMs;
        }
        QCOMPARE(marquee.offset(), l.decelerationTarget);
        QVERIFY2(now >= l.totalDurationMs && now < l.totalDurationMs + frameMs,
                 qPrintable(QStringLiteral("at rest after %1 ms of a %2 ms pass").arg(now).arg(l.totalDurationMs)));
        marquee.stop();
    }

    // One real pass: jump to the start, the three phases with their targets and durations,
    // the 1 s pause, then the next pass from the same start position.
    void runsPassesUntilDetached()
    {
        auto marquee = std::make_unique<MarqueeController>();
        marquee->setText(QStringLiteral("通知"));
        const MarqueeController::Layout l = marquee->layoutFor(marquee->textWidth());
        QSignalSpy phases(marquee.get(), &MarqueeController::phaseStarted);
        QList<qreal> offsets;
        connect(marquee.get(), &MarqueeController::offsetChanged, this, [&] { offsets << marquee->offset(); });

        marquee->start(); // not laid out yet: waits for the strip
        QVERIFY(marquee->running());
        QCOMPARE(phases.count(), 0);
        QElapsedTimer clock;
        clock.start();
        marquee->setAttached(true);
        QCOMPARE(marquee->offset(), l.startPosition);
        QCOMPARE(phases.count(), 1);
        QCOMPARE(phases.at(0).at(0).value<MarqueeController::Phase>(), MarqueeController::Accelerating);
        QCOMPARE(phases.at(0).at(1).toReal(), l.accelerationTarget);
        QCOMPARE(phases.at(0).at(2).toInt(), 1000);

        QTRY_COMPARE_WITH_TIMEOUT(phases.count(), 4, l.totalDurationMs + 2000);
        const qint64 passMs = clock.elapsed();
        QVERIFY2(passMs >= l.totalDurationMs - 50, qPrintable(QString::number(passMs)));
        QCOMPARE(phases.at(1).at(0).value<MarqueeController::Phase>(), MarqueeController::Linear);
        QCOMPARE(phases.at(1).at(1).toReal(), l.linearTarget);
        QCOMPARE(phases.at(1).at(2).toInt(), l.linearDurationMs);
        QCOMPARE(phases.at(2).at(0).value<MarqueeController::Phase>(), MarqueeController::Decelerating);
        QCOMPARE(phases.at(2).at(2).toInt(), 500);
        QCOMPARE(phases.at(3).at(0).value<MarqueeController::Phase>(), MarqueeController::Pausing);
        // At rest exactly one text width plus blank space further on.
        QCOMPARE(marquee->offset(), l.startPosition + l.passLength);
        // Leftwards only, never backwards within the pass.
        for (int i = 1; i < offsets.size(); ++i)
            QVERIFY2(offsets[i] >= offsets[i - 1], qPrintable(QStringLiteral("%1: %2 after %3").arg(i).arg(offsets[i], 0, 'f', 4).arg(offsets[i - 1], 0, 'f', 4)));

        // After the pause the next pass starts where the first one did.
        QTRY_COMPARE_WITH_TIMEOUT(phases.count(), 5, 2000);
        QVERIFY(offsets.contains(l.startPosition));
        QCOMPARE(phases.at(4).at(0).value<MarqueeController::Phase>(), MarqueeController::Accelerating);

        // Removing the strip ends the loop: no further phase starts.
        marquee->setAttached(false);
        QVERIFY(!marquee->running());
        QCOMPARE(marquee->phase(), MarqueeController::Idle);
        const int seen = phases.count();
        QTest::qWait(1300);
        QCOMPARE(phases.count(), seen);

        // Shown again, a new loop starts from the start position.
        marquee->setAttached(true);
        marquee->start();
        QCOMPARE(marquee->offset(), l.startPosition);
        QVERIFY(marquee->running());
        marquee.reset(); // destroyed mid-phase without trouble
        QTest::qWait(50);
    }
};

QTEST_MAIN(TestMarquee)
#include "tst_marquee.moc"
