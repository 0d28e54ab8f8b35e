/*
 * Opens the viewer for an album by pushing its route with the entry's album reference; maps are
 * first parsed into an AlbumEntry, so one that fails to parse is not pushed.
 */
#include "album_ref.h"

#include "log_printer.h"
#include "route_manager.h"

AlbumRef *AlbumRef::instance()
{
    // Created on first use and not deleted here, so the pointer stays valid through static
    // destruction.
    static AlbumRef *ref = new AlbumRef;
    return ref;
}

bool AlbumRef::open(const AlbumEntry &entry)
{
    return RouteManager::instance()->push(QString::fromLatin1(kViewerRoute), entry.toAlbumRef());
}

bool AlbumRef::openMap(const QVariantMap &entry) const
{
    QString error;
    const std::optional<AlbumEntry> album = AlbumEntry::fromVariant(entry, &error);
    if (!album) {
        LogPrinter::log(QStringLiteral("Not opening the album: %1").arg(error));
        return false;
    }
    return open(*album);
}

QVariantMap AlbumRef::fromMap(const QVariantMap &entry) const
{
    const std::optional<AlbumEntry> album = AlbumEntry::fromVariant(entry);
    return album ? album->toAlbumRef() : QVariantMap();
}
