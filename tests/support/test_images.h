#pragma once
// Real encoded pictures for tests that pass images through the cache and the decoders.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

namespace TestImages {

// A JPEG of the given size filled with noise seeded by `seed` (so different seeds give
// different bytes and a larger size gives a larger file).
QByteArray jpeg(QSize size = QSize(64, 48), int seed = 1);
// The same picture as a PNG.
QByteArray png(QSize size = QSize(64, 48), int seed = 1);

// A picture whose four quarters have the colours of quarterColour (0 top left, 1 top right,
// 2 bottom left, 3 bottom right) when it is upright.
QColor quarterColour(int quarter);
QImage quarters(QSize upright);
// Which quarter of an upright picture of `size` holds `point`.
int quarterAt(QPointF point, QSizeF size);

// Where the pixel `upright` of an upright picture of `uprightSize` is stored in a file whose
// EXIF orientation is `orientation` (1 to 8): what a camera held that way writes.
QPoint storedPixel(QPoint upright, QSize uprightSize, int orientation);
// The stored pixels of a file with that orientation showing `upright`.
QImage stored(const QImage &upright, int orientation);

// `jpeg` with an EXIF APP1 segment right after its start marker, holding `orientation` in the
// byte order of an Intel ("II") or Motorola ("MM") camera.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation, bool littleEndian = false);
// A camera's JPEG: the quarters picture of `upright` size stored for `orientation` and tagged
// (Intel byte order for even orientations, Motorola for odd). Another format is written
// upright, without a tag.
QByteArray orientedJpeg(QSize upright, int orientation, const char *format = "JPEG", bool progressive = false);

// A baseline colour JPEG of any size (12000 x 9000 included) made without holding its pixels:
// each 8 x 8 block one flat colour, the quarters of quarterColour. About 3 bits a block.
QByteArray largeJpeg(QSize size);

} // namespace TestImages
