/*
 * Stores each user's favourites as rows of kind, item id and a collect text, and lists them newest
 * first by falling seq. For images and models collect is read back as JSON; for categories it is
 * the plain name. imagePage() fills gaps in image entries from the catalogue, while entries()
 * returns stored objects as they are.
 */
#include "favourite_store.h"

#include "catalogue_store.h"
#include "database.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace FavouriteStore {
namespace {

// These words are stored in the table, and imageCount() and imagePage() repeat 'image' in their
// SQL, so after a change here existing rows would no longer be found.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Image:
        return QStringLiteral("image");
    case Kind::Model:
        return QStringLiteral("model");
    case Kind::Category:
        return QStringLiteral("category");
    }
    return {};
}

QJsonObject parsedObject(const QString &text)
{
    // Text that is not a JSON object gives an empty object, without an error.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// An image favourite as an album entry. The client sends all four members when it adds
// the favourite; a missing title or cover is taken from the catalogue.
QJsonObject albumEntryOf(const QJsonObject &stored)
{
    const int type = stored.value(u"type").toInt();
    const qint64 imageId = stored.value(u"imageId").toInteger();
    QString title = stored.value(u"title").toString();
    // The catalogue is asked only when needed; if it finds no album, the title stays empty.
    if (title.isEmpty()) {
        if (const auto album = CatalogueStore::findAlbum(type, imageId))
            title = album->title;
    }
    QJsonObject entry = CatalogueStore::albumEntry(type, imageId, title);
    if (stored.value(u"coverUrl").isString() && !stored.value(u"coverUrl").toString().isEmpty())
        entry.insert(QStringLiteral("coverUrl"), stored.value(u"coverUrl"));
    return entry;
}

} // namespace

void add(std::int64_t userId, Kind kind, const QString &itemId, const QString &collect)
{
    // Deleting first satisfies UNIQUE(user_id, kind, item_id) and gives the row a new seq, so
    // adding an item again moves it to the top. The transaction keeps a failed insert from losing
    // the old row.
    Transaction transaction;
    Statement("DELETE FROM favourites WHERE user_id = ? AND kind = ? AND item_id = ?")
        .bindAll(userId, kindName(kind), itemId)
        .run();
    Statement("INSERT INTO favourites(user_id, kind, item_id, collect) VALUES(?, ?, ?, ?)")
        .bindAll(userId, kindName(kind), itemId, collect)
        .run();
    transaction.commit();
}

void remove(std::int64_t userId, Kind kind, const QString &itemId)
{
    Statement("DELETE FROM favourites WHERE user_id = ? AND kind = ? AND item_id = ?")
        .bindAll(userId, kindName(kind), itemId)
        .run();
}

QJsonArray entries(std::int64_t userId, Kind kind)
{
    Statement query("SELECT item_id, collect FROM favourites WHERE user_id = ? AND kind = ? "
                    "ORDER BY seq DESC");
    query.bindAll(userId, kindName(kind));
    QJsonArray list;
    while (query.next()) {
        if (kind == Kind::Category)
            list.append(QJsonObject{{"type", query.text(0).toInt()}, {"type_name", query.text(1)}});
        else
            list.append(parsedObject(query.text(1)));
    }
    return list;
}

int imageCount(std::int64_t userId)
{
    Statement query("SELECT COUNT(*) FROM favourites WHERE user_id = ? AND kind = 'image'");
    query.bindAll(userId);
    query.next();
    return query.integer(0);
}

QJsonArray imagePage(std::int64_t userId, int startIndex, int count)
{
    Statement query("SELECT collect FROM favourites WHERE user_id = ? AND kind = 'image' "
                    "ORDER BY seq DESC LIMIT ? OFFSET ?");
    // Bound in the order of the SQL, LIMIT before OFFSET. With 25 favourites, startIndex 20 and
    // count 10 give the last 5.
    query.bindAll(userId, count, startIndex);
    QJsonArray list;
    while (query.next())
        list.append(albumEntryOf(parsedObject(query.text(0))));
    return list;
}

} // namespace FavouriteStore
