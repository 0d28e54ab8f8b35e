#include "image_file_check.h"

#include "turbo_jpeg_reader.h"

#include <QFile>
#include <QImageReader>

namespace {

// JPEG files end with FF D9; some encoders pad a few bytes after it.
bool jpegReachesItsEnd(QFile &file)
{
    constexpr qint64 tail = 4096;
    const qint64 size = file.size();
    // The reader has moved the file position, so seek first. A 1000-byte file gives max(0, -3096)
    // = 0 and is searched whole.
    if (!file.seek(qMax<qint64>(0, size - tail)))
        return false;
    return file.read(tail).contains(QByteArray("\xFF\xD9", 2));
}

// The metadata segments ahead of a JPEG's picture data are small; 1 MiB after its start
// marker is plenty.
constexpr qint64 kHeadBytes = 1024 * 1024;

// Whether the JPEG's segments reach the start of its picture data (a file of headers alone
// holds no picture; Qt's reader only finds that out when it decodes). `file` is the file's
// start, at most 2 + kHeadBytes long.
bool jpegHasPictureData(QByteArrayView file)
{
    const QByteArrayView head = file.sliced(qMin<qsizetype>(2, file.size()));
    qsizetype at = 0;
    while (at + 4 <= head.size()) {
        if (uchar(head[at]) != 0xFF)
            return false;
        const uchar marker = uchar(head[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA)
            return true;
        if (marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        at += 2 + (qsizetype(uchar(head[at + 2])) << 8 | uchar(head[at + 3]));
    }
    // Segments running past what was read: the decoder decides.
    return file.size() == kHeadBytes + 2;
}

} // namespace

ImageFileCheck::Verdict ImageFileCheck::check(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("Cannot open the image: %1").arg(file.errorString())};
    if (file.size() == 0)
        return {QStringLiteral("Empty image")};

    // Read once, no more than the file holds (a buffer of the whole limit would be mapped for
    // every small cover).
    const QByteArray head = file.read(qMin(file.size(), kHeadBytes + 2));
    QByteArray format;
    QSize size;
    // A JPEG that libjpeg-turbo decodes, as every such cover and page is, is looked at by it
    // alone: Qt's reader would first load every image plug-in there is, a few milliseconds of
    // the first download of each run.
    if (const auto jpeg = TurboJpegReader::header(head)) {
        format = QByteArrayLiteral("jpeg");
        size = jpeg->size;
    } else {
        if (!file.seek(0))
            return {QStringLiteral("Cannot open the image: %1").arg(file.errorString())};
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            return {QStringLiteral("Not an image")};
        format = reader.format();
        size = reader.size();
    }
    if (size.isValid()) {
        if (size.isEmpty())
            return {QStringLiteral("Image without pixels")};
        if (qint64(size.width()) * size.height() > maxPixels)
            return {QStringLiteral("Image too large: %1 x %2").arg(size.width()).arg(size.height())};
    }
    if (format == "jpeg" && !jpegHasPictureData(head))
        return {QStringLiteral("JPEG without picture data")};
    return {QString(), format == "jpeg" && !jpegReachesItsEnd(file)};
}
