#pragma once
// A part of a JPEG decoded by libjpeg's scanline API: the rows above the part are skipped, the
// columns outside it are never turned into pixels, and the decoder reduces by a DCT scale on
// the way, so a window's worth of a 12000 x 9000 photograph costs about a window's worth of
// memory. Qt's reader decodes such a part at full size, the whole width of every row down to it.

#include <QByteArrayView>
#include <QImage>
#include <QRect>

namespace JpegRegionReader {

// Whether libjpeg was built in; without it every call finds nothing.
bool available();

// `clip` of the stored picture (in its own pixels) decoded at 1/denominator (1, 2, 4 or 8):
// about clip's size divided by the denominator. A null image on an error, and for a CMYK file
// (left to Qt's reader); a file cut short gives what arrived.
QImage decode(QByteArrayView bytes, QRect clip, int denominator);

} // namespace JpegRegionReader
