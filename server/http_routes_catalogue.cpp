/*
 * Registers the endpoints that browse and search the album catalogue. Each handler reads its
 * numbers or text from the request, makes one CatalogueStore query and wraps the result, keeping
 * nothing between calls. The wrapper differs by endpoint (encryptedData, doubleEncodedData or
 * pagedData), and a client has to unpack the form its endpoint uses, so they are not
 * interchangeable.
 */
#include "http_routes.h"

#include "catalogue_store.h"

namespace {

constexpr int kCoverRandomCount = 54;
// The error text in /SearchText spells this number out, so change both together.
constexpr int kMaxSearchText = 100;

} // namespace

void addCatalogueRoutes(RouteTable &routes)
{
    routes["/CoverRandom"] = [](const ApiRequest &request) {
        return Answer::doubleEncodedData(request, CatalogueStore::randomAlbums(kCoverRandomCount));
    };

    routes["/RandomImage"] = [](const ApiRequest &request) {
        // The upper bound is the largest 32-bit int, so the cast cannot lose digits.
        const int type = static_cast<int>(request.integer("type", 0, 2147483647));
        const int count = static_cast<int>(request.integer("count", 0, 1000));
        return Answer::encryptedData(
            request, QJsonDocument(CatalogueStore::randomAlbums(count, type)));
    };

    routes["/MostNewImage"] = [](const ApiRequest &request) {
        const int start = request.startIndex();
        const int count = request.requestCount();
        // The page brings the total along with its entries, so the client can work out how many
        // pages there are without a second request.
        const CatalogueStore::Page page = CatalogueStore::newestAlbums(start, count);
        return Answer::pagedData(request, page.totalCount, page.entries);
    };

    routes["/CountTableAllInfo"] = [](const ApiRequest &request) {
        return Answer::encryptedData(request, QJsonDocument(CatalogueStore::categoryTable()));
    };

    routes["/Image/AllCategory"] = [](const ApiRequest &request) {
        const int type = static_cast<int>(request.integer("type", 0, 2147483647));
        const int start = request.startIndex();
        const int count = request.requestCount();
        const CatalogueStore::Page page = CatalogueStore::categoryAlbums(type, start, count);
        return Answer::pagedData(request, page.totalCount, page.entries);
    };

    routes["/GetModelList"] = [](const ApiRequest &request) {
        return Answer::encryptedData(request, QJsonDocument(CatalogueStore::modelTable()));
    };

    routes["/GetWorksList"] = [](const ApiRequest &request) {
        const std::int64_t id = request.integer("id", 0, 2147483647);
        return Answer::doubleEncodedData(request, CatalogueStore::modelWorks(id));
    };

    routes["/SearchText"] = [](const ApiRequest &request) {
        const QString text = request.text("text");
        const bool desc = request.boolean("desc");
        // Exactly 100 UTF-16 units pass; 101 give 400 before the store is searched.
        if (text.size() > kMaxSearchText)
            throw ApiError(400, QStringLiteral("\"text\" is longer than 100 characters"));
        const CatalogueStore::SearchResult result = CatalogueStore::search(text, desc);
        QJsonObject payload{{"list", result.albums},
                            {"enable_collect_model", result.model.has_value()}};
        // model_info is present only when enable_collect_model is true, so a client must look at
        // the flag before reading it.
        if (result.model)
            payload.insert(QStringLiteral("model_info"), *result.model);
        return Answer::encryptedData(request, QJsonDocument(payload));
    };
}
