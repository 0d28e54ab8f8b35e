/*
 * Decodes a rectangle of a JPEG at reduced scale into a QImage, or yields a null image. decode()
 * follows libjpeg's fixed order: error handler, header, output format and scale, start, crop,
 * skip, read, destroy. A libjpeg error at any of these steps jumps back to one cleanup point. The
 * pixel buffer is allocated here and either freed or handed to the returned image. Without
 * libjpeg, stubs with the same signatures take over.
 */
#include "jpeg_region_reader.h"

#ifdef FOTARIUM_HAVE_LIBJPEG

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace JpegRegionReader {

namespace {

struct ErrorManager {
    // Must stay the first member: onError() casts libjpeg's pointer to it back to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info)
{
    // libjpeg requires that this handler does not return; the jump lands in decode() with the
    // value 1.
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Warnings (a scan cut short) leave a usable picture; nothing is printed.
void onMessage(j_common_ptr, int) {}

} // namespace

bool available()
{
    return true;
}

QImage decode(QByteArrayView bytes, QRect clip, int denominator)
{
    if (clip.isEmpty() || (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8))
        return {};
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    // Everything the error path frees is set before the jump can come back here.
    uchar *volatile pixels = nullptr;
    // `pixels` is volatile because it changes after setjmp(), and a plain local could hold an
    // indeterminate value after the jump. While it is still null, free() does nothing.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
#else
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_XRGB;
#endif
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_start_decompress(&info);

    // The part at the decoder's scale, within the scaled picture.
    const QRect scaled = QRect(clip.x() / denominator, clip.y() / denominator,
                               (clip.width() + denominator - 1) / denominator, (clip.height() + denominator - 1) / denominator)
                         & QRect(0, 0, int(info.output_width), int(info.output_height));
    // Positions were rounded down and sizes up: a clip at (101, 50) of 300 x 201 at 1/4 becomes
    // (25, 12) of 75 x 51. Nothing remains when the clip lies outside the picture.
    if (scaled.isEmpty()) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    // The decoder widens the columns to whole blocks.
    JDIMENSION left = JDIMENSION(scaled.x());
    JDIMENSION width = JDIMENSION(scaled.width());
    // Allowed only after the start and before the first row is read. It may move `left` back, and
    // it sets output_width to the widened width, which the pitch below relies on.
    jpeg_crop_scanline(&info, &left, &width);
    if (scaled.y() > 0)
        jpeg_skip_scanlines(&info, JDIMENSION(scaled.y()));

    const int bytesPerPixel = grey ? 1 : 4;
    // Rows are padded to a multiple of 4 bytes: 77 grey pixels take 80.
    const qsizetype pitch = (qsizetype(info.output_width) * bytesPerPixel + 3) & ~qsizetype(3);
    pixels = static_cast<uchar *>(std::malloc(size_t(pitch) * size_t(scaled.height())));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    for (int row = 0; row < scaled.height() && info.output_scanline < info.output_height; ++row) {
        JSAMPROW line = pixels + row * pitch;
        jpeg_read_scanlines(&info, &line, 1);
    }
    // Aborted rather than finished, because finishing with rows still unread is an error in
    // libjpeg.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);

    uchar *base = pixels;
    // The wanted column's place in the widened row: 1 when column 25 was asked for and decoding
    // began at 24.
    const int offset = scaled.x() - int(left);
    if (grey) {
        // One byte a pixel may start anywhere: copied into a picture of its own.
        const QImage view(base + offset, scaled.width(), scaled.height(), pitch, QImage::Format_Grayscale8);
        QImage own = view.copy();
        std::free(base);
        return own;
    }
    // The image uses the buffer without copying and frees it with its last copy. `base` is passed
    // separately because free() needs the pointer malloc() gave, not the shifted one.
    return QImage(
        base + offset * 4, scaled.width(), scaled.height(), pitch, QImage::Format_RGB32,
        [](void *data) { std::free(data); }, base);
}

} // namespace JpegRegionReader

#else

namespace JpegRegionReader {

bool available()
{
    return false;
}

QImage decode(QByteArrayView, QRect, int)
{
    return {};
}

} // namespace JpegRegionReader

#endif
