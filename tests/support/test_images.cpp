/*
 * Fills a picture with seeded random pixels and encodes it in memory; JPEG and PNG share this
 * path, so equal size and seed start from equal pixels.
 */
#include "test_images.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

namespace {

QByteArray encode(QSize size, int seed, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // The low 24 random bits become the colour; the top byte stays 0xff.
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

} // namespace

QByteArray TestImages::jpeg(QSize size, int seed)
{
    return encode(size, seed, "JPEG");
}

QByteArray TestImages::png(QSize size, int seed)
{
    return encode(size, seed, "PNG");
}
