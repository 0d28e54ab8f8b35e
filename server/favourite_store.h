#pragma once

#include <QJsonArray>
#include <QString>

#include <cstdint>

// The favourites of each user, of three kinds. Each kind is a set keyed by the
// client's "item_id"; adding a favourite that is already there moves it to the front.
namespace FavouriteStore {

enum class Kind { Image, Model, Category };

void add(std::int64_t userId, Kind kind, const QString &itemId, const QString &collect);
void remove(std::int64_t userId, Kind kind, const QString &itemId);

// The stored entries, most recently added first: image and model favourites as the
// JSON objects the client sent, categories as {"type", "type_name"}.
QJsonArray entries(std::int64_t userId, Kind kind);

// A page of the favourite images as album entries, most recently added first.
int imageCount(std::int64_t userId);
QJsonArray imagePage(std::int64_t userId, int startIndex, int count);

} // namespace FavouriteStore
