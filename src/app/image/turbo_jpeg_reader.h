#pragma once
// JPEG pictures decoded by libjpeg-turbo's own API straight into a QImage: the same decoder
// Qt's JPEG plugin drives, without the plugin's look-up, its line-by-line reading and its
// conversions. CMYK and YCCK files are left to Qt's reader (which inverts Adobe's stored
// values); a file libjpeg only warns about (a truncated scan) decodes as Qt's reader decodes
// it, the rows that arrived and grey below; an error gives nothing, as with Qt.

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <optional>

namespace TurboJpegReader {

// Whether the library was built in; without it every call finds nothing.
bool available();

// What the file's header says, when `bytes` hold a JPEG this reader decodes.
struct Header {
    QSize size;
    bool grey = false;
};
std::optional<Header> header(QByteArrayView bytes);

// Decodes `bytes` (whose `header` was read) at 1/denominator (1, 2, 4 or 8) and keeps the
// top-left `keep` of it (no larger than the scaled picture, whose sides are rounded up). A
// null image on an error (a warning is not one).
QImage decode(QByteArrayView bytes, const Header &header, int denominator, QSize keep);

} // namespace TurboJpegReader
