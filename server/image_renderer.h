#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>

// Draws the demo images. The picture depends only on the album, the page and the size
// class, so every render of the same image gives the same pixels.
namespace ImageRenderer {

enum class SizeClass { Cover, Full, Thumbnail };

struct Picture {
    SizeClass sizeClass = SizeClass::Full;
    int type = 0;
    std::int64_t imageId = 0;
    int page = 0;        // 0: the album's cover picture
    int pageCount = 0;
    QString title;
};

// Covers are 360 x 540. Full-size pages vary per page among 1000 x 1500, 1050 x 1400,
// 1400 x 1050 and 1200 x 1200 (the cover picture is always 1000 x 1500); thumbnails
// are the full size divided by 5.
QSize imageSize(const Picture &picture);

QByteArray renderJpeg(const Picture &picture);

} // namespace ImageRenderer
