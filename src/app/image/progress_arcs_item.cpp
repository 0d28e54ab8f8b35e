#include "progress_arcs_item.h"

#include <QAbstractAnimation>
#include <QPainter>
#include <QPen>
#include <QSet>

namespace {

// Turns every spinning ring, a full turn a second. It runs on Qt's animation timer, which the
// scene's render loop drives frame by frame, only while some ring spins.
class SharedSpin : public QAbstractAnimation
{
public:
    static SharedSpin &instance()
    {
        static SharedSpin spin;
        return spin;
    }
    int duration() const override { return -1; }
    void add(QQuickItem *item)
    {
        m_items.insert(item);
        item->setRotation(m_angle);
        if (state() != Running)
            start();
    }
    // `reset`: turn it back upright (not for an item being destroyed).
    void remove(QQuickItem *item, bool reset = true)
    {
        if (!m_items.remove(item))
            return;
        if (reset)
            item->setRotation(0);
        if (m_items.isEmpty())
            stop();
    }

protected:
    void updateCurrentTime(int msecs) override
    {
        m_angle = (msecs % 1000) * 0.36;
        for (QQuickItem *item : std::as_const(m_items))
            item->setRotation(m_angle);
    }

private:
    QSet<QQuickItem *> m_items;
    qreal m_angle = 0;
};

} // namespace

ProgressArcsItem::ProgressArcsItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

ProgressArcsItem::~ProgressArcsItem()
{
    SharedSpin::instance().remove(this, false);
}

void ProgressArcsItem::updateSpinning()
{
    // A determinate arc starts at the top: leaving resets the turn.
    if (m_indeterminate && isVisible() && window())
        SharedSpin::instance().add(this);
    else
        SharedSpin::instance().remove(this);
}

void ProgressArcsItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateSpinning();
}

void ProgressArcsItem::setValue(qreal value)
{
    value = qBound(0.0, value, 1.0);
    if (qFuzzyCompare(m_value, value))
        return;
    m_value = value;
    emit valueChanged();
    if (!m_indeterminate)
        update();
}

void ProgressArcsItem::setIndeterminate(bool indeterminate)
{
    if (m_indeterminate == indeterminate)
        return;
    m_indeterminate = indeterminate;
    emit indeterminateChanged();
    updateSpinning();
    update();
}

void ProgressArcsItem::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(m_strokeWidth, width))
        return;
    m_strokeWidth = width;
    emit strokeWidthChanged();
    update();
}

void ProgressArcsItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void ProgressArcsItem::paint(QPainter *painter)
{
    const qreal side = qMin(width(), height());
    const qreal radius = (side - m_strokeWidth) / 2;
    if (radius <= 0)
        return;
    const QRectF circle(width() / 2 - radius, height() / 2 - radius, 2 * radius, 2 * radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);

    // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock: the
    // arcs start at twelve and run clockwise.
    constexpr int kTop = 90 * 16;
    int span = -270 * 16;
    if (!m_indeterminate) {
        QColor track = m_color;
        track.setAlphaF(m_color.alphaF() * 0.25f);
        painter->setPen(QPen(track, m_strokeWidth));
        painter->drawEllipse(circle);
        span = -qRound(360 * 16 * m_value);
    }
    if (span == 0)
        return;
    painter->setPen(QPen(m_color, m_strokeWidth, Qt::SolidLine, Qt::RoundCap));
    painter->drawArc(circle, kTop, span);
}
