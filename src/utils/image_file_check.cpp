#include "image_file_check.h"

#include <QFile>
#include <QImageReader>

namespace {

// JPEG files end with FF D9; some encoders pad a few bytes after it.
bool jpegReachesItsEnd(QFile &file)
{
    constexpr qint64 tail = 4096;
    const qint64 size = file.size();
    if (!file.seek(qMax<qint64>(0, size - tail)))
        return false;
    return file.read(tail).contains(QByteArray("\xFF\xD9", 2));
}

// Whether the JPEG's segments reach the start of its picture data (a file of headers alone
// holds no picture; Qt's reader only finds that out when it decodes).
bool jpegHasPictureData(QFile &file)
{
    if (!file.seek(2))
        return false;
    // The metadata segments ahead of the picture data are small; 1 MiB is plenty.
    const QByteArray head = file.read(1024 * 1024);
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
    return head.size() == 1024 * 1024;
}

} // namespace

ImageFileCheck::Verdict ImageFileCheck::check(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("Cannot open the image: %1").arg(file.errorString())};
    if (file.size() == 0)
        return {QStringLiteral("Empty image")};

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {QStringLiteral("Not an image")};
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.isEmpty())
            return {QStringLiteral("Image without pixels")};
        if (qint64(size.width()) * size.height() > maxPixels)
            return {QStringLiteral("Image too large: %1 x %2").arg(size.width()).arg(size.height())};
    }
    if (format == "jpeg" && !jpegHasPictureData(file))
        return {QStringLiteral("JPEG without picture data")};
    return {QString(), format == "jpeg" && !jpegReachesItsEnd(file)};
}
