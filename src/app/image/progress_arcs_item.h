#pragma once
// The drawing of a circular progress indicator: a faint full circle with an arc over it showing
// `value` (0..1) from the top, clockwise; or, while the amount is not known, a three-quarter
// arc alone, which the QML around it turns.
//
// One painted item instead of a Shape of two paths: grids make one ring for every cover on its
// way, and a Shape cost several objects and bindings to make and a path rasterised in every
// frame of the software renderer. This one draws a kept picture of what it shows
// (ProgressArcsPictures) once per change of it, turned for free by the shared spin.

#include <QColor>
#include <QQuickPaintedItem>
#include <qqmlintegration.h>

class ProgressArcsItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ProgressArcs)
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool indeterminate READ indeterminate WRITE setIndeterminate NOTIFY indeterminateChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ProgressArcsItem(QQuickItem *parent = nullptr);
    ~ProgressArcsItem() override;

    qreal value() const { return m_value; }
    void setValue(qreal value);
    bool indeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

signals:
    void valueChanged();
    void indeterminateChanged();
    void strokeWidthChanged();
    void colorChanged();

private:
    // Joins or leaves the shared turning as the ring starts or stops spinning.
    void updateSpinning();

    qreal m_value = 0;
    bool m_indeterminate = true;
    qreal m_strokeWidth = 4;
    QColor m_color = Qt::black;
};
