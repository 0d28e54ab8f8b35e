/*
 * Answers catalogue queries by running SQL and shaping the rows into the JSON that clients
 * receive. Album lists of every kind select the same three columns and go through albumRows and
 * albumEntry, so their entries look alike. Most queries keep to listed albums, but findAlbum,
 * categoryAlbums and the counts in categoryTable include unlisted ones. Only summary() keeps its
 * result; the other functions query the database on each call.
 */
#include "catalogue_store.h"

#include "database.h"
#include "demo_vocabulary.h"

#include <cmath>
#include <mutex>

namespace CatalogueStore {
namespace {

// Mean size of one full-size image on a real server of this kind, for the statistics.
constexpr double kMegabytesPerImage = 0.64;
constexpr int kBannerEntries = 6;
constexpr int kHomeShowTypes = 3;
constexpr int kSearchLimit = 500;

// Expects the columns type, image_id and title in this order, and reads the statement to its end.
// No rows give an empty array.
QJsonArray albumRows(Statement &statement)
{
    QJsonArray entries;
    while (statement.next())
        entries.append(albumEntry(statement.integer(0), statement.int64(1), statement.text(2)));
    return entries;
}

QString likePattern(const QString &text)
{
    QString escaped = text;
    // Backslashes are doubled first; done later, this would also double those added for % and _.
    // The text 5%_a becomes %5\%\_a%, which needs the ESCAPE clause in the query to match
    // literally.
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

} // namespace

QString coverPath(int type, std::int64_t imageId)
{
    return QStringLiteral("/%1/%2/cover.jpg").arg(type).arg(imageId);
}

QString imagePath(int type, std::int64_t imageId, int page)
{
    // Pages are padded to three digits: type 2, image 10001, page 7 gives /2/10001/007.jpg. A page
    // above 999 simply gets a longer name.
    return QStringLiteral("/%1/%2/%3.jpg").arg(type).arg(imageId).arg(page, 3, 10, QLatin1Char('0'));
}

QJsonObject albumEntry(int type, std::int64_t imageId, const QString &title)
{
    return QJsonObject{{"type", type},
                       {"imageId", static_cast<qint64>(imageId)},
                       {"title", title},
                       {"coverUrl", coverPath(type, imageId)}};
}

std::optional<Album> findAlbum(int type, std::int64_t imageId)
{
    // Type and id must both match, so an id under the wrong category is not found. Restricted
    // albums are returned with their flag set, and the caller has to act on it.
    Statement query("SELECT title, image_count, restricted FROM albums "
                    "WHERE type = ? AND image_id = ?");
    query.bindAll(type, imageId);
    if (!query.next())
        return std::nullopt;
    return Album{type, imageId, query.text(0), query.integer(1), query.integer(2) != 0};
}

Page newestAlbums(int startIndex, int count)
{
    Page page;
    Statement total("SELECT COUNT(*) FROM albums WHERE listed = 1");
    // COUNT(*) yields one row even for an empty table, so the result of next() needs no check.
    total.next();
    page.totalCount = total.integer(0);
    Statement query("SELECT type, image_id, title FROM albums WHERE listed = 1 "
                    "ORDER BY image_id DESC LIMIT ? OFFSET ?");
    // The limit is bound before the offset, the reverse of the parameter order. A startIndex past
    // the end gives no entries but still the full total.
    query.bindAll(count, startIndex);
    page.entries = albumRows(query);
    return page;
}

Page categoryAlbums(int type, int startIndex, int count)
{
    Page page;
    // There is no filter on listed here, so the albums of limited categories, which are seeded as
    // unlisted, can be paged through this function.
    Statement total("SELECT COUNT(*) FROM albums WHERE type = ?");
    total.bindAll(type);
    total.next();
    page.totalCount = total.integer(0);
    Statement query("SELECT type, image_id, title FROM albums WHERE type = ? "
                    "ORDER BY image_id DESC LIMIT ? OFFSET ?");
    query.bindAll(type, count, startIndex);
    page.entries = albumRows(query);
    return page;
}

QJsonArray randomAlbums(int count, std::optional<int> type)
{
    // The listed filter applies here as well, so a limited category gives an empty array. When
    // fewer than count albums match, each is returned once and the array is shorter.
    if (type) {
        Statement query("SELECT type, image_id, title FROM albums WHERE listed = 1 AND type = ? "
                        "ORDER BY random() LIMIT ?");
        query.bindAll(*type, count);
        return albumRows(query);
    }
    Statement query("SELECT type, image_id, title FROM albums WHERE listed = 1 "
                    "ORDER BY random() LIMIT ?");
    query.bindAll(count);
    return albumRows(query);
}

QJsonArray modelWorks(std::int64_t modelId)
{
    Statement query("SELECT type, image_id, title FROM albums WHERE listed = 1 AND model_id = ? "
                    "ORDER BY image_id DESC");
    query.bindAll(modelId);
    return albumRows(query);
}

QJsonObject categoryTable()
{
    QJsonObject table;
    // Each group gets an empty array first, so one without categories still appears in the answer.
    for (const auto &group : DemoVocabulary::categoryGroups())
        table.insert(QLatin1String(group.key), QJsonArray());
    // The left join keeps categories without albums, and COUNT(a.image_id) ignores their NULL,
    // giving 0 where COUNT(*) would give 1.
    Statement query("SELECT c.group_key, c.type_name, c.type, COUNT(a.image_id) "
                    "FROM categories c LEFT JOIN albums a ON a.type = c.type "
                    "GROUP BY c.type ORDER BY c.group_key, c.position");
    while (query.next()) {
        const QString group = query.text(0);
        // value() returns a copy, so the extended list has to be inserted again below or the new
        // entry would be lost.
        QJsonArray list = table.value(group).toArray();
        list.append(QJsonObject{
            {"typeName", query.text(1)}, {"type", query.integer(2)}, {"count", query.integer(3)}});
        table.insert(group, list);
    }
    return table;
}

QJsonObject modelTable()
{
    QJsonObject table;
    for (const QString &studio : DemoVocabulary::studioKeys())
        table.insert(studio, QJsonArray());
    // The subquery counts listed albums only, so the number agrees with the length of modelWorks()
    // and a model without any stays in the table with 0.
    Statement query("SELECT m.studio, m.id, m.name, m.head_image_url, "
                    "(SELECT COUNT(*) FROM albums a WHERE a.model_id = m.id AND a.listed = 1) "
                    "FROM models m ORDER BY m.studio, m.position");
    while (query.next()) {
        const QString studio = query.text(0);
        QJsonArray list = table.value(studio).toArray();
        list.append(QJsonObject{{"id", query.integer(1)},
                                {"name", query.text(2)},
                                {"count", query.integer(4)},
                                {"headImageUrl", query.text(3)}});
        table.insert(studio, list);
    }
    return table;
}

SearchResult search(const QString &text, bool desc)
{
    SearchResult result;
    // An empty text would become the pattern %%, which matches every title.
    if (text.isEmpty())
        return result;
    // ?1 is used twice but bound once. The left join lets an album without a model row still match
    // by its title.
    const char *sql = desc
        ? "SELECT a.type, a.image_id, a.title FROM albums a LEFT JOIN models m ON m.id = a.model_id "
          "WHERE a.listed = 1 AND (a.title LIKE ?1 ESCAPE '\\' OR m.name LIKE ?1 ESCAPE '\\') "
          "ORDER BY a.image_id DESC LIMIT ?2"
        : "SELECT a.type, a.image_id, a.title FROM albums a LEFT JOIN models m ON m.id = a.model_id "
          "WHERE a.listed = 1 AND (a.title LIKE ?1 ESCAPE '\\' OR m.name LIKE ?1 ESCAPE '\\') "
          "ORDER BY a.image_id ASC LIMIT ?2";
    Statement query(sql);
    query.bindAll(likePattern(text), kSearchLimit);
    result.albums = albumRows(query);

    // This is an equality test, so it takes the raw text and not the escaped pattern. When two
    // studios hold the same name, the lowest id is chosen.
    Statement model("SELECT id, name, head_image_url FROM models WHERE name = ? COLLATE NOCASE "
                    "ORDER BY id LIMIT 1");
    model.bindAll(text);
    if (model.next()) {
        result.model = QJsonObject{
            {"id", model.integer(0)}, {"name", model.text(1)}, {"headImageUrl", model.text(2)}};
    }
    return result;
}

const Summary &summary()
{
    static Summary cached;
    static std::once_flag once;
    // Threads that arrive during the first computation wait for it, and later calls read the
    // result without a lock. The first call must come after seeding, or the figures of an empty
    // catalogue would be kept.
    std::call_once(once, [] {
        // SUM and MAX give NULL when no album is listed, hence the fallbacks. MAX finds the latest
        // day because ISO dates sort as text.
        Statement totals("SELECT COUNT(*), COALESCE(SUM(image_count), 0), "
                         "COALESCE(MAX(published), '') FROM albums WHERE listed = 1");
        totals.next();
        const std::int64_t images = totals.int64(1);
        // Rounded to two decimals: 100 images make 64 MB, which is 0.0625 GB and is reported as
        // 0.06.
        const double gigabytes = std::round(images * kMegabytesPerImage / 1024.0 * 100.0) / 100.0;
        cached.imageData = QJsonObject{{"cover_count", totals.integer(0)},
                                       {"image_count", static_cast<qint64>(images)},
                                       {"size", gigabytes},
                                       {"update_time", totals.text(2)}};

        Statement banner("SELECT type, image_id, title FROM albums WHERE listed = 1 "
                         "ORDER BY image_id DESC LIMIT ?");
        banner.bindAll(kBannerEntries);
        cached.banner = albumRows(banner);

        // The inner join leaves out categories without listed albums. Ordering by type after the
        // count keeps ties in a stable order.
        Statement types("SELECT c.type, c.type_name FROM categories c "
                        "JOIN albums a ON a.type = c.type AND a.listed = 1 "
                        "GROUP BY c.type ORDER BY COUNT(*) DESC, c.type LIMIT ?");
        types.bindAll(kHomeShowTypes);
        while (types.next())
            cached.homeShowTypes.append(
                QJsonObject{{"type", types.integer(0)}, {"title", types.text(1)}});
    });
    return cached;
}

} // namespace CatalogueStore
