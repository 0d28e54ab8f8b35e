/*
 * Fetches an image file through the cache, copies it into a folder under a name nobody uses yet,
 * and reports the result. saveAndTell wraps save with toasts, and save hands the blocking
 * copyToFolder to the global thread pool. The outcome travels as a Result by value, back to the
 * application's thread through a queued call, so the worker shares no state with the UI.
 */
#include "album_image_saver.h"

#include "custom_cache_manager.h"
#include "log_printer.h"
#include "platform.h"
#include "toast.h"
#include "save_file_namer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

namespace {

// Bounds the memory one copy takes: a 600 KiB file goes through as 256, 256 and 88 KiB, and an
// empty read then ends the loop.
constexpr qint64 kChunkBytes = 256 * 1024;

// exists() follows links and is false for one whose target is gone; isSymLink() catches that case,
// as the name is taken all the same.
bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Returns an empty string on success, else the reason. Reads from the current position of `in`,
// which must be its start for the final size check to hold.
QString copyInto(QFile &in, QFile &out)
{
    qint64 copied = 0;
    QByteArray chunk;
    for (;;) {
        chunk = in.read(kChunkBytes);
        if (chunk.isEmpty()) {
            // read() gives an empty array both at the end and on a failure, so the two are told
            // apart here.
            if (in.error() != QFileDevice::NoError || !in.atEnd())
                return QStringLiteral("Could not read the cached image: %1").arg(in.errorString());
            break;
        }
        if (out.write(chunk) != chunk.size())
            return QStringLiteral("Could not write %1: %2").arg(out.fileName(), out.errorString());
        copied += chunk.size();
    }
    // QFile buffers writes, so a full disk may show up only when the buffer is flushed.
    if (!out.flush() || out.error() != QFileDevice::NoError)
        return QStringLiteral("Could not write %1: %2").arg(out.fileName(), out.errorString());
    // Catches a source whose size no longer matches what was read, for example when it changed
    // during the copy.
    if (copied != in.size())
        return QStringLiteral("Copied %1 of %2 bytes").arg(copied).arg(in.size());
    return QString();
}

} // namespace

AlbumImageSaver::Result AlbumImageSaver::copyToFolder(const QString &sourcePath, const QString &folder,
                                                      const QString &name)
{
    Result result;
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Could not open the cached image: %1").arg(in.errorString());
        return result;
    }
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        result.error = QStringLiteral("No folder to save into: %1").arg(folder);
        return result;
    }
    const QString safeName = SaveFileNamer::sanitize(name);
    // Tries n from 0 to kMaxNumbered, both included, which makes 10000 names at most.
    for (int n = 0; n <= kMaxNumbered; ++n) {
        const QString candidate = QDir(folder).filePath(SaveFileNamer::numbered(safeName, n));
        QFile out(candidate);
        // NewOnly creates the file exclusively (O_CREAT | O_EXCL): an existing file or a link
        // of that name makes it fail instead of being followed or truncated.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a taken name is worth another number. Another cause, such as a folder without
            // write permission, would fail the same way for each candidate, so it ends the search.
            if (occupied(candidate))
                continue;
            result.error = QStringLiteral("Could not create %1: %2").arg(candidate, out.errorString());
            return result;
        }
        const QString error = copyInto(in, out);
        // Closed before the check below, because closing can itself fail and leave an error on the
        // file.
        out.close();
        if (!error.isEmpty() || out.error() != QFileDevice::NoError) {
            // This removes only a file that this call created, since NewOnly refused anything
            // already there.
            out.remove();
            result.error = error.isEmpty() ? out.errorString() : error;
            return result;
        }
        result.path = candidate;
        return result;
    }
    result.error = QStringLiteral("Every name for %1 is taken").arg(safeName);
    return result;
}

void AlbumImageSaver::save(const QString &url, const QString &folder, Done done)
{
    // qApp as the context: the save completes even when the asking screen has closed.
    CustomCacheManager::instance()->getSingleFile(url, qApp, [url, folder, done](const QString &file, const QString &error) {
        // An empty path means the fetch failed; downloadFailed lets saveAndTell tell this apart
        // from a failed copy.
        if (file.isEmpty()) {
            LogPrinter::log(QStringLiteral("Save: the image could not be fetched: %1").arg(error));
            Result failed;
            failed.error = error.isEmpty() ? QStringLiteral("download failed") : error;
            failed.downloadFailed = true;
            done(failed);
            return;
        }
        const QString name = SaveFileNamer::fromUrl(url);
        // The lambda holds its own copies of everything it needs, as save() has returned by the
        // time the worker runs.
        QThreadPool::globalInstance()->start([file, folder, name, done] {
            const Result result = copyToFolder(file, folder, name);
            // Queued to qApp, so the log entry and `done` run on the application's thread and not
            // on the worker.
            QMetaObject::invokeMethod(qApp, [result, done] {
                if (!result.ok())
                    LogPrinter::log(QStringLiteral("Save failed: %1").arg(result.error));
                done(result);
            }, Qt::QueuedConnection);
        });
    });
}

void AlbumImageSaver::saveAndTell(const QString &url, const QString &folder, Done done)
{
    if (url.isEmpty())
        return;
    if (folder.isEmpty()) {
        LogPrinter::log(QStringLiteral("Save: the platform offers no Downloads folder"));
        Toast::instance()->show(QStringLiteral("保存失败"));
        return;
    }
    save(url, folder, [done = std::move(done)](const Result &result) {
        // A failed download shows no toast of its own here.
        if (result.ok())
            Toast::instance()->showWithAction(QStringLiteral("下载成功, 路径:") + QDir::toNativeSeparators(result.path),
                                              QStringLiteral("打开文件夹"), [folder = QFileInfo(result.path).absolutePath()] {
                                                  // Our own Downloads folder: a local path, never an address from outside.
                                                  if (UrlOpener *opener = Platform::instance().urlOpener())
                                                      opener->open(QUrl::fromLocalFile(folder));
                                              });
        else if (!result.downloadFailed)
            Toast::instance()->show(QStringLiteral("保存失败"));
        // `done` may be empty here, unlike in save(), which calls what it is given without a test.
        if (done)
            done(result);
    });
}
