#pragma once
// The zoom view's state and gestures: one image layer (the image fitted into the view) drawn
// moved by `offset` and enlarged by `scale` about its top-left corner, so a layer point p is
// drawn at offset + scale * p. Pinches and one-pointer drags zoom between 1x and 3x about the
// focal point and move the layer, never letting it uncover the view; a quick release glides
// on; a double tap switches between the whole image (1x) and its centre at 2x; a single tap,
// once the double-tap time has passed, asks to close the view.

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <qqmlintegration.h>

class FrameTicker;

class ZoomImageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY viewSizeChanged)
    Q_PROPERTY(QPointF offset READ offset NOTIFY transformChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY transformChanged)
    Q_PROPERTY(bool zoomedIn READ zoomedIn NOTIFY zoomedInChanged)
    Q_PROPERTY(bool gliding READ gliding NOTIFY glidingChanged)
    Q_PROPERTY(int doubleTapMs READ doubleTapMs WRITE setDoubleTapMs NOTIFY doubleTapMsChanged)
    Q_PROPERTY(qreal panShare READ panShare CONSTANT)

public:
    static constexpr qreal kMinScale = 1.0;
    static constexpr qreal kMaxScale = 3.0;
    static constexpr qreal kOpeningScale = 2.0;
    // A release whose squared speed (px^2/s^2) is below this does not glide.
    static constexpr qreal kGlideThreshold = 600.0;
    // The glide's spring (mass 1, critically damped) and when it counts as settled.
    static constexpr qreal kSpringStiffness = 500.0;
    static constexpr qreal kSettleTolerance = 0.001;
    // One key step of zoom, and of panning as a share of the view.
    static constexpr qreal kZoomStep = 1.25;
    static constexpr qreal kPanShare = 0.1;

    explicit ZoomImageController(QObject *parent = nullptr);

    QSizeF viewSize() const { return m_viewSize; }
    // The first size given puts the view at its opening state: 2x, centred.
    void setViewSize(const QSizeF &size);
    QPointF offset() const { return m_offset; }
    qreal scale() const { return m_scale; }
    bool zoomedIn() const { return m_zoomedIn; }
    bool gliding() const { return m_gliding; }
    int doubleTapMs() const { return m_doubleTapMs; }
    static qreal panShare() { return kPanShare; }
    void setDoubleTapMs(int ms);

    qreal previousScale() const { return m_previousScale; }
    QPointF normalizedOffset() const { return m_normalizedOffset; }
    QPointF glideTarget() const { return m_glideTo; }

    // `offset` limited so that the scaled layer still covers the whole view.
    Q_INVOKABLE QPointF clampOffset(QPointF offset) const;
    // The part of `picture` (a rectangle in layer coordinates) that the view shows now, as
    // shares of the picture's sides; empty when none shows.
    Q_INVOKABLE QRectF visibleShare(QRectF picture) const;

    Q_INVOKABLE void handleOnScaleStart(QPointF focalPoint);
    // `scaleFactor` is relative to the gesture's start (1 for a one-pointer drag).
    Q_INVOKABLE void handleOnScaleUpdate(QPointF focalPoint, qreal scaleFactor);
    // `velocity` in px/s at the release.
    Q_INVOKABLE void handleOnScaleEnd(QPointF velocity);
    // A wheel step or a key: one whole zoom gesture about `focalPoint`.
    Q_INVOKABLE void zoomBy(QPointF focalPoint, qreal factor);

    // Keys: one zoom step in (+1) or out (-1) about the view's centre, within 1x-3x.
    Q_INVOKABLE void zoomStep(int direction);
    // Back to the opening state: 2x, centred.
    Q_INVOKABLE void resetZoom();
    // Moves the picture by `delta` (the arrow keys), kept covering the view.
    Q_INVOKABLE void panBy(QPointF delta);
    // Saves the picture into the Downloads folder, as the portrait viewer's save does.
    Q_INVOKABLE void save(const QString &url);

    Q_INVOKABLE void onDoubleTap();
    Q_INVOKABLE void onTap();
    // A tap as the pointer reports it: the second within doubleTapMs is a double tap, a lone
    // one becomes a single tap once that time has passed.
    Q_INVOKABLE void tapped();

    // Moves the glide on by `ms` milliseconds (the frame ticker calls this, once per frame on
    // the animation clock; tests too).
    void advanceGlide(qreal ms);
    // Tests drive the glide themselves instead of the frame ticker.
    void setManualTicks(bool manual) { m_manualTicks = manual; }

signals:
    void viewSizeChanged();
    void transformChanged();
    void zoomedInChanged();
    void glidingChanged();
    void doubleTapMsChanged();
    void closeRequested();

private:
    void setTransform(QPointF offset, qreal scale);
    void setZoomedIn(bool zoomedIn);
    void stopGlide();
    void tick(int nowMs);

    QSizeF m_viewSize;
    bool m_opened = false;
    QPointF m_offset;
    qreal m_scale = kOpeningScale;
    bool m_zoomedIn = true;
    qreal m_previousScale = kOpeningScale;
    QPointF m_normalizedOffset;

    // The glide: offset = from + (to - from) * value, value driven by a spring from 0 to 1.
    bool m_gliding = false;
    QPointF m_glideFrom;
    QPointF m_glideTo;
    qreal m_glideTime = 0;      // seconds since the fling started
    qreal m_glideVelocity = 0;  // initial velocity of the value, per second
    FrameTicker *m_ticker = nullptr;
    int m_lastTickMs = 0;
    bool m_manualTicks = false;

    int m_doubleTapMs = 300;
    QTimer m_singleTap;
};
