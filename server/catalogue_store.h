#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

// Read access to the album catalogue: albums, categories, models, search, and the
// statistics that "/ServerInfo" announces.
namespace CatalogueStore {

struct Album {
    int type = 0;
    std::int64_t imageId = 0;
    QString title;
    int imageCount = 0;
    bool restricted = false;
};

// Image paths, relative to an image server's base addresses.
QString coverPath(int type, std::int64_t imageId);
QString imagePath(int type, std::int64_t imageId, int page);

// An album entry as the lists send it: "type", "imageId", "title", "coverUrl".
QJsonObject albumEntry(int type, std::int64_t imageId, const QString &title);

std::optional<Album> findAlbum(int type, std::int64_t imageId);

struct Page {
    int totalCount = 0;
    QJsonArray entries;
};

// Listed albums, newest first.
Page newestAlbums(int startIndex, int count);
// The albums of one category, newest first.
Page categoryAlbums(int type, int startIndex, int count);
// count listed albums in random order, optionally of one category only.
QJsonArray randomAlbums(int count, std::optional<int> type = std::nullopt);
// Listed albums of one model, newest first; empty for an unknown model.
QJsonArray modelWorks(std::int64_t modelId);

// The category guide: one member per group plus "Limit", each an array of
// {"typeName", "type", "count"}.
QJsonObject categoryTable();
// The model directory: one member per studio, each an array of
// {"id", "name", "count", "headImageUrl"}.
QJsonObject modelTable();

struct SearchResult {
    QJsonArray albums;
    std::optional<QJsonObject> model; // {"id", "name", "headImageUrl"} when text names a model
};
// Albums whose title or model name contains text; desc orders newest first.
SearchResult search(const QString &text, bool desc);

struct Summary {
    QJsonObject imageData;     // "cover_count", "image_count", "size", "update_time"
    QJsonArray banner;         // album entries
    QJsonArray homeShowTypes;  // {"type", "title"}
};
// Computed from the catalogue on first use and kept: the catalogue does not change
// while the server runs.
const Summary &summary();

} // namespace CatalogueStore
