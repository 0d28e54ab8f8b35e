/*
 * Derives the folder and file names of an album from its title and image addresses alone, without
 * looking at the disk.
 */
#include "album_save_names.h"

#include "save_file_namer.h"

#include <QSet>

// The second test lets a title that really is the fallback name keep it.
QString AlbumSaveNames::folderName(const QString &title, int type, int imageId)
{
    const QString clean = SaveFileNamer::sanitize(title);
    // sanitize() falls back to an image's name when nothing is left; a folder is named after
    // the album instead.
    if (clean == QLatin1String(SaveFileNamer::kFallbackName) && title.trimmed() != clean)
        return QStringLiteral("图集 %1-%2").arg(type).arg(imageId);
    return clean;
}

QStringList AlbumSaveNames::fileNames(const QStringList &urls)
{
    QStringList names;
    names.reserve(urls.size());
    QSet<QString> taken;
    for (const QString &url : urls) {
        const QString name = SaveFileNamer::fromUrl(url);
        QString chosen = name;
        // Each try numbers the original name, so suffixes never pile up: "a.jpg", "A.jpg", "a.jpg"
        // become "a.jpg", "A (1).jpg", "a (2).jpg".
        for (int n = 1; taken.contains(chosen.toCaseFolded()); ++n)
            chosen = SaveFileNamer::numbered(name, n);
        taken.insert(chosen.toCaseFolded());
        names.append(chosen);
    }
    return names;
}

QString AlbumSaveNames::partName(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QStringLiteral(".part");
}
