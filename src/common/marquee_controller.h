#pragma once
// The motion of the running notice. One line of text repeats along an endless strip, each
// copy followed by 100 pixels of blank space; `offset` is the strip's scroll position. A pass
// jumps to `startPosition` (the third copy 100 pixels from the left edge), speeds up for 1 s,
// runs at 50 pixels per second, slows to rest within 0.5 s after exactly one text width plus
// blank space, rests 1 s and starts over; the jump back shows the same picture.
//
// The loop starts with start() and ends when the strip is detached or the controller is
// destroyed (the strip removed). Every phase reads the targets in force when it begins, so a
// new text enters at the next phase.
//
// The motion runs on the animation clock (FrameTicker): one step per frame the window draws,
// each at the frame's time, and a phase that follows another starts where that one ended on
// the clock, so a pass takes its exact time whatever the frame rate.

#include <QFont>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include "integral_curve.h"

class FrameTicker;
class QTimer;

class MarqueeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(bool attached READ attached WRITE setAttached NOTIFY attachedChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(qreal textWidth READ textWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal passLength READ passLength NOTIFY layoutChanged)
    Q_PROPERTY(qreal startPosition READ startPosition NOTIFY layoutChanged)
    Q_PROPERTY(qreal accelerationTarget READ accelerationTarget NOTIFY layoutChanged)
    Q_PROPERTY(qreal linearTarget READ linearTarget NOTIFY layoutChanged)
    Q_PROPERTY(qreal decelerationTarget READ decelerationTarget NOTIFY layoutChanged)
    Q_PROPERTY(int linearDuration READ linearDuration NOTIFY layoutChanged)
    Q_PROPERTY(int totalDuration READ totalDuration NOTIFY layoutChanged)
    Q_PROPERTY(qreal blankSpace READ blankSpace CONSTANT)

public:
    enum Phase { Idle, Accelerating, Linear, Decelerating, Pausing };
    Q_ENUM(Phase)

    static constexpr qreal kBlankSpace = 100.0;     // between two copies, and the start gap
    static constexpr qreal kVelocity = 50.0;        // pixels per second in the constant phase
    static constexpr int kAccelerationMs = 1000;
    static constexpr int kDecelerationMs = 500;
    static constexpr int kPauseMs = 1000;

    // Everything one pass needs, for a text of a given width.
    struct Layout {
        qreal textWidth = 0;
        qreal passLength = 0;        // text plus blank space
        qreal accelerationLength = 0;
        qreal decelerationLength = 0;
        qreal startPosition = 0;
        qreal accelerationTarget = 0;
        qreal linearTarget = 0;
        qreal decelerationTarget = 0;
        int linearDurationMs = 0;
        int totalDurationMs = 0;
    };

    explicit MarqueeController(QObject *parent = nullptr);
    ~MarqueeController() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    bool attached() const { return m_attached; }
    void setAttached(bool attached);
    bool running() const { return m_running; }
    Phase phase() const { return m_phase; }
    qreal offset() const { return m_offset; }

    qreal textWidth() const { return m_layout.textWidth; }
    qreal passLength() const { return m_layout.passLength; }
    qreal startPosition() const { return m_layout.startPosition; }
    qreal accelerationTarget() const { return m_layout.accelerationTarget; }
    qreal linearTarget() const { return m_layout.linearTarget; }
    qreal decelerationTarget() const { return m_layout.decelerationTarget; }
    int linearDuration() const { return m_layout.linearDurationMs; }
    int totalDuration() const { return m_layout.totalDurationMs; }
    qreal blankSpace() const { return kBlankSpace; }

    // The positions and durations of a pass for a text `textWidth` pixels wide.
    Layout layoutFor(qreal textWidth) const;
    const IntegralCurve &accelerationCurve() const { return m_accelerationCurve; }
    const IntegralCurve &decelerationCurve() const { return m_decelerationCurve; }

    // Measures the text and recomputes the positions (run on every change of text or font).
    Q_INVOKABLE void initialize();
    // The width of the text on one line in the strip's font.
    Q_INVOKABLE qreal getTextWidth() const;
    // Starts the endless loop once; does nothing while it runs.
    Q_INVOKABLE void start();
    // Ends the loop: the phase under way stops and no further phase starts.
    Q_INVOKABLE void stop();

signals:
    void textChanged();
    void fontChanged();
    void attachedChanged();
    void runningChanged();
    void phaseChanged();
    void offsetChanged();
    void layoutChanged();
    // A phase began, moving towards `target` over `durationMs` (the pause has no target).
    void phaseStarted(MarqueeController::Phase phase, qreal target, int durationMs);

private:
    using CurveFn = std::function<double(double)>;

    void makeRoundTrip();
    void accelerate();
    void moveLinearly();
    void decelerate();
    void pause();
    void onFrame(int nowMs);
    void animateTo(qreal target, int durationMs, CurveFn curve, void (MarqueeController::*next)());
    void jumpTo(qreal position);
    void setPhase(Phase phase);
    void setRunning(bool running);
    bool canContinue() const { return m_running && m_attached; }

    IntegralCurve m_accelerationCurve;
    IntegralCurve m_decelerationCurve;
    QString m_text;
    QFont m_font;
    Layout m_layout;
    bool m_attached = false;
    bool m_running = false;
    Phase m_phase = Idle;
    qreal m_offset = 0;

    FrameTicker *m_ticker = nullptr;
    QTimer *m_pauseTimer = nullptr;
    bool m_animating = false;  // a phase moves the strip
    int m_phaseStartMs = 0;    // on the ticker's clock
    int m_phaseEndMs = 0;      // where the last phase ended, the next one's start
    qreal m_from = 0;
    qreal m_to = 0;
    int m_durationMs = 0;
    CurveFn m_curve;
    void (MarqueeController::*m_next)() = nullptr;
};
