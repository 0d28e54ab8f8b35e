/*
 * Moves images from the cache into an album's folder without overwriting anything already there.
 * The methods are static and share no state but the disk, where AlbumSaveNames::partName ties them
 * together: place() writes under that name, and scan() and removeParts() clear it. chooseFolder()
 * only picks a path and creates nothing; scan() makes the folder and tells which names still need
 * place(). Ordinary failures come back in an error text.
 */
#include "album_save_files.h"

#include "album_save_names.h"
#include "image_file_check.h"
#include "save_file_namer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Bounds the memory of a copy and how long a cancel waits. A 600 KiB file is read as 256, 256 and
// 88 KiB, and a fourth, empty read ends the loop.
constexpr qint64 kChunkBytes = 256 * 1024;

// exists() follows a link, so a link whose target is gone reports false; the second test still
// counts its name as taken.
bool occupied(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

// Hidden and system entries count too, so a folder holding nothing but a dot file is not empty.
bool isEmptyFolder(const QString &path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A whole image of ours: a plain file (not a link) that reads as an image and is not cut short.
bool holdsImage(const QFileInfo &info)
{
    if (!info.isFile() || info.isSymLink())
        return false;
    const ImageFileCheck::Verdict verdict = ImageFileCheck::check(info.filePath());
    return verdict.problem.isEmpty() && !verdict.incomplete;
}

} // namespace

// A recorded folder is returned without a look at the disk; scan() judges it later. Otherwise up
// to 1000 forms are tried: with "A" held by another album and "A (1)" full of files, the result is
// "A (2)" if that is missing or empty.
QString AlbumSaveFiles::chooseFolder(const QString &downloads, const QString &name, const QString &recorded,
                                     const QSet<QString> &heldByOthers, QString *error)
{
    if (!recorded.isEmpty())
        return recorded;
    if (downloads.isEmpty()) {
        *error = QStringLiteral("No Downloads folder");
        return QString();
    }
    for (int n = 0; n <= kMaxNumbered; ++n) {
        const QString candidate = QDir(downloads).absoluteFilePath(n == 0 ? name : QStringLiteral("%1 (%2)").arg(name).arg(n));
        // Asked before the disk, because a folder recorded for another album may be missing or
        // empty and would look free.
        if (heldByOthers.contains(candidate))
            continue;
        const QFileInfo info(candidate);
        if (!occupied(info))
            return candidate;
        if (info.isDir() && !info.isSymLink() && isEmptyFolder(candidate))
            return candidate;
    }
    *error = QStringLiteral("Every folder name for %1 is taken").arg(name);
    return QString();
}

// On an error the three lists stay empty; otherwise each gets one entry per name, in the order of
// `names`.
AlbumSaveFiles::Scan AlbumSaveFiles::scan(const QString &folder, const QStringList &names)
{
    Scan scan;
    const QFileInfo folderInfo(folder);
    // The link test stands apart because isDir() follows links and would accept a link to a
    // folder.
    if (folderInfo.isSymLink() || (occupied(folderInfo) && !folderInfo.isDir())) {
        scan.error = QStringLiteral("%1 is not a folder").arg(folder);
        return scan;
    }
    if (!folderInfo.isDir() && !QDir().mkpath(folder)) {
        scan.error = QStringLiteral("Could not make %1").arg(folder);
        return scan;
    }
    const QDir dir(folder);
    for (const QString &name : names) {
        // A part file is only ever ours, left by a run that ended in the middle.
        const QString part = dir.filePath(AlbumSaveNames::partName(name));
        if (occupied(QFileInfo(part)))
            QFile::remove(part);
        const QFileInfo info(dir.filePath(name));
        const bool saved = holdsImage(info);
        // The lists are read by the same index. A whole image of 1000 bytes gives true, 1000 and
        // no problem; a folder under that name gives false, 0 and the message; a free name gives
        // false, 0 and no problem.
        scan.saved.append(saved);
        scan.sizes.append(saved ? info.size() : 0);
        scan.problems.append(!saved && occupied(info) ? QStringLiteral("同名文件已存在, 未覆盖") : QString());
    }
    return scan;
}

AlbumSaveFiles::Placed AlbumSaveFiles::place(const QString &source, const QString &folder, const QString &name,
                                             const std::atomic_bool *cancel)
{
    Placed placed;
    const QDir dir(folder);
    const QString finalPath = dir.filePath(name);
    const QString partPath = dir.filePath(AlbumSaveNames::partName(name));
    // Spares a useless copy; the rename at the end settles the matter again, since the name can be
    // taken in between.
    if (occupied(QFileInfo(finalPath))) {
        placed.taken = true;
        placed.error = QStringLiteral("同名文件已存在, 未覆盖");
        return placed;
    }
    // Opened before the folder and the part file are made, so a missing source leaves nothing
    // behind.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        placed.error = QStringLiteral("Could not open the cached image: %1").arg(in.errorString());
        return placed;
    }
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        placed.error = QStringLiteral("Could not make %1").arg(folder);
        return placed;
    }
    // NewOnly refuses an existing file, so a leftover part has to go first.
    if (occupied(QFileInfo(partPath)))
        QFile::remove(partPath);
    QFile out(partPath);
    // Created exclusively: a link planted under the part name is never followed.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        placed.error = QStringLiteral("Could not create %1: %2").arg(partPath, out.errorString());
        return placed;
    }
    // Closes before removing, since Windows does not delete an open file. Callers build the error
    // text first, while `out` still holds the reason.
    const auto fail = [&](const QString &error) {
        out.close();
        QFile::remove(partPath);
        placed.error = error;
        return placed;
    };
    qint64 copied = 0;
    for (;;) {
        // A null `cancel` means the copy cannot be cancelled.
        if (cancel && cancel->load()) {
            placed.cancelled = true;
            return fail(QStringLiteral("cancelled"));
        }
        const QByteArray chunk = in.read(kChunkBytes);
        // An empty chunk means either the end or a failed read, so both signs are checked before
        // the loop is left.
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError || !in.atEnd())
                return fail(QStringLiteral("Could not read the cached image: %1").arg(in.errorString()));
            break;
        }
        if (out.write(chunk) != chunk.size())
            return fail(QStringLiteral("Could not write %1: %2").arg(partPath, out.errorString()));
        copied += chunk.size();
    }
    // The count catches a source whose length changed during the copy. flush() hands Qt's own
    // buffer to the system, without which the fsync below would miss those bytes.
    if (copied != in.size() || !out.flush())
        return fail(QStringLiteral("Could not write %1: %2").arg(partPath, out.errorString()));
#ifdef Q_OS_UNIX
    // On the disk before it takes its final name: a power cut leaves a part file, never a
    // final name over missing bytes.
    if (::fsync(out.handle()) != 0)
        return fail(QStringLiteral("Could not write %1 to the disk").arg(partPath));
#endif
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(out.errorString());
    // The last look at `cancel`: one that comes later no longer stops the rename, and the image
    // counts as placed.
    if (cancel && cancel->load()) {
        placed.cancelled = true;
        QFile::remove(partPath);
        placed.error = QStringLiteral("cancelled");
        return placed;
    }
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(partPath, finalPath)) {
        QFile::remove(partPath);
        // Tells a name taken during the copy from other rename failures.
        placed.taken = occupied(QFileInfo(finalPath));
        placed.error = placed.taken ? QStringLiteral("同名文件已存在, 未覆盖")
                                    : QStringLiteral("Could not rename %1").arg(partPath);
        return placed;
    }
    placed.size = copied;
    return placed;
}

// Finished images stay. Call it once no place() is writing these names, or it deletes a part still
// in use.
void AlbumSaveFiles::removeParts(const QString &folder, const QStringList &names)
{
    const QDir dir(folder);
    for (const QString &name : names) {
        const QString part = dir.filePath(AlbumSaveNames::partName(name));
        if (occupied(QFileInfo(part)))
            QFile::remove(part);
    }
}
