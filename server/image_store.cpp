/*
 * Turns a request path into a status with JPEG bytes or a message. The path is matched against a
 * strict pattern, the album is looked up and access is decided before the disk is touched. Then
 * the kept file is read, and only when there is none is the picture drawn, under a lock, and
 * written for later requests.
 */
#include "image_store.h"

#include "catalogue_store.h"
#include "config.h"
#include "image_renderer.h"
#include "server_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

ImageStore::ImageStore(const QString &dataDir)
    : m_root(QDir(dataDir).filePath(QStringLiteral("images")))
{
}

ImageStore::Result ImageStore::fetch(const std::string &path, const ServerConfig &config)
{
    // Numbers may not start with zero, so each image has one path and one file. The digit limits
    // keep the conversions below from overflowing: nine digits fit an int, fifteen a 64-bit
    // integer.
    static const QRegularExpression pattern(QStringLiteral(
        "^/img/(cover|big|thumb)/([1-9][0-9]{0,8})/([1-9][0-9]{0,14})/(cover|[0-9]{3})\\.jpg$"));
    const auto match = pattern.match(QString::fromStdString(path));
    if (!match.hasMatch())
        return {404, {}, QStringLiteral("no such image")};

    const QString kind = match.captured(1);
    const int type = match.captured(2).toInt();
    const std::int64_t imageId = match.captured(3).toLongLong();
    const QString name = match.captured(4);
    // "000" also becomes page 0, which is why the next check compares the name, not the number,
    // and answers 404 for it.
    const int page = name == u"cover" ? 0 : name.toInt();

    const auto album = CatalogueStore::findAlbum(type, imageId);
    if (!album || (name != u"cover" && (page < 1 || page > album->imageCount)))
        return {404, {}, QStringLiteral("no such image")};
    // Decided before the kept file is read, so pages drawn before an album was restricted are
    // refused too.
    if (page != 0 && (album->restricted || config.isAlbumRestricted(type, imageId)))
        return {403, {}, QStringLiteral("album not open for viewing")};

    // Every part of the file name comes from the validated match above.
    const QString file = QStringLiteral("%1/%2/%3/%4/%5.jpg")
                             .arg(m_root, kind)
                             .arg(type)
                             .arg(imageId)
                             .arg(name);
    // A missing, unreadable or empty file gives an empty array, which counts as not kept and leads
    // to a new drawing.
    const auto readCached = [&file]() -> QByteArray {
        QFile cached(file);
        return cached.open(QIODevice::ReadOnly) ? cached.readAll() : QByteArray();
    };
    if (QByteArray bytes = readCached(); !bytes.isEmpty())
        return {200, bytes, {}};

    // One lock serves all images, so one is drawn at a time. The second look finds the file that
    // another request may have written while this one waited.
    const std::lock_guard lock(m_renderMutex);
    if (QByteArray bytes = readCached(); !bytes.isEmpty())
        return {200, bytes, {}};

    ImageRenderer::Picture picture;
    picture.sizeClass = kind == u"cover" ? ImageRenderer::SizeClass::Cover
                     : kind == u"thumb" ? ImageRenderer::SizeClass::Thumbnail
                                        : ImageRenderer::SizeClass::Full;
    picture.type = type;
    picture.imageId = imageId;
    picture.page = page;
    picture.pageCount = album->imageCount;
    picture.title = album->title;
    const QByteArray jpeg = ImageRenderer::renderJpeg(picture);
    if (jpeg.isEmpty())
        return {500, {}, QStringLiteral("image could not be drawn")};

    // A failed cache write is logged; the drawn image is served all the same.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile puts the file in place only on commit(), so the read outside the lock cannot meet
    // a half-written image.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit())
        ServerLog::info("cannot keep " + file.toStdString() + ": " + out.errorString().toStdString());
    return {200, jpeg, {}};
}
