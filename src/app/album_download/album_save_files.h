#pragma once
// The file work of saving an album, blocking (run on a worker thread):
//   - choosing the album's folder: its recorded folder, else "<name>", "<name> (1)", ... the
//     first that no other album holds and that is missing or empty (a folder of the user's
//     own is never filled);
//   - looking at what the folder already holds: an image whose file is there and reads as an
//     image is saved already; a name taken by anything else (a folder, a link, a file that is
//     not an image) is never overwritten and is reported; part files left by a run that
//     ended in the middle are removed;
//   - placing one image: the cached file is copied to the image's part name (created
//     exclusively), flushed to the disk and renamed to its final name, which must still be
//     free. A failure or a cancel removes the part file, so no half file is ever left, and a
//     final name only ever holds a whole image.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>

class AlbumSaveFiles
{
public:
    // The folder for an album: `recorded` when not empty, else the first free form of `name`
    // in `downloads`. `heldByOthers` are the folders recorded for other albums (absolute
    // paths). Empty with `error` set when there is none.
    static QString chooseFolder(const QString &downloads, const QString &name, const QString &recorded,
                                const QSet<QString> &heldByOthers, QString *error);

    struct Scan {
        QString error;              // the folder could not be made
        QList<bool> saved;          // per name: a whole image is there already
        QList<qint64> sizes;        // per name: its size when saved
        QList<QString> problems;    // per name: why it cannot be saved ("" when it can)
    };
    // Makes `folder` when missing and looks at each name in it (see above).
    static Scan scan(const QString &folder, const QStringList &names);

    struct Placed {
        QString error;  // empty on success
        qint64 size = 0;
        bool cancelled = false;
        bool taken = false; // the final name was taken meanwhile (not retried)
    };
    // Copies `source` into `folder` under `name` by way of its part file. `cancel` is looked at
    // between chunks and before the rename.
    static Placed place(const QString &source, const QString &folder, const QString &name,
                        const std::atomic_bool *cancel);

    // Removes the part files of `names` in `folder` (after a cancel).
    static void removeParts(const QString &folder, const QStringList &names);

    // Highest n tried for "<name> (n)" before giving up on a folder.
    static constexpr int kMaxNumbered = 999;

    AlbumSaveFiles() = delete;
};
