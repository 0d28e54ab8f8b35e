#pragma once
// The newest albums of the server that HttpRequest talks to (its /MostNewImage list).

#include "album_entry.h"

#include <QList>

QList<AlbumEntry> newestAlbums(int count);
// The body of a GET, or empty when it failed.
QByteArray fetchBytes(const QString &url);
