#pragma once
// The browsing-history grid: the user's opened albums, most recent first, as they were when
// the screen was built.

#include "album_list_model.h"

#include <QObject>
#include <qqmlintegration.h>

class HistoryImagePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AlbumListModel *albums READ albums CONSTANT)

public:
    explicit HistoryImagePageController(QObject *parent = nullptr);

    AlbumListModel *albums() { return &m_albums; }

private:
    AlbumListModel m_albums;
};
