#pragma once
// The newest-albums feed: "/MostNewImage" in pages of 54, kept for the life of the home
// page. Refreshes are ignored (the paged list reloads only when created anew); go-to-top
// scrolls it while its tab is in front. After each appended page the view returns to where
// the user was.

#include "home_feed_controller.h"
#include "paged_album_list_model.h"

class ImageMostNewPageController : public HomeFeedController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PagedAlbumListModel *model READ model CONSTANT)

public:
    static constexpr const char *kEndpoint = "/MostNewImage";
    static constexpr int kPageSize = 54;

    explicit ImageMostNewPageController(QObject *parent = nullptr);

    PagedAlbumListModel *model() const { return m_model; }

protected:
    void onGoToTopState() override { emit goToTopRequested(); }

private:
    PagedAlbumListModel *m_model;
};
