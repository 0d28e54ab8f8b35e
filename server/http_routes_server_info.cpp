/*
 * Answers /ServerInfo with the JSON a client needs to start: version and notices, download paths,
 * image servers and home page data. serverInfo builds the object afresh for each request from
 * build constants, the base URL and the catalogue summary, then the configuration may override it
 * before it is sent.
 */
#include "http_routes.h"

#include "build_config.h"
#include "catalogue_store.h"
#include "config.h"

namespace {

// The three bases are prefixes under /img/, the path the HTTP server routes to its image handler;
// base must not end in a slash, or the result would hold two.
QJsonObject imageServer(bool enable, const QString &name, const QString &tip, const QString &base)
{
    return QJsonObject{{"enable", enable},
                       {"name", name},
                       {"tip", tip},
                       {"image_cover_base", base + QStringLiteral("/img/cover")},
                       {"image_big_base", base + QStringLiteral("/img/big")},
                       {"image_thumbnail_base", base + QStringLiteral("/img/thumb")}};
}

QJsonObject serverInfo(const QString &base)
{
    const QString version = QString::fromLatin1(BuildConfig::version);
    const QString site = QStringLiteral("https://") + QString::fromLatin1(BuildConfig::siteAddress);
    // The version becomes part of each file name below, giving names such as Fotarium-, the
    // version, then -setup.exe. The iOS entry is built from site instead and carries no version.
    const QString downloads = site + QStringLiteral("/download/Fotarium-") + version;
    const QJsonObject downloadPath{
        {"windows_download_path", downloads + QStringLiteral("-setup.exe")},
        {"windows_update_path", downloads + QStringLiteral("-update.zip")},
        {"linux_download_path", downloads + QStringLiteral("-x86_64.AppImage")},
        {"mac_download_path", downloads + QStringLiteral(".dmg")},
        {"android_download_path", downloads + QStringLiteral(".apk")},
        {"ios_download_path", site + QStringLiteral("/download/ios")},
    };
    // Both entries share the same base; the second differs by enable being false and by a tip
    // saying it is under maintenance.
    const QJsonArray imageServers{
        imageServer(true, QStringLiteral("本地图床"), QStringLiteral("与应用服务器同机, 速度最快"), base),
        imageServer(false, QStringLiteral("备用图床"), QStringLiteral("维护中, 暂不可用"), base),
    };
    const CatalogueStore::Summary &summary = CatalogueStore::summary();
    // website comes from the build's site address, while main_server is the base URL passed in, so
    // the two can name different hosts.
    return QJsonObject{
        {"version", version},
        {"update_info", QStringLiteral("1. 新增按模特浏览图集\n2. 看图页面支持定时翻页\n3. 修复已知问题")},
        {"notice", QStringLiteral("欢迎使用 Fotarium! 这里是演示服务器, 所有图集均为程序生成的示例图片。")},
        {"marquee", QStringLiteral("公告: 本服务器为演示环境, 图集每日更新, 欢迎在留言板提出建议和反馈。")},
        {"website", site},
        {"main_server", base},
        {"download_path", downloadPath},
        {"image_server_list", imageServers},
        {"image_banner", summary.banner},
        {"image_data", summary.imageData},
        {"home_show_type_list", summary.homeShowTypes},
    };
}

} // namespace

void addServerInfoRoutes(RouteTable &routes)
{
    routes["/ServerInfo"] = [](const ApiRequest &request) {
        // Overrides are applied last, to the finished object, so they can act on the values set
        // above.
        return Answer::plainData(
            request.config().applyServerInfoOverrides(serverInfo(request.baseUrl()),
                                                      request.baseUrl()));
    };
}
