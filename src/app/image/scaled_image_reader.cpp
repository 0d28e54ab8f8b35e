#include "scaled_image_reader.h"

#include "image_orientation.h"
#include "jpeg_region_reader.h"
#include "turbo_jpeg_reader.h"

#include <QFile>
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

int roundedUpShare(int side, int denominator)
{
    return (side + denominator - 1) / denominator;
}

// A JPEG file by the fast decoder, as `decode` plans it; null when that decoder does not take
// the file.
QImage readJpeg(QByteArrayView bytes, const TurboJpegReader::Header &header, QSize box, Fill fill)
{
    const QSize full = header.size;
    const Plan decode = plan(full, box, fill, true);
    const QSize target = decode.size.isValid() ? decode.size : full;
    // The decoder's picture has its sides rounded up; a planned clip keeps only the region
    // whose sides divide by the scale.
    const QSize scaled(roundedUpShare(full.width(), decode.scale), roundedUpShare(full.height(), decode.scale));
    // The limit Qt's reader keeps to (a header claiming a huge picture, a box that constrains
    // nothing): refused, as Qt refuses it.
    if (qint64(scaled.width()) * scaled.height() * 4 > qint64(QImageReader::allocationLimit()) * 1024 * 1024
        && QImageReader::allocationLimit() > 0)
        return {};
    QImage image = TurboJpegReader::decode(bytes, header, decode.scale, decode.clip.isNull() ? scaled : target);
    if (!image.isNull() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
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
    if (fill == Fill::Cover)
        return {QRect(), shown, denominator};
    // A photograph far larger than its view (12000 x 9000 in a phone-sized page) is still
    // several times the view at the coarsest scale: that is smoothed down to the shown size,
    // so what stays in memory is what is shown.
    if (denominator == 8 && qint64(full.width() / 8) * (full.height() / 8) > 2 * qint64(shown.width()) * shown.height())
        return {QRect(), shown, denominator};
    if (denominator == 1)
        return {};
    const QSize whole(full.width() - full.width() % denominator, full.height() - full.height() % denominator);
    return {whole == full ? QRect() : QRect(QPoint(0, 0), whole), whole / denominator, denominator};
}

// Files up to this size are read into memory rather than mapped.
constexpr qint64 kReadWholeBytes = 1024 * 1024;

QImage read(const QString &path, QSize box, Fill fill, QSize *fullSize)
{
    // The box is upright; the decoder works on the stored picture, whose sides a camera held
    // on its side swaps. The decoded picture is turned upright at the end, already scaled.
    const auto storedBox = [box](QImageIOHandler::Transformations turn) {
        return ImageOrientation::swapsSides(turn) ? box.transposed() : box;
    };
    if (TurboJpegReader::available()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            // A page-sized file is read: one copy costs less than mapping it and tearing the
            // mapping down (about 1.5 % of a 1050 x 1400 page's decode). A large one is mapped,
            // so that its bytes are not held twice.
            QByteArray read;
            const uchar *mapped = nullptr;
            if (file.size() <= kReadWholeBytes) {
                read = file.readAll();
                if (read.size() == file.size())
                    mapped = reinterpret_cast<const uchar *>(read.constData());
            } else {
                mapped = file.map(0, file.size());
            }
            if (mapped) {
                const QByteArrayView bytes(mapped, file.size());
                if (const auto header = TurboJpegReader::header(bytes)) {
                    const auto turn = ImageOrientation::transformation(ImageOrientation::jpegOrientation(bytes));
                    QImage image = readJpeg(bytes, *header, storedBox(turn), fill);
                    if (!image.isNull()) {
                        if (fullSize)
                            *fullSize = ImageOrientation::upright(header->size, turn);
                        return ImageOrientation::apply(std::move(image), turn);
                    }
                }
            }
        }
    }

    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const auto turn = reader.transformation();
    if (fullSize)
        *fullSize = stored.isValid() ? ImageOrientation::upright(stored, turn) : stored;
    // Qt's reader clips and scales the stored picture, then turns it.
    const Plan decode = plan(stored, storedBox(turn), fill, reader.format() == "jpeg");
    if (!decode.clip.isNull())
        reader.setClipRect(decode.clip);
    if (decode.size.isValid())
        reader.setScaledSize(decode.size);
    return reader.read();
}

QRectF storedShare(QRectF share, QImageIOHandler::Transformations transformation)
{
    // Qt's readers mirror or flip the stored picture, then turn it a quarter clockwise: undo
    // the quarter turn, then the mirroring (which is its own inverse).
    QRectF part = share;
    if (ImageOrientation::swapsSides(transformation))
        part = QRectF(share.y(), 1 - share.x() - share.width(), share.height(), share.width());
    if (transformation.testFlag(QImageIOHandler::TransformationMirror))
        part.moveLeft(1 - part.x() - part.width());
    if (transformation.testFlag(QImageIOHandler::TransformationFlip))
        part.moveTop(1 - part.y() - part.height());
    return part;
}

namespace {

// The part of the stored picture a share covers, in its pixels.
QRect storedClip(QRectF share, QSize stored, QImageIOHandler::Transformations turn)
{
    const QRectF part = storedShare(share, turn);
    return QRectF(part.x() * stored.width(), part.y() * stored.height(), part.width() * stored.width(),
                  part.height() * stored.height())
               .toAlignedRect()
           & QRect(QPoint(0, 0), stored);
}

// The size a part of `clip` is decoded at for a box: fitted, never enlarged.
QSize regionTarget(QSize clip, QSize box)
{
    const bool fits = clip.width() <= box.width() && clip.height() <= box.height();
    return fits ? clip : clip.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The part by libjpeg, at the coarsest DCT scale that still covers the target; null when that
// decoder does not take the file.
QImage readJpegRegion(const QString &path, QRectF share, QSize box)
{
    if (!JpegRegionReader::available() || !TurboJpegReader::available())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return {};
    const QByteArrayView bytes(mapped, file.size());
    const auto header = TurboJpegReader::header(bytes);
    if (!header)
        return {};
    const auto turn = ImageOrientation::transformation(ImageOrientation::jpegOrientation(bytes));
    const QRect clip = storedClip(share, header->size, turn);
    if (clip.isEmpty())
        return {};
    const QSize target = regionTarget(clip.size(), ImageOrientation::swapsSides(turn) ? box.transposed() : box);
    int denominator = 1;
    for (int d : {8, 4, 2}) {
        if (clip.width() / d >= target.width() && clip.height() / d >= target.height()) {
            denominator = d;
            break;
        }
    }
    QImage image = JpegRegionReader::decode(bytes, clip, denominator);
    if (image.isNull())
        return {};
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ImageOrientation::apply(std::move(image), turn);
}

} // namespace

QImage readRegion(const QString &path, QRectF share, QSize box)
{
    share &= QRectF(0, 0, 1, 1);
    if (share.isEmpty() || box.isEmpty())
        return {};
    QImage jpeg = readJpegRegion(path, share, box);
    if (!jpeg.isNull())
        return jpeg;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isEmpty())
        return {};
    const auto turn = reader.transformation();
    const QRect clip = storedClip(share, stored, turn);
    if (clip.isEmpty())
        return {};
    reader.setClipRect(clip);
    const QSize target = regionTarget(clip.size(), ImageOrientation::swapsSides(turn) ? box.transposed() : box);
    if (target != clip.size())
        reader.setScaledSize(target);
    return reader.read();
}

} // namespace ScaledImageReader
