/*
 * Both calls end on the system clipboard, but the picture takes a longer road than its address.
 * The file comes from the image cache, a pool thread decodes it, and the result is queued back to
 * the application's thread, where the clipboard is set. Whichever step copyImage stops at, it ends
 * in one call of finish, which shows the toast and then runs the caller's callback.
 */
#include "album_image_clipboard.h"

#include "custom_cache_manager.h"
#include "log_printer.h"
#include "toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>

void AlbumImageClipboard::copyImage(const QString &url, Done done)
{
    auto finish = [done](bool ok) {
        Toast::instance()->show(ok ? QStringLiteral("图片已复制") : QStringLiteral("复制失败"));
        if (done)
            done(ok);
    };
    if (url.isEmpty()) {
        finish(false);
        return;
    }
    // qApp as the context: the copy completes even when the viewer has closed meanwhile.
    CustomCacheManager::instance()->getSingleFile(url, qApp, [finish](const QString &file, const QString &error) {
        if (file.isEmpty()) {
            LogPrinter::log(QStringLiteral("Copy: the image could not be fetched: %1").arg(error));
            finish(false);
            return;
        }
        QThreadPool::globalInstance()->start([file, finish] {
            QImageReader reader(file);
            // QImageReader ignores the orientation stored in a photo's metadata unless told
            // otherwise; without this a turned photo would be pasted lying on its side.
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            // Taken now because the reader is gone by the time the queued lambda runs.
            const QString why = reader.errorString();
            QMetaObject::invokeMethod(qApp, [image, why, finish] {
                if (image.isNull()) {
                    LogPrinter::log(QStringLiteral("Copy: the image could not be read: %1").arg(why));
                    finish(false);
                    return;
                }
                QGuiApplication::clipboard()->setImage(image);
                finish(true);
            }, Qt::QueuedConnection);
        });
    });
}

void AlbumImageClipboard::copyAddress(const QString &url)
{
    if (url.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(url);
    Toast::instance()->show(QStringLiteral("图片地址已复制"));
}
