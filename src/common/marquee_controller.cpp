/*
 * Drives one scroll offset through endless passes: accelerate, constant speed, decelerate, pause,
 * then back to the start position. Each phase hands animateTo its target, duration, curve and the
 * method that follows. onFrame turns the ticker's milliseconds into an offset and calls that
 * method when the phase is over. The ticker runs only while the offset moves; a single-shot timer
 * covers the pause and begins the next pass. Distances and durations come from m_layout, which has
 * to be recomputed whenever the text or font changes.
 */
#include "marquee_controller.h"

#include "frame_ticker.h"

#include <QTextLayout>
#include <QTimer>
#include <cmath>

MarqueeController::MarqueeController(QObject *parent)
    : QObject(parent),
      m_accelerationCurve(&IntegralCurve::linear),
      m_decelerationCurve(&IntegralCurve::easeOut),
      m_ticker(new FrameTicker([this](int nowMs) { onFrame(nowMs); }, this)),
      m_pauseTimer(new QTimer(this))
{
    m_font.setPixelSize(16);
    m_font.setWeight(QFont::Bold);
    m_pauseTimer->setSingleShot(true);
    connect(m_pauseTimer, &QTimer::timeout, this, [this] {
        // `scroll`: another pass as long as the loop runs and the strip is there.
        if (canContinue())
            makeRoundTrip();
        else
            stop();
    });
    // Must follow the font setup, because the text is measured with m_font.
    initialize();
}

MarqueeController::~MarqueeController()
{
    // Fields are cleared directly instead of through stop(), which would emit signals from a
    // half-destroyed object.
    m_running = false;
    m_next = nullptr;
    m_animating = false;
    m_ticker->stop();
}

void MarqueeController::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    initialize();
}

void MarqueeController::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    emit fontChanged();
    initialize();
}

void MarqueeController::setAttached(bool attached)
{
    if (m_attached == attached)
        return;
    m_attached = attached;
    emit attachedChanged();
    // Detaching also clears m_running, so attaching again does not resume by itself; start() is
    // needed.
    if (!attached)
        stop();
    else if (m_running && m_phase == Idle)
        makeRoundTrip(); // started before the strip was laid out
}

MarqueeController::Layout MarqueeController::layoutFor(qreal textWidth) const
{
    Layout l;
    l.textWidth = textWidth;
    l.passLength = textWidth + kBlankSpace;
    // Distance is the area under the speed curve times full speed times seconds: the linear curve
    // samples to 0.495, so it covers 0.495 of what constant speed would.
    l.accelerationLength = std::abs(m_accelerationCurve.integral() * kVelocity * kAccelerationMs / 1000.0);
    l.decelerationLength = std::abs(m_decelerationCurve.integral() * kVelocity * kDecelerationMs / 1000.0);
    l.startPosition = 2 * l.passLength - kBlankSpace;
    l.accelerationTarget = l.startPosition + l.accelerationLength;
    // The constant phase takes what the curves leave, so a pass always spans exactly passLength.
    // If they leave nothing, the duration is zero or less and animateTo jumps.
    const qreal linearLength = l.passLength - l.accelerationLength - l.decelerationLength;
    l.linearTarget = l.accelerationTarget + linearLength;
    l.decelerationTarget = l.linearTarget + l.decelerationLength;
    // The constant phase in whole milliseconds, cut towards zero.
    l.totalDurationMs = kAccelerationMs + kDecelerationMs + int(linearLength / kVelocity * 1000.0);
    l.linearDurationMs = l.totalDurationMs - kAccelerationMs - kDecelerationMs;
    return l;
}

// A phase under way keeps its old target; the phases after it read the new layout and continue
// from the current offset.
void MarqueeController::initialize()
{
    m_layout = layoutFor(getTextWidth());
    emit layoutChanged();
}

qreal MarqueeController::getTextWidth() const
{
    if (m_text.isEmpty())
        return 0;
    QTextLayout layout(m_text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}

void MarqueeController::start()
{
    if (m_running)
        return;
    // Set before the attachment check, so that setAttached(true) can begin the pass later.
    setRunning(true);
    if (!m_attached)
        return;
    jumpTo(m_layout.startPosition);
    makeRoundTrip(); // no delay before the first pass
}

void MarqueeController::stop()
{
    m_next = nullptr;
    m_animating = false;
    m_ticker->stop();
    m_pauseTimer->stop();
    setPhase(Idle);
    setRunning(false);
}

void MarqueeController::makeRoundTrip()
{
    if (!m_attached) {
        stop();
        return;
    }
    jumpTo(m_layout.startPosition);
    accelerate();
}

void MarqueeController::accelerate()
{
    if (!canContinue())
        return stop();
    setPhase(Accelerating);
    emit phaseStarted(Accelerating, m_layout.accelerationTarget, kAccelerationMs);
    animateTo(m_layout.accelerationTarget, kAccelerationMs,
              [this](double t) { return m_accelerationCurve.transform(t); }, &MarqueeController::moveLinearly);
}

void MarqueeController::moveLinearly()
{
    if (!canContinue())
        return stop();
    setPhase(Linear);
    // Emitted before animateTo, which may jump and enter the next phase at once; the other order
    // would announce the phases backwards.
    emit phaseStarted(Linear, m_layout.linearTarget, m_layout.linearDurationMs);
    animateTo(m_layout.linearTarget, m_layout.linearDurationMs, nullptr, &MarqueeController::decelerate);
}

void MarqueeController::decelerate()
{
    if (!canContinue())
        return stop();
    setPhase(Decelerating);
    emit phaseStarted(Decelerating, m_layout.decelerationTarget, kDecelerationMs);
    // Flipping the curve's running integral makes the speed fall from full to zero.
    animateTo(m_layout.decelerationTarget, kDecelerationMs,
              [this](double t) { return m_decelerationCurve.transformFlipped(t); }, &MarqueeController::pause);
}

void MarqueeController::pause()
{
    if (!canContinue())
        return stop();
    setPhase(Pausing);
    emit phaseStarted(Pausing, m_offset, kPauseMs);
    // Stopping the ticker makes the next pass start its clock from 0.
    m_ticker->stop();
    m_pauseTimer->start(kPauseMs);
}

void MarqueeController::animateTo(qreal target, int durationMs, CurveFn curve, void (MarqueeController::*next)())
{
    if (durationMs <= 0) {
        jumpTo(target);
        (this->*next)();
        return;
    }
    m_from = m_offset;
    m_to = target;
    m_durationMs = durationMs;
    m_curve = std::move(curve);
    m_next = next;
    m_animating = true;
    if (m_ticker->state() == QAbstractAnimation::Running) {
        // Follows the phase that just ended, from the moment it ended.
        m_phaseStartMs = m_phaseEndMs;
    } else {
        m_phaseStartMs = 0;
        // All phase fields must be set by now, since that first step reads them.
        m_ticker->start(); // its clock starts at 0, with a first step at once
    }
}

void MarqueeController::onFrame(int nowMs)
{
    // A frame may end one phase and carry on into the next.
    while (m_animating) {
        const double t = double(nowMs - m_phaseStartMs) / m_durationMs;
        if (t <= 0.0) {
            jumpTo(m_from); // the phase's first moment: where it starts
            return;
        }
        if (t < 1.0) {
            const double progress = m_curve ? m_curve(t) : t;
            jumpTo(m_from + (m_to - m_from) * progress);
            return;
        }
        jumpTo(m_to);
        // Cleared before the next method runs, because animateTo sets it again to keep the loop
        // going. If a 1000 ms phase began at 0 and this frame is at 1016, the next phase starts at
        // 1000 and is drawn 16 ms in, so no time is lost.
        m_animating = false;
        m_phaseEndMs = m_phaseStartMs + m_durationMs;
        if (auto next = std::exchange(m_next, nullptr))
            (this->*next)();
    }
    if (m_ticker->state() == QAbstractAnimation::Running && !m_animating)
        m_ticker->stop();
}

void MarqueeController::jumpTo(qreal position)
{
    if (m_offset == position)
        return;
    m_offset = position;
    emit offsetChanged();
}

void MarqueeController::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void MarqueeController::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}
