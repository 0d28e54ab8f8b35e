/*
 * Sets the paged list's endpoint, page size and offset restoring once, while the page is
 * constructed.
 */
#include "image_most_new_page_controller.h"

ImageMostNewPageController::ImageMostNewPageController(QObject *parent)
    : HomeFeedController(parent), m_model(new PagedAlbumListModel(this))
{
    m_model->setEndpoint(QString::fromLatin1(kEndpoint));
    m_model->setPageSize(kPageSize);
    m_model->setRestoresOffset(true);
}
