/*
 * The drawer's labels and routes come from one static table, so the position of an item in
 * entries() is the index openEntry() expects. A row with an empty route leads to the browser
 * instead of a screen.
 */
#include "end_drawer_controller.h"

#include "app_global.h"
#include "route_manager.h"
#include "server_info.h"

namespace {

struct Entry {
    const char *text;
    const char *icon;
    const char *route; // empty: the site's permanent address in the browser
};

const Entry kEntries[] = {
    {"模特大全", "group", "/ModelMainPage"},
    {"所有分类", "grid", "/ClassifyGuide"},
    {"搜索", "search", "/SearchPage"},
    {"下载软件", "download", "/DownloadPage"},
    {"永久地址", "web", ""},
};

} // namespace

QVariantList EndDrawerController::entries()
{
    QVariantList list;
    for (const Entry &entry : kEntries)
        list.append(QVariantMap{{"text", QString::fromUtf8(entry.text)}, {"icon", QString::fromLatin1(entry.icon)}});
    return list;
}

bool EndDrawerController::openEntry(int index)
{
    if (index < 0 || index >= int(std::size(kEntries)))
        return false;
    const QString route = QString::fromLatin1(kEntries[index].route);
    if (route.isEmpty()) {
        // The address is read at the time of the click. The result is false because no screen was
        // pushed, not because the entry failed.
        AppGlobal::openUrl(ServerInfo::instance()->website());
        return false;
    }
    return RouteManager::instance()->push(route);
}
