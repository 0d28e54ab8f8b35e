/*
 * Registers the endpoint that gives a viewer the image paths of one album. Checks run in order
 * (account, ban, album, restriction), and the first to fail decides the message.
 */
#include "http_routes.h"

#include "account_store.h"
#include "catalogue_store.h"
#include "config.h"

namespace {

// Refusals are ordinary answers, not ApiErrors, with the same three keys as a success, so the
// client can show info directly.
ApiReply refused(const QString &info)
{
    return Answer::topLevel(QJsonObject{{"allow", false}, {"info", info}, {"data", QString()}});
}

} // namespace

void addViewerRoutes(RouteTable &routes)
{
    routes["/Image/ImageUrl"] = [](const ApiRequest &request) {
        const QString account = request.text("account");
        const int type = static_cast<int>(request.integer("type", 0, 2147483647));
        const std::int64_t imageId = request.integer("imageId", 0, 999999999999999LL);
        request.boolean("fromMem"); // the client's cache hint; every answer is fresh here

        if (account.isEmpty() || !AccountStore::findByAccount(account))
            return refused(QStringLiteral("请先登录后再浏览图集"));
        if (request.config().isAccountForbidden(account))
            return refused(QStringLiteral("该账号已被禁用, 无法浏览图集"));
        const auto album = CatalogueStore::findAlbum(type, imageId);
        if (!album)
            return refused(QStringLiteral("该图集不存在或已下架"));
        // Either source is enough to block an album: its own catalogue flag or the server
        // configuration.
        if (album->restricted || request.config().isAlbumRestricted(type, imageId))
            return refused(QStringLiteral("该图集暂未开放浏览, 请欣赏其他图集"));

        QJsonArray paths;
        // Pages count from 1: an imageCount of 3 gives pages 1, 2 and 3.
        for (int page = 1; page <= album->imageCount; ++page)
            paths.append(CatalogueStore::imagePath(type, imageId, page));
        // Only the path list is sealed; allow and info stay readable beside it.
        const QString data = request.sealer().seal(Answer::compact(QJsonDocument(paths)));
        return Answer::topLevel(QJsonObject{{"allow", true}, {"info", QString()}, {"data", data}});
    };
}
