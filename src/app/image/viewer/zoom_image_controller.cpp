/*
 * Turns pinches, drags, keys and taps into the offset and scale of an enlarged image layer. The
 * start of a gesture fixes the layer point under the focal point, and each update computes the new
 * transform from that start. A fast enough release sets up a glide, which the ticker moves on
 * through tick() and advanceGlide() until it settles. New gestures, pans, resets and double taps
 * stop a running glide, since both would otherwise write the same offset.
 */
#include "zoom_image_controller.h"

#include "album_image_saver.h"
#include "frame_ticker.h"
#include "platform.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

ZoomImageController::ZoomImageController(QObject *parent)
    : QObject(parent), m_ticker(new FrameTicker([this](int nowMs) { tick(nowMs); }, this))
{
    m_singleTap.setSingleShot(true);
    m_singleTap.setInterval(m_doubleTapMs);
    connect(&m_singleTap, &QTimer::timeout, this, &ZoomImageController::onTap);
}

void ZoomImageController::setViewSize(const QSizeF &size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    emit viewSizeChanged();
    // An empty size does not use up the opening. At 800 wide the opening offset is -400 at 2x,
    // which shows layer x from 200 to 600.
    if (!m_opened && !size.isEmpty()) {
        // Every opening starts enlarged twice, centred.
        m_opened = true;
        setTransform(QPointF(-size.width() / 2, -size.height() / 2), kOpeningScale);
    } else {
        setTransform(clampOffset(m_offset), m_scale);
    }
}

void ZoomImageController::setDoubleTapMs(int ms)
{
    if (ms <= 0 || ms == m_doubleTapMs)
        return;
    m_doubleTapMs = ms;
    m_singleTap.setInterval(ms);
    emit doubleTapMsChanged();
}

QPointF ZoomImageController::clampOffset(QPointF offset) const
{
    // At 800 wide and 2x, x may run from -800 to 0; at 1x both limits are 0. The std::min below
    // keeps the lower limit from passing the upper, as std::clamp requires.
    const qreal minX = m_viewSize.width() * (1 - m_scale);
    const qreal minY = m_viewSize.height() * (1 - m_scale);
    return QPointF(std::clamp(offset.x(), std::min(minX, 0.0), 0.0),
                   std::clamp(offset.y(), std::min(minY, 0.0), 0.0));
}

void ZoomImageController::setTransform(QPointF offset, qreal scale)
{
    if (offset == m_offset && qFuzzyCompare(scale, m_scale))
        return;
    m_offset = offset;
    m_scale = scale;
    emit transformChanged();
}

void ZoomImageController::handleOnScaleStart(QPointF focalPoint)
{
    m_previousScale = m_scale;
    // With offset -400, scale 2 and focal x 100 this is layer x 250. An update by 1.25 then gives
    // scale 2.5 and offset 100 - 250 * 2.5 = -525, so the same point stays under the focal point.
    m_normalizedOffset = (focalPoint - m_offset) / m_scale;
    stopGlide();
}

void ZoomImageController::handleOnScaleUpdate(QPointF focalPoint, qreal scaleFactor)
{
    if (!std::isfinite(scaleFactor) || scaleFactor <= 0)
        return;
    // Relative to the scale at the gesture's start, so the factors of successive updates do not
    // compound; 2 * 1.8 is cut to 3.
    const qreal scale = std::clamp(m_previousScale * scaleFactor, kMinScale, kMaxScale);
    // The scale must be in force before the clamping, whose limits depend on it.
    m_scale = scale;
    m_offset = clampOffset(focalPoint - m_normalizedOffset * scale);
    // Emitted directly: m_scale is already set, so setTransform() would miss a change of scale
    // that leaves the offset as it was.
    emit transformChanged();
}

void ZoomImageController::handleOnScaleEnd(QPointF velocity)
{
    const qreal s = velocity.x() * velocity.x() + velocity.y() * velocity.y();
    if (!std::isfinite(s) || s < kGlideThreshold)
        return;
    // The direction is the velocity divided by the squared speed, as the glide is defined.
    const QPointF direction = velocity / s;
    const qreal distance = std::min(m_viewSize.width(), m_viewSize.height());
    m_glideFrom = m_offset;
    // With the target clamped here and the spring's value held within 0 to 1, the offsets on the
    // way need no clamping of their own.
    m_glideTo = clampOffset(m_offset + direction * distance);
    m_glideTime = 0;
    m_glideVelocity = s / 1000.0;
    if (!m_gliding) {
        m_gliding = true;
        emit glidingChanged();
    }
    if (!m_manualTicks) {
        m_ticker->stop();
        m_lastTickMs = 0;
        m_ticker->start(); // the glide moves from the next frame on
    }
}

void ZoomImageController::zoomBy(QPointF focalPoint, qreal factor)
{
    handleOnScaleStart(focalPoint);
    handleOnScaleUpdate(focalPoint, factor);
}

void ZoomImageController::stopGlide()
{
    m_ticker->stop();
    if (m_gliding) {
        m_gliding = false;
        emit glidingChanged();
    }
}

void ZoomImageController::tick(int nowMs)
{
    const int ms = nowMs - m_lastTickMs;
    m_lastTickMs = nowMs;
    if (ms > 0)
        advanceGlide(ms);
}

void ZoomImageController::advanceGlide(qreal ms)
{
    if (!m_gliding)
        return;
    m_glideTime += ms / 1000.0;
    // Critically damped spring from 0 towards 1 with the initial velocity v0:
    // x(t) = 1 + (c1 + c2 t) e^(-w t), c1 = -1, c2 = v0 - w.
    const qreal w = std::sqrt(kSpringStiffness);
    // The position follows from the total time, not from the previous position, so uneven frames
    // do not alter the path.
    const qreal t = m_glideTime;
    const qreal c1 = -1.0;
    const qreal c2 = m_glideVelocity + w * c1;
    const qreal decay = std::exp(-w * t);
    qreal value = 1.0 + (c1 + c2 * t) * decay;
    const qreal speed = (c2 - w * (c1 + c2 * t)) * decay;
    // Both tests are needed: a spring passing 1 at speed is close to it for a moment without being
    // at rest.
    const bool settled = std::abs(value - 1.0) < kSettleTolerance && std::abs(speed) < kSettleTolerance;
    // Releases above about 150 px/s make the spring overshoot 1; the clamp holds the layer at its
    // target instead.
    value = settled ? 1.0 : std::clamp(value, 0.0, 1.0);
    setTransform(m_glideFrom + (m_glideTo - m_glideFrom) * value, m_scale);
    if (settled)
        stopGlide();
}

void ZoomImageController::zoomStep(int direction)
{
    if (direction == 0 || m_viewSize.isEmpty())
        return;
    const QPointF centre(m_viewSize.width() / 2, m_viewSize.height() / 2);
    zoomBy(centre, direction > 0 ? kZoomStep : 1.0 / kZoomStep);
    // Keeps double taps in step with the keys: once the steps have reached 1x, the next double tap
    // enlarges.
    setZoomedIn(m_scale > kMinScale);
}

void ZoomImageController::resetZoom()
{
    stopGlide();
    setZoomedIn(true);
    setTransform(QPointF(-m_viewSize.width() / 2, -m_viewSize.height() / 2), kOpeningScale);
}

void ZoomImageController::panBy(QPointF delta)
{
    stopGlide();
    setTransform(clampOffset(m_offset + delta), m_scale);
}

void ZoomImageController::save(const QString &url)
{
    const StandardFolders *folders = Platform::instance().standardFolders();
    AlbumImageSaver::saveAndTell(url, folders ? folders->downloadsFolder() : QString(), nullptr);
}

void ZoomImageController::setZoomedIn(bool zoomedIn)
{
    if (zoomedIn == m_zoomedIn)
        return;
    m_zoomedIn = zoomedIn;
    emit zoomedInChanged();
}

void ZoomImageController::onDoubleTap()
{
    m_zoomedIn = !m_zoomedIn;
    emit zoomedInChanged();
    stopGlide();
    if (m_zoomedIn)
        setTransform(QPointF(-m_viewSize.width() / 2, -m_viewSize.height() / 2), kOpeningScale);
    else
        setTransform(QPointF(0, 0), kMinScale);
}

void ZoomImageController::onTap()
{
    m_singleTap.stop();
    stopGlide();
    emit closeRequested();
}

void ZoomImageController::tapped()
{
    if (m_singleTap.isActive()) {
        // Stopped first, so that the timeout of the first tap no longer asks to close the view.
        m_singleTap.stop();
        onDoubleTap();
    } else {
        m_singleTap.start();
    }
}

QRectF ZoomImageController::visibleShare(QRectF picture) const
{
    if (picture.isEmpty() || m_scale <= 0)
        return {};
    // In layer coordinates: an 800 x 600 view in its opening state shows 400 x 300 from (200,
    // 150), which for a picture filling the layer is the share (0.25, 0.25, 0.5, 0.5).
    const QRectF shown(-m_offset / m_scale, m_viewSize / m_scale);
    const QRectF part = shown & picture;
    if (part.isEmpty())
        return {};
    return QRectF((part.x() - picture.x()) / picture.width(), (part.y() - picture.y()) / picture.height(),
                  part.width() / picture.width(), part.height() / picture.height());
}
