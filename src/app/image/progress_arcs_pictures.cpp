#include "progress_arcs_pictures.h"

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPen>
#include <QtMath>
#include <algorithm>

namespace ProgressArcsPictures {

namespace {

// About 150 pictures of the 72-pixel ring of a cover tile.
constexpr qsizetype kKeptBytes = 4 * 1024 * 1024;

// A look as the cache tells them apart: sizes in device pixels, fractions in hundredths.
struct Key {
    int width = 0;
    int height = 0;
    int ratio = 0;
    QRgb colour = 0;
    int stroke = 0;
    int step = -1; // -1: indeterminate

    bool operator==(const Key &other) const = default;
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.ratio, key.colour, key.stroke, key.step);
}

QSize devicePixels(const Look &look)
{
    return QSize(qCeil(look.size.width() * look.pixelRatio), qCeil(look.size.height() * look.pixelRatio));
}

Key keyOf(const Look &look)
{
    const QSize pixels = devicePixels(look);
    return Key{pixels.width(),
               pixels.height(),
               qRound(look.pixelRatio * 100),
               look.colour,
               qRound(look.strokeWidth * 100),
               look.indeterminate ? -1 : std::clamp(look.step, 0, kSteps)};
}

// The ring itself, in the item's logical coordinates.
void paintArcs(QPainter *painter, const Look &look)
{
    const qreal side = qMin(look.size.width(), look.size.height());
    const qreal radius = (side - look.strokeWidth) / 2;
    const QRectF circle(look.size.width() / 2 - radius, look.size.height() / 2 - radius, 2 * radius, 2 * radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    const QColor colour = QColor::fromRgba(look.colour);

    // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock: the
    // arcs start at twelve and run clockwise.
    constexpr int kTop = 90 * 16;
    int span = -270 * 16;
    if (!look.indeterminate) {
        QColor track = colour;
        track.setAlphaF(colour.alphaF() * 0.25f);
        painter->setPen(QPen(track, look.strokeWidth));
        painter->drawEllipse(circle);
        span = -qRound(360.0 * 16 * std::clamp(look.step, 0, kSteps) / kSteps);
    }
    if (span == 0)
        return;
    painter->setPen(QPen(colour, look.strokeWidth, Qt::SolidLine, Qt::RoundCap));
    painter->drawArc(circle, kTop, span);
}

QImage render(const Look &look)
{
    QImage image(devicePixels(look), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintArcs(&painter, look);
    return image;
}

struct Kept {
    QMutex mutex;
    QCache<Key, QImage> pictures{kKeptBytes};
};

Kept &kept()
{
    static Kept instance;
    return instance;
}

} // namespace

int stepOf(qreal value)
{
    return qRound(std::clamp(value, 0.0, 1.0) * kSteps);
}

QImage picture(const Look &look)
{
    const qreal side = qMin(look.size.width(), look.size.height());
    if (look.pixelRatio <= 0 || side - look.strokeWidth <= 0)
        return {};
    const Key key = keyOf(look);
    Kept &store = kept();
    {
        QMutexLocker lock(&store.mutex);
        if (const QImage *found = store.pictures.object(key))
            return *found;
    }
    // Painted outside the lock: two threads asking for the same new look both paint it once.
    QImage painted = render(look);
    QMutexLocker lock(&store.mutex);
    store.pictures.insert(key, new QImage(painted), std::max<qsizetype>(1, painted.sizeInBytes()));
    return painted;
}

void paint(QPainter *painter, const Look &look)
{
    const QImage ring = picture(look);
    if (!ring.isNull())
        painter->drawImage(QPointF(0, 0), ring);
}

} // namespace ProgressArcsPictures
