#include "turbo_jpeg_reader.h"

#ifdef FOTARIUM_HAVE_TURBOJPEG

#include <QtGlobal>
#include <cstdlib>
#include <memory>
#include <turbojpeg.h>

namespace TurboJpegReader {

namespace {

// One decompressor per thread: the image threads decode one picture after another.
tjhandle threadHandle()
{
    struct Handle {
        tjhandle handle = tjInitDecompress();
        ~Handle()
        {
            if (handle)
                tjDestroy(handle);
        }
    };
    thread_local Handle own;
    return own.handle;
}

} // namespace

bool available()
{
    return true;
}

std::optional<Header> header(QByteArrayView bytes)
{
    // Qt's reader looks at any file; this one only at what starts like a JPEG.
    tjhandle handle = threadHandle();
    if (!handle || bytes.size() < 4 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8)
        return std::nullopt;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char *>(bytes.data()),
                            static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling, &colourSpace)
        != 0)
        return std::nullopt;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // CMYK and YCCK files need Qt's inversion of Adobe's stored values.
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK)
        return std::nullopt;
    return Header{QSize(width, height), colourSpace == TJCS_GRAY};
}

QImage decode(QByteArrayView bytes, const Header &header, int denominator, QSize keep)
{
    tjhandle handle = threadHandle();
    if (!handle || (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8))
        return {};
    const tjscalingfactor factor{1, denominator};
    const int width = TJSCALED(header.size.width(), factor);
    const int height = TJSCALED(header.size.height(), factor);
    if (keep.width() <= 0 || keep.height() <= 0 || keep.width() > width || keep.height() > height)
        return {};

    // Grey files stay one byte a pixel, as Qt decodes them.
    const bool grey = header.grey;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const int colourFormat = TJPF_BGRX;
#else
    const int colourFormat = TJPF_XRGB;
#endif
    const int pixelFormat = grey ? TJPF_GRAY : colourFormat;
    const QImage::Format imageFormat = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    // Rows aligned as QImage aligns its own (32 bits).
    const qsizetype pitch = (qsizetype(width) * tjPixelSize[pixelFormat] + 3) & ~qsizetype(3);
    auto *pixels = static_cast<uchar *>(std::malloc(size_t(pitch) * size_t(height)));
    if (!pixels)
        return {};
    // A warning (a scan cut short, stray bytes) still leaves a whole picture, as Qt's reader
    // shows it: a truncated file gives the rows that arrived and grey below them.
    if (tjDecompress2(handle, reinterpret_cast<const unsigned char *>(bytes.data()),
                      static_cast<unsigned long>(bytes.size()), pixels, width, int(pitch), height, pixelFormat, 0)
            != 0
        && tjGetErrorCode(handle) != TJERR_WARNING) {
        std::free(pixels);
        return {};
    }
    // The kept part is a view of the decoded rows: cutting the rounded-up edge costs no copy.
    return QImage(
        pixels, keep.width(), keep.height(), pitch, imageFormat, [](void *data) { std::free(data); }, pixels);
}

} // namespace TurboJpegReader

#else

namespace TurboJpegReader {

bool available()
{
    return false;
}

std::optional<Header> header(QByteArrayView)
{
    return std::nullopt;
}

QImage decode(QByteArrayView, const Header &, int, QSize)
{
    return {};
}

} // namespace TurboJpegReader

#endif
