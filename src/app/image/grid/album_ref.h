#pragma once
// Opening an album: the viewer route "/BigImage" with the album reference of an entry, the
// map with exactly "type", "imageId", "title" and "coverUrl".

#include <QObject>
#include <QVariantMap>
#include <qqmlintegration.h>

#include "album_entry.h"
#include "qml_singleton.h"

class QQmlEngine;

class AlbumRef : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static AlbumRef *instance();
    static AlbumRef *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    static constexpr const char *kViewerRoute = "/BigImage";

    // Pushes the viewer with the entry's album reference.
    static bool open(const AlbumEntry &entry);
    // The same from a map holding an album entry's members; a map that is not an album entry
    // is logged and opens nothing.
    Q_INVOKABLE bool openMap(const QVariantMap &entry) const;
    // The album reference of a map holding an album entry's members, or an empty map.
    Q_INVOKABLE QVariantMap fromMap(const QVariantMap &entry) const;

private:
    explicit AlbumRef(QObject *parent = nullptr) : QObject(parent) {}
};
