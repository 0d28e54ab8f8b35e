#pragma once
// One album of an album list as the server sends it: "type" (category number), "imageId"
// (album number), "title" and "coverUrl" (cover path, relative to the cover base address).
// Other members are ignored.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

struct AlbumEntry
{
    int type = 0;
    int imageId = 0;
    // Kept in UTF-8, as sent (a title cut to DisplayText::kNameChars): a list holds thousands of entries while its view shows a few
    // dozen, so a text is converted when a view asks for it (titleText(), coverUrlText()).
    QByteArray title;
    QByteArray coverUrl;

    QString titleText() const { return QString::fromUtf8(title); }
    QString coverUrlText() const { return QString::fromUtf8(coverUrl); }

    // An entry from a JSON object. "type" and "imageId" must be integers; a missing or null
    // "title" or "coverUrl" reads as empty. Anything else fails with the reason in *error.
    static std::optional<AlbumEntry> fromJson(const QJsonValue &value, QString *error = nullptr);
    // Every element of a JSON array; the first bad element fails the whole list.
    static std::optional<QList<AlbumEntry>> listFromJson(const QJsonValue &value, QString *error = nullptr);
    // The same from a map (banner entries, stored favourites and history).
    static std::optional<AlbumEntry> fromVariant(const QVariant &value, QString *error = nullptr);

    // The album reference handed to the viewer: exactly "type", "imageId", "title", "coverUrl".
    QVariantMap toAlbumRef() const;

    bool operator==(const AlbumEntry &other) const = default;
};
