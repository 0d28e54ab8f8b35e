/*
 * Loads the two favourite lists on demand and opens a category's albums. Each draw method asks for
 * its list only when that list is empty and no load of it is running. The callback clears the flag
 * whatever the result, so drawing the tab again after a failure retries.
 */
#include "collect_page_controller.h"

#include "route_manager.h"
#include "user.h"
#include "user_favourites.h"
#include "user_manager.h"

CollectPageController::CollectPageController(QObject *parent) : QObject(parent) {}

void CollectPageController::drawModels()
{
    if (m_modelsLoading || !UserManager::instance()->user()->collectModelList().isEmpty())
        return;
    // Set before the request goes out, so that even a callback run at once would leave the flag
    // cleared.
    m_modelsLoading = true;
    emit loadingChanged();
    UserFavourites::instance()->getCollectNameData(this, [this](bool) {
        m_modelsLoading = false;
        emit loadingChanged();
    });
}

void CollectPageController::drawAlbums()
{
    if (m_albumsLoading || !UserManager::instance()->user()->collectAlbumList().isEmpty())
        return;
    m_albumsLoading = true;
    emit loadingChanged();
    UserFavourites::instance()->getCollectAlbumData(this, [this](bool) {
        m_albumsLoading = false;
        emit loadingChanged();
    });
}

void CollectPageController::openCategory(const QVariantMap &entry)
{
    RouteManager::instance()->push(QStringLiteral("/ImageCoverUpGlidePage"),
                                   QVariantMap{{"type", entry.value("type").toInt()},
                                               {"typeName", entry.value("type_name").toString()}});
}
