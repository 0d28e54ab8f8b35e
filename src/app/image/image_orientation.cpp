/*
 * Finds how a JPEG's stored pixels must be turned and does the turning. jpegOrientation() walks
 * the segments to the EXIF block and reads a value from 1 to 8, transformation() maps it to Qt's
 * flags, and upright() and apply() use those flags on a size or a picture. Whatever is absent or
 * malformed ends as 1, which maps to no change. The functions share no state.
 */
#include "image_orientation.h"

#include <QTransform>
#include <cstring>

namespace ImageOrientation {

namespace {

quint16 read16(const uchar *p, bool littleEndian)
{
    return littleEndian ? quint16(p[0] | p[1] << 8) : quint16(p[0] << 8 | p[1]);
}

quint32 read32(const uchar *p, bool littleEndian)
{
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return littleEndian ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                        : quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// The orientation in an "Exif\0\0" segment's TIFF structure (its first directory); 1 when
// none is there. Every offset is checked against the segment's end.
int exifOrientation(const uchar *tiff, qsizetype size)
{
    if (size < 8)
        return 1;
    bool littleEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        littleEndian = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        littleEndian = false;
    else
        return 1;
    if (read16(tiff + 2, littleEndian) != 42)
        return 1;
    // The offset counts from the start of the TIFF header, whose 8 bytes it may not point into. It
    // is widened before the addition so that a huge value cannot wrap around and pass the check.
    const quint32 directory = read32(tiff + 4, littleEndian);
    if (directory < 8 || qsizetype(directory) + 2 > size)
        return 1;
    const quint16 entries = read16(tiff + directory, littleEndian);
    const uchar *entry = tiff + directory + 2;
    for (quint16 i = 0; i < entries; ++i, entry += 12) {
        // The entry count comes from the file, so each 12-byte entry is checked before it is read.
        // With size 26 and the directory at 8, the entry at 10 ends at 22 and fits; a second would
        // end at 34 and stops the search.
        if (entry + 12 > tiff + size)
            return 1;
        if (read16(entry, littleEndian) != 0x0112)
            continue;
        // SHORT (3), one value, kept in the first two bytes of the value field.
        if (read16(entry + 2, littleEndian) != 3 || read32(entry + 4, littleEndian) != 1)
            return 1;
        const int value = read16(entry + 8, littleEndian);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

} // namespace

int jpegOrientation(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 1;
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return 1;
        const uchar marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            // Moves one byte only, because the next 0xFF may be the one that starts the marker.
            ++at;
            continue;
        }
        // The picture data (start of scan) or its end: no more metadata ahead.
        if (marker == 0xDA || marker == 0xD9)
            return 1;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
            at += 2;
            continue;
        }
        // Segment lengths are big-endian whatever byte order the TIFF part uses, and count their
        // own two bytes but not the marker. A length of 34 means 32 bytes of content and the next
        // marker at `at` + 36; below 2 the content size would be negative.
        const qsizetype length = qsizetype(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            return 1;
        const uchar *segment = data + at + 4;
        const qsizetype segmentSize = length - 2;
        // APP1 also carries other data such as XMP, so the identifier decides; a segment without
        // it is skipped like any other.
        if (marker == 0xE1 && segmentSize >= 6 && std::memcmp(segment, "Exif\0\0", 6) == 0)
            return exifOrientation(segment + 6, segmentSize - 6);
        at += 2 + length;
    }
    return 1;
}

QImageIOHandler::Transformations transformation(int orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

bool swapsSides(QImageIOHandler::Transformations transformation)
{
    // Qt builds its values from bits, and the 270 degree turn contains the Rotate90 bit, so this
    // one test covers orientations 5 to 8.
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

QSize upright(QSize stored, QImageIOHandler::Transformations transformation)
{
    return swapsSides(transformation) ? stored.transposed() : stored;
}

QImage apply(QImage image, QImageIOHandler::Transformations transformation)
{
    if (image.isNull() || transformation == QImageIOHandler::TransformationNone)
        return image;
    // This value has the mirror, flip and quarter-turn bits all set. The steps below would give
    // the same picture, but in two passes.
    if (transformation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    // Both together make a half turn, which is how Rotate180 is handled without a branch of its
    // own.
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (swapsSides(transformation))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace ImageOrientation
