/*
 * Writes a tile's look as a text tag, reads such a tag back, and paints the look into a decoded
 * cover. tag and fromTag must agree on the form: six hex digits and two shares, separated by
 * commas. finish crops, converts, then paints the scrim and the corners; cropping comes first
 * because both shares are measured on the image that remains.
 */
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

} // namespace

QString CoverLook::tag() const
{
    // The mask drops the alpha byte, which would make the colour eight digits long and fail
    // fromTag. White with shares 0.25 and 0.05 gives "ffffff,0.2500,0.0500". These numbers ignore
    // the locale, so no decimal comma can split a part.
    return QStringLiteral("%1,%2,%3")
        .arg(page & 0xFFFFFF, 6, 16, QLatin1Char('0'))
        .arg(scrimShare, 0, 'f', 4)
        .arg(cornerShare, 0, 'f', 4);
}

std::optional<CoverLook> CoverLook::fromTag(QStringView tag)
{
    const QList<QStringView> parts = tag.split(QLatin1Char(','));
    if (parts.size() != 3 || parts[0].size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = parts[0].toUInt(&ok, 16);
    const auto scrim = shareOf(parts[1], 1.0);
    const auto corner = shareOf(parts[2], 0.5);
    if (!ok || !scrim || !corner)
        return std::nullopt;
    // Six digits leave the alpha at 0; qRgb sets it back to opaque.
    return CoverLook{qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)), *scrim, *corner};
}

QImage CoverLook::finish(QImage decoded, QSize box) const
{
    if (decoded.isNull())
        return decoded;
    // A 300x450 cover in a 300x400 box loses 25 rows at the top and 25 at the bottom. A cover
    // smaller than the box in either direction, or an empty box, leaves the picture uncut.
    if (box.width() > 0 && box.height() > 0 && decoded.width() >= box.width() && decoded.height() >= box.height()
        && decoded.size() != box) {
        decoded = decoded.copy(QRect(QPoint((decoded.width() - box.width()) / 2, (decoded.height() - box.height()) / 2), box));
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
        // Angles run counter-clockwise from three o'clock. For the top left corner, arcTo first
        // draws a line from the tip to the circle's top, then the arc goes from 90 to 180 degrees,
        // and closing returns to the tip. A width of 300 with share 0.05 gives r = 15 and a circle
        // box of 30.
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
    return image;
}
