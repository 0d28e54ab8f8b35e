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
    return {QString(), format == "jpeg" && !jpegReachesItsEnd(file)};
}
