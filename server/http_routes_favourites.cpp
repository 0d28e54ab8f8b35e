/*
 * Registers the endpoints that add, remove and list a user's favourite images, models and
 * categories. The three kinds share their code: adder, remover and loader each build a handler for
 * one Kind, which checks the input, resolves the user's session and then calls FavouriteStore.
 * itemId has to run before collectEntry, which relies on the id's checked form to split and
 * compare it.
 */
#include "http_routes.h"

#include "account_store.h"
#include "favourite_store.h"

#include <QJsonParseError>
#include <QRegularExpression>

namespace {

using FavouriteStore::Kind;

constexpr int kMaxCollectText = 4096;
const QJsonObject kDone{{"code", 200}};

// The user named by "user_id", who must have a session from the caller's address.
std::int64_t sessionUserId(const ApiRequest &request)
{
    // The limit is 2^53 - 1: up to there a double, the usual form of a JSON number, holds each
    // integer exactly.
    const std::int64_t userId = request.integer("user_id", 0, 9007199254740991LL);
    if (!AccountStore::findById(userId))
        throw ApiError(404, QStringLiteral("no such user"));
    if (!AccountStore::hasSession(userId, request.address()))
        throw ApiError(403, QStringLiteral("log in first"));
    return userId;
}

// Image ids join type and image number, as in "3_120"; the other kinds use one number. The digit
// limits keep each part within the range of toLongLong and below 2^53, which isInteger depends on.
QString itemId(const ApiRequest &request, Kind kind)
{
    // Static, so each pattern is built once and then shared by later requests.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,15}$"));
    static const QRegularExpression pair(QStringLiteral("^[0-9]{1,9}_[0-9]{1,15}$"));
    const QString id = request.text("item_id");
    const QRegularExpression &pattern = kind == Kind::Image ? pair : number;
    if (!pattern.match(id).hasMatch())
        throw ApiError(400, kind == Kind::Image
                                ? QStringLiteral("\"item_id\" must be <type>_<imageId>")
                                : QStringLiteral("\"item_id\" must be a decimal number"));
    return id;
}

// A JSON string such as "5" is refused, and so is 5.5 when 5 is expected. Comparing as doubles is
// exact here because the ids have at most 15 digits.
bool isInteger(const QJsonValue &value, qint64 expected)
{
    return value.isDouble() && value.toDouble() == static_cast<double>(expected);
}

// The entry sent with an image or model favourite: a JSON object whose numbers match
// "item_id".
QString collectEntry(const ApiRequest &request, Kind kind, const QString &id)
{
    const QString collect = request.text("collect");
    if (collect.size() > kMaxCollectText)
        throw ApiError(400, QStringLiteral("\"collect\" is too long"));
    // For a category, collect is the plain name and not JSON, so it must skip the parsing below.
    if (kind == Kind::Category) {
        if (collect.isEmpty())
            throw ApiError(400, QStringLiteral("\"collect\" must hold the category name"));
        return collect;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(collect.toUtf8(), &error);
    // On a parse error this is just an empty object; matches, set next, keeps it from being used.
    const QJsonObject entry = document.object();
    bool matches = error.error == QJsonParseError::NoError && document.isObject();
    if (matches && kind == Kind::Image) {
        // The pattern in itemId guarantees an underscore, so both parts exist. For "3_120" the
        // entry must have type 3 and imageId 120, plus a title and coverUrl that are strings.
        const QStringList parts = id.split(u'_');
        matches = isInteger(entry.value(u"type"), parts.at(0).toLongLong())
                  && isInteger(entry.value(u"imageId"), parts.at(1).toLongLong())
                  && entry.value(u"title").isString() && entry.value(u"coverUrl").isString();
    } else if (matches) {
        matches = isInteger(entry.value(u"id"), id.toLongLong()) && entry.value(u"name").isString()
                  && entry.value(u"headImageUrl").isString();
    }
    if (!matches)
        throw ApiError(400, kind == Kind::Image
                                ? QStringLiteral("\"collect\" must be the JSON text of the album "
                                                 "entry named by \"item_id\"")
                                : QStringLiteral("\"collect\" must be the JSON text of the model "
                                                 "entry named by \"item_id\""));
    // The text is returned as the client sent it, not rebuilt from the parsed entry, so additional
    // members stay in it.
    return collect;
}

ApiHandler adder(Kind kind)
{
    // kind is captured by value because the handler outlives this call. Both fields are checked
    // before the session, so malformed input gives 400 even for a caller who is not logged in.
    return [kind](const ApiRequest &request) {
        const QString id = itemId(request, kind);
        const QString collect = collectEntry(request, kind, id);
        FavouriteStore::add(sessionUserId(request), kind, id, collect);
        return Answer::topLevel(kDone);
    };
}

ApiHandler remover(Kind kind)
{
    return [kind](const ApiRequest &request) {
        const QString id = itemId(request, kind);
        // The value is dropped: item_id alone selects the favourite to remove.
        request.text("collect");
        FavouriteStore::remove(sessionUserId(request), kind, id);
        return Answer::topLevel(kDone);
    };
}

ApiHandler loader(Kind kind)
{
    return [kind](const ApiRequest &request) {
        return Answer::doubleEncodedData(request,
                                         FavouriteStore::entries(sessionUserId(request), kind));
    };
}

} // namespace

void addFavouriteRoutes(RouteTable &routes)
{
    routes["/AddCollectImage"] = adder(Kind::Image);
    routes["/CancelCollectImage"] = remover(Kind::Image);
    // In these paths "Name" stands for the Model kind and "Album" for Category, while albums
    // themselves are the Image kind.
    routes["/AddCollectName"] = adder(Kind::Model);
    routes["/CancelCollectName"] = remover(Kind::Model);
    routes["/AddCollectAlbum"] = adder(Kind::Category);
    routes["/CancelCollectAlbum"] = remover(Kind::Category);

    routes["/GetUserCollectImageIdList"] = loader(Kind::Image);
    routes["/GetUserCollectNameInfo"] = loader(Kind::Model);
    routes["/GetUserCollectAlbumInfo"] = loader(Kind::Category);

    routes["/GetUserCollectImageInfo"] = [](const ApiRequest &request) {
        const std::int64_t userId = sessionUserId(request);
        const int start = request.startIndex();
        const int count = request.requestCount();
        // totalCount covers all the user's favourite images, not just the page in list.
        const QJsonObject payload{{"totalCount", FavouriteStore::imageCount(userId)},
                                  {"list", FavouriteStore::imagePage(userId, start, count)}};
        return Answer::encryptedData(request, QJsonDocument(payload));
    };
}
