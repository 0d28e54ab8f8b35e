#include "cover_look.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// TitleScrim's stops: where along the scrim (top to bottom), how much of the page colour.
constexpr struct {
    // Alpha runs evenly between stops: on a scrim 100 pixels tall it is 0 at the top, 0.82 at
    // pixel 35 and 0.9 at the bottom.
    double at;
    double alpha;
} scrimStops[] = {{0, 0}, {0.35, 0.82}, {1, 0.9}};

// The banner's shade under its white title: black, clear at its top, then as Qt.rgba gives it.
constexpr struct {
    double at;
    float alpha;
} shadeStops[] = {{0, 0.0f}, {0.5, 0.45f}, {1, 0.65f}};

// The shade as the software scene graph draws the banner's gradient Rectangle: its rectangle
// widened to whole pixels, the gradient along it, no smoothing, from `top` down.
void paintShade(QPainter &painter, QSizeF size, double top)
{
    const QRect rect = QRectF(QPointF(0, 0), size).toAlignedRect();
    QLinearGradient shade(QPoint(0, 0), QPoint(0, rect.height()));
    for (const auto &stop : shadeStops)
        shade.setColorAt(stop.at, stop.alpha > 0 ? QColor::fromRgbF(0, 0, 0, stop.alpha) : QColor(Qt::transparent));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(0, top);
    painter.fillRect(rect, shade);
    painter.restore();
}

// The corners as CornerMask draws them in the software scene graph: a rectangle `band` wider
// than the picture on each side with a border of `band` in the page colour and corners of
// radius + band, painted from one piece (the page colour outside a circle, cut whole-pixel)
// at each corner. Its straight border lies outside the picture.
void paintMaskCorners(QPainter &painter, QSize size, double radius, QRgb page)
{
    const double band = std::max(2.0, radius);
    const QRect rect = QRectF(0, 0, size.width() + 2 * band, size.height() + 2 * band).toAlignedRect();
    const int r = int(std::floor(std::min(std::min(rect.width(), rect.height()) * 0.5, radius + band)));
    if (r <= 0)
        return;
    QImage piece(2 * r, 2 * r, QImage::Format_ARGB32_Premultiplied);
    piece.fill(Qt::transparent);
    {
        QPainter cut(&piece);
        cut.setRenderHint(QPainter::Antialiasing);
        cut.setCompositionMode(QPainter::CompositionMode_Source);
        cut.setPen(Qt::NoPen);
        cut.setBrush(QColor::fromRgb(page));
        cut.drawRoundedRect(QRectF(0, 0, 2 * r, 2 * r), r, r);
        if (r > band) {
            cut.setBrush(QColor(Qt::transparent));
            cut.drawRoundedRect(QRectF(0, 0, 2 * r, 2 * r).marginsRemoved(QMarginsF(band, band, band, band)), r, r);
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(-band, -band);
    const int w = rect.width();
    const int h = rect.height();
    painter.drawImage(QRectF(0, 0, r, r), piece, QRectF(0, 0, r, r));
    painter.drawImage(QRectF(w - r, 0, r, r), piece, QRectF(r, 0, r, r));
    painter.drawImage(QRectF(0, h - r, r, r), piece, QRectF(0, r, r, r));
    painter.drawImage(QRectF(w - r, h - r, r, r), piece, QRectF(r, r, r, r));
    painter.restore();
}

std::optional<double> shareOf(QStringView text, double most)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, 0.0, most);
}

// A picture QPainter draws on directly, in the format the scene graph takes as it is.
QImage paintable(QImage image)
{
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// A picture smaller than the box (a file smaller than a large banner card: the reader does
// not enlarge) enlarged, smoothly, to cover it and cut about its centre, as a cropping Image
// would show it; the look is then painted on what the box shows, not on a part cut away.
QImage coveringBox(const QImage &decoded, QSize box)
{
    const double scale = std::max(double(box.width()) / decoded.width(), double(box.height()) / decoded.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF source(QPointF((decoded.width() - shown.width()) / 2, (decoded.height() - shown.height()) / 2), shown);
    QImage covered(box, decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    covered.fill(Qt::transparent);
    QPainter painter(&covered);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(box)), decoded, source);
    return covered;
}

} // namespace

QString CoverLook::tag() const
{
    const QString tag = QStringLiteral("%1,%2,%3")
                            .arg(page & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                            .arg(scrimShare, 0, 'f', 4)
                            .arg(cornerShare, 0, 'f', 4);
    return shadeShare > 0 ? tag + QStringLiteral(",%1").arg(shadeShare, 0, 'f', 4) : tag;
}

std::optional<CoverLook> CoverLook::fromTag(QStringView tag)
{
    const QList<QStringView> parts = tag.split(QLatin1Char(','));
    if ((parts.size() != 3 && parts.size() != 4) || parts[0].size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = parts[0].toUInt(&ok, 16);
    const auto scrim = shareOf(parts[1], 1.0);
    const auto corner = shareOf(parts[2], 0.5);
    const auto shade = parts.size() == 4 ? shareOf(parts[3], 1.0) : std::optional<double>(0.0);
    if (!ok || !scrim || !corner || !shade)
        return std::nullopt;
    return CoverLook{qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)), *scrim, *corner, *shade};
}

QImage CoverLook::finish(QImage decoded, QSize box) const
{
    if (decoded.isNull())
        return decoded;
    if (box.width() > 0 && box.height() > 0 && decoded.width() >= box.width() && decoded.height() >= box.height()
        && decoded.size() != box) {
        decoded = decoded.copy(QRect(QPoint((decoded.width() - box.width()) / 2, (decoded.height() - box.height()) / 2), box));
    } else if (box.width() > 0 && box.height() > 0 && decoded.size() != box) {
        decoded = coveringBox(decoded, box);
    }
    QImage image = paintable(std::move(decoded));
    const QRectF whole(QPointF(0, 0), QSizeF(image.size()));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    if (scrimShare > 0) {
        const double height = scrimShare * whole.height();
        const QRectF scrim(0, whole.height() - height, whole.width(), height);
        QLinearGradient wash(scrim.topLeft(), scrim.bottomLeft());
        for (const auto &stop : scrimStops) {
            QColor colour = QColor::fromRgb(page);
            colour.setAlphaF(float(stop.alpha));
            wash.setColorAt(stop.at, colour);
        }
        painter.fillRect(scrim, wash);
    }

    if (cornerShare > 0) {
        // The page colour outside a rounded rectangle as large as the tile: in each corner, the
        // square of the radius less its quarter circle (only the corners are rasterised).
        const double r = cornerShare * whole.width();
        QPainterPath corners;
        const auto addCorner = [&](QPointF tip, QPointF circleTopLeft, double startAngle) {
            corners.moveTo(tip);
            corners.arcTo(QRectF(circleTopLeft, QSizeF(2 * r, 2 * r)), startAngle, 90);
            corners.closeSubpath();
        };
        const double right = whole.width() - 2 * r;
        const double bottom = whole.height() - 2 * r;
        addCorner(whole.topLeft(), QPointF(0, 0), 90);
        addCorner(whole.topRight(), QPointF(right, 0), 0);
        addCorner(whole.bottomRight(), QPointF(right, bottom), 270);
        addCorner(whole.bottomLeft(), QPointF(0, bottom), 180);
        painter.fillPath(corners, QColor::fromRgb(page));
    }

    if (shadeShare > 0) {
        // In the order the banner's items draw them: the shade over the rounded cover, then
        // the corner mask over both.
        const double height = shadeShare * whole.height();
        paintShade(painter, QSizeF(whole.width(), height), whole.height() - height);
        // The tag's four decimals leave the radius a few hundredths of a pixel off the card's
        // (a whole number of pixels), and the mask's rectangle is widened to whole pixels: held
        // to quarter pixels, the corner pieces land where the mask puts them.
        if (cornerShare > 0)
            paintMaskCorners(painter, image.size(), std::round(cornerShare * whole.width() * 4) / 4, page);
    }
    return image;
}
