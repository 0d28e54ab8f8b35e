/*
 * Turns JSON into album entries and an entry back into a map. Two helpers each check and store one
 * member, fromJson chains them, and both listFromJson and fromVariant go through fromJson, so the
 * same rules hold for lists and maps. A failure gives an empty optional; success leaves *error as
 * it was, so callers must test the result and not the text.
 */
#include "album_entry.h"
#include "display_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

bool readInteger(const QJsonObject &object, const QString &key, int *out, QString *error)
{
    const QJsonValue value = object.value(key);
    const double number = value.toDouble();
    // A missing member is undefined and fails isDouble(). The range is tested before the cast
    // because converting a double that int cannot hold is undefined behaviour. 3.0 passes, 3.5
    // does not.
    if (!value.isDouble() || std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max()) {
        if (error)
            *error = QStringLiteral("album entry: \"%1\" is not an integer").arg(key);
        return false;
    }
    *out = int(number);
    return true;
}

bool readText(const QJsonObject &object, const QString &key, QByteArray *out, QString *error)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out->clear();
        return true;
    }
    if (!value.isString()) {
        if (error)
            *error = QStringLiteral("album entry: \"%1\" is not a text").arg(key);
        return false;
    }
    *out = value.toString().toUtf8();
    return true;
}

} // namespace

std::optional<AlbumEntry> AlbumEntry::fromJson(const QJsonValue &value, QString *error)
{
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("album entry is not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    AlbumEntry entry;
    // The chain stops at the first member that fails, so *error names that one.
    if (!readInteger(object, QStringLiteral("type"), &entry.type, error)
        || !readInteger(object, QStringLiteral("imageId"), &entry.imageId, error)
        || !readText(object, QStringLiteral("title"), &entry.title, error)
        || !readText(object, QStringLiteral("coverUrl"), &entry.coverUrl, error))
        return std::nullopt;
    entry.title = DisplayText::boundedUtf8(entry.title, DisplayText::kNameChars);
    return entry;
}

std::optional<QList<AlbumEntry>> AlbumEntry::listFromJson(const QJsonValue &value, QString *error)
{
    if (!value.isArray()) {
        if (error)
            *error = QStringLiteral("album list is not an array");
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    QList<AlbumEntry> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        std::optional<AlbumEntry> entry = fromJson(element, error);
        if (!entry)
            return std::nullopt;
        list.append(*entry);
    }
    // An empty array ends here with an empty list, which is distinct from the empty optional of a
    // failure.
    return list;
}

std::optional<AlbumEntry> AlbumEntry::fromVariant(const QVariant &value, QString *error)
{
    // An invalid variant converts to JSON null, so fromJson refuses it as not an object.
    return fromJson(QJsonValue::fromVariant(value), error);
}

QVariantMap AlbumEntry::toAlbumRef() const
{
    return QVariantMap{
        {QStringLiteral("type"), type},
        {QStringLiteral("imageId"), imageId},
        {QStringLiteral("title"), titleText()},
        {QStringLiteral("coverUrl"), coverUrlText()},
    };
}
