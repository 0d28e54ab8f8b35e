#pragma once
// The orientation a camera records in a photograph's EXIF data (tag 0x0112, values 1 to 8),
// and the turn or mirror that shows the stored pixels upright, as every viewer shows them.
// Values 5 to 8 lie on their side: their upright picture has width and height swapped.

#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

namespace ImageOrientation {

// The EXIF orientation in a JPEG's APP1 segment (looked for among the segments before the
// picture data); 1 when there is none or it is not a valid value.
int jpegOrientation(QByteArrayView bytes);

// The transformation of Qt's image readers for an EXIF orientation (none for 1 and anything
// outside 1 to 8).
QImageIOHandler::Transformations transformation(int orientation);

// Whether the transformation turns the picture by a quarter (width and height swap).
bool swapsSides(QImageIOHandler::Transformations transformation);
// `stored` as the upright picture has it.
QSize upright(QSize stored, QImageIOHandler::Transformations transformation);

// The stored picture made upright: mirrored first, then turned a quarter clockwise, as Qt's
// readers do with automatic transformation.
QImage apply(QImage image, QImageIOHandler::Transformations transformation);

} // namespace ImageOrientation
