#include "scaled_image_reader.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace ScaledImageReader {

namespace {

// The share of the file's size at which the picture is shown in `box`; 1 when the box
// constrains nothing.
double shownScale(QSize full, QSize box, Fill fill)
{
    const bool byWidth = box.width() > 0;
    const bool byHeight = box.height() > 0;
    const double sx = byWidth ? double(box.width()) / full.width() : 0;
    const double sy = byHeight ? double(box.height()) / full.height() : 0;
    if (byWidth && byHeight)
        return fill == Fill::Fit ? std::min(sx, sy) : std::max(sx, sy);
    if (byWidth)
        return sx;
    if (byHeight)
        return sy;
    return 1.0;
}

} // namespace

Plan plan(QSize full, QSize box, Fill fill, bool dctScaled)
{
    if (full.isEmpty())
        return {};
    const double scale = shownScale(full, box, fill);
    if (scale >= 1.0)
        return {}; // never enlarged while decoding
    // The shown size in whole pixels; what is decoded must not fall short of it.
    const QSize shown(std::max(1, int(std::lround(full.width() * scale))),
                      std::max(1, int(std::lround(full.height() * scale))));
    if (!dctScaled)
        return {QRect(), shown};

    int denominator = 1;
    for (int d : {8, 4, 2}) {
        if (full.width() / d >= shown.width() && full.height() / d >= shown.height()) {
            denominator = d;
            break;
        }
    }
    if (denominator == 1)
        return {};
    const QSize whole(full.width() - full.width() % denominator, full.height() - full.height() % denominator);
    return {whole == full ? QRect() : QRect(QPoint(0, 0), whole), whole / denominator};
}

QImage read(const QString &path, QSize box, Fill fill, QSize *fullSize)
{
    QImageReader reader(path);
    const QSize full = reader.size();
    if (fullSize)
        *fullSize = full;
    const Plan decode = plan(full, box, fill, reader.format() == "jpeg");
    if (!decode.clip.isNull())
        reader.setClipRect(decode.clip);
    if (decode.size.isValid())
        reader.setScaledSize(decode.size);
    return reader.read();
}

} // namespace ScaledImageReader
