#pragma once
// Reading an album list that an answer carries encrypted: Base64 -> AES -> JSON -> entries.
//
// Gives exactly what AesEncrypt::decryptJson followed by AlbumEntry::listFromJson gives
// (the same entries, the same reasons, the same console line on a decryption failure), but
// a list in the usual shape is read straight from the decrypted bytes with simdjson, several
// times faster than through QJsonDocument; anything unusual is read the Qt way.
//
// Safe to call from any thread; large lists are read on a worker.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

#include "album_entry.h"

namespace AlbumListReader {

std::optional<QList<AlbumEntry>> fromEncrypted(const QString &base64, QString *error = nullptr);
// The same for the encrypted text as an answer's bytes carry it.
std::optional<QList<AlbumEntry>> fromEncrypted(QByteArrayView base64, QString *error = nullptr);

// What a list answer's "data" holds: the album count and the encrypted list.
struct ListAnswer {
    int totalCount = 0;
    QByteArray encryptedList;
};
// Reads an answer's bytes, {"data": {"totalCount": <count>, "list": "<encrypted list>"}, ...},
// without building JSON objects of it. Nothing whenever the body is not plainly of that shape
// (not JSON, another shape, a repeated member, a byte-order mark...): the caller then reads
// it the Qt way, which also words the reason.
std::optional<ListAnswer> fastReadListAnswer(const QByteArray &body);

// The list from decrypted bytes (UTF-8 JSON text as sent): nothing with the reason when the
// text is not a list of album entries.
std::optional<QList<AlbumEntry>> fromPlainText(const QByteArray &plain, QString *error = nullptr);

// Only the fast reader: nothing whenever the text is not a plainly well-formed list (the
// caller then reads it the Qt way). For tests comparing both ways.
std::optional<QList<AlbumEntry>> fastRead(const QByteArray &plain);
// Lets go of this thread's reading buffers when they were sized for a text over keptTextBytes
// (they take several times the text, much of it resident). For a caller that knows no list
// of that size follows soon; small buffers are kept for the next list.
void releaseLargeBuffers(qsizetype keptTextBytes);
// Whether this build has the fast reader (simdjson) at all.
bool hasFastReader();

} // namespace AlbumListReader
