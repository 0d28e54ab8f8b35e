/*
 * Prepares a local copy of an image so that a system drag can carry it as a file URL. prepare()
 * numbers each request and passes it to copyForDrag, which reuses an earlier copy or fetches the
 * file from the cache and copies it on a pool thread. The outcome returns through the queued
 * callback, and only the latest request may fill m_file, from which ready, fileUrl and mimeData
 * all follow.
 */
#include "album_image_drag_out.h"

#include "album_image_saver.h"
#include "custom_cache_manager.h"
#include "drag_out_folder.h"
#include "log_printer.h"
#include "save_file_namer.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

AlbumImageDragOut::AlbumImageDragOut(QObject *parent) : QObject(parent) {}

QUrl AlbumImageDragOut::fileUrl() const
{
    return m_file.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_file);
}

QVariantMap AlbumImageDragOut::mimeData() const
{
    if (m_file.isEmpty())
        return {};
    // The list's own format: one encoded URL per line, lines ending in CR LF.
    return {{kUriList, QString::fromLatin1(fileUrl().toEncoded() + "\r\n")}};
}

// The caller owns the returned object until it gives it to a QDrag, which takes it over.
QMimeData *AlbumImageDragOut::createMimeData() const
{
    auto *data = new QMimeData;
    const QVariantMap map = mimeData();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        data->setData(it.key(), it.value().toString().toUtf8());
    return data;
}

void AlbumImageDragOut::prepare(const QString &url)
{
    // A repeat is dropped while the copy is being made or is ready. After a failure neither holds,
    // so asking again for the same address tries anew.
    if (url == m_url && (m_preparing || ready()))
        return;
    // Asking for A and then B numbers them 1 and 2; when A's copy arrives, 1 no longer matches and
    // it is ignored. An empty address also takes a number, which cancels a copy under way.
    const int request = ++m_request;
    m_url = url;
    m_file.clear();
    m_preparing = !url.isEmpty();
    emit changed();
    if (url.isEmpty())
        return;
    // The copy can outlast this object, so the callback holds a guarded pointer, which turns null
    // on destruction, and not a bare `this`.
    QPointer<AlbumImageDragOut> self(this);
    copyForDrag(url, [self, request](const QString &file, const QString &error) {
        // A later request, or a closed viewer, no longer wants this copy.
        if (!self || request != self->m_request)
            return;
        self->m_preparing = false;
        self->m_file = file;
        emit self->changed();
        if (file.isEmpty())
            emit self->failed(error);
    });
}

void AlbumImageDragOut::copyForDrag(const QString &url, Done done)
{
    const QString earlier = DragOutFolder::instance().copyOf(url);
    if (!earlier.isEmpty()) {
        // Queued even though the path is known, so `done` does not run inside this call and
        // callers see the same order as with a fresh copy.
        QMetaObject::invokeMethod(qApp, [earlier, done] { done(earlier, QString()); }, Qt::QueuedConnection);
        return;
    }
    // qApp as the context: the copy completes even when the viewer has closed meanwhile.
    CustomCacheManager::instance()->getSingleFile(url, qApp, [url, done](const QString &cached, const QString &error) {
        if (cached.isEmpty()) {
            LogPrinter::log(QStringLiteral("Drag out: the image could not be fetched: %1").arg(error));
            done(QString(), error.isEmpty() ? QStringLiteral("download failed") : error);
            return;
        }
        const QString name = SaveFileNamer::fromUrl(url);
        QThreadPool::globalInstance()->start([url, cached, name, done] {
            const QString slot = DragOutFolder::instance().newSlot();
            AlbumImageSaver::Result result;
            if (slot.isEmpty())
                result.error = QStringLiteral("no folder for the drag's copy");
            else
                result = AlbumImageSaver::copyToFolder(cached, slot, name);
            // Recorded before the callback is queued, so a request made from `done` already finds
            // the copy. This runs on a pool thread, while copyOf is called from the asking thread.
            if (result.ok())
                DragOutFolder::instance().remember(url, result.path);
            QMetaObject::invokeMethod(qApp, [result, done] {
                if (!result.ok())
                    LogPrinter::log(QStringLiteral("Drag out failed: %1").arg(result.error));
                done(result.path, result.error);
            }, Qt::QueuedConnection);
        });
    });
}
