/*
 * Ties one category number to a paged album model and to that category's favourite flag. setType
 * puts the number in the model's request and reads the flag; toggleCollect changes the flag only
 * when its callback reports the result. m_busy lasts from the request to that callback, so toggles
 * do not overlap.
 */
#include "image_cover_up_glide_page_controller.h"

#include "paged_album_list_model.h"
#include "route_manager.h"
#include "user_favourites.h"

ImageCoverUpGlidePageController::ImageCoverUpGlidePageController(QObject *parent)
    : QObject(parent), m_albums(new PagedAlbumListModel(this))
{
    m_albums->setEndpoint(QStringLiteral("/Image/AllCategory"));
    m_albums->setPageSize(kPageSize);
}

void ImageCoverUpGlidePageController::setType(int type)
{
    // m_type starts at 0, so a first setType(0) looks like a repeat; the extra request is still
    // empty then, which lets that call through.
    if (m_type == type && !m_albums->extraRequest().isEmpty())
        return;
    m_type = type;
    m_albums->setExtraRequest({{"type", type}});
    // Read once, when the screen gets its category.
    setCollected(UserFavourites::instance()->isCollectAlbum(type));
    emit typeChanged();
}

void ImageCoverUpGlidePageController::setTypeName(const QString &name)
{
    if (m_typeName == name)
        return;
    m_typeName = name;
    emit typeNameChanged();
}

void ImageCoverUpGlidePageController::toggleCollect()
{
    if (m_busy)
        return;
    setBusy(true);
    auto *favourites = UserFavourites::instance();
    if (m_collected) {
        favourites->cancelCollectAlbum(m_type, this, [this](bool ok) {
            // A failed removal means the category is still a favourite, hence the negation: ok
            // false gives collected true. When adding, ok is the new flag itself.
            setCollected(!ok);
            setBusy(false);
        });
    } else {
        favourites->addCollectAlbum({{"type", m_type}, {"type_name", m_typeName}}, this, [this](bool ok) {
            setCollected(ok);
            setBusy(false);
        });
    }
}

void ImageCoverUpGlidePageController::goHome()
{
    RouteManager::instance()->push(QStringLiteral("/"));
}

void ImageCoverUpGlidePageController::setCollected(bool collected)
{
    if (m_collected == collected)
        return;
    m_collected = collected;
    emit collectedChanged();
}

void ImageCoverUpGlidePageController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
