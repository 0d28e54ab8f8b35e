#include "progress_arcs_item.h"

#include "progress_arcs_pictures.h"

#include <QAbstractAnimation>
#include <QPainter>
#include <QSet>
#include <cmath>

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
    // Only a new step of the arc shows: the others are not painted again.
    const bool shownAnew = ProgressArcsPictures::stepOf(value) != ProgressArcsPictures::stepOf(m_value);
    m_value = value;
    emit valueChanged();
    if (!m_indeterminate && shownAnew)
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
    // The device pixels per logical pixel, as the painter maps them (the buffer's pixel ratio,
    // or a scale set on the painter), so the kept picture is drawn one to one.
    const QTransform toDevice = painter->deviceTransform();
    const qreal ratio = std::hypot(toDevice.m11(), toDevice.m12());
    ProgressArcsPictures::paint(painter, {size(), ratio > 0 ? ratio : 1.0, m_color.rgba(), m_strokeWidth,
                                          m_indeterminate, ProgressArcsPictures::stepOf(m_value)});
}
