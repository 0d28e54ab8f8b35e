#pragma once
// The user's favourite albums from the server ("/GetUserCollectImageInfo"), 54 a page, paged
// like every album grid (PagedAlbumListModel). Unlike the catalogue's lists, the answer's whole
// "data" is encrypted and its "list" is a plain array inside it; the request names the user.
// An entry of a page that is not an album (a favourite whose data went bad) is logged and
// skipped; the others still show, and the next page starts after every element received.

#include "paged_album_list_model.h"

class CollectImageListModel : public PagedAlbumListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int kPageSize = 54;

    explicit CollectImageListModel(QObject *parent = nullptr);

    QJsonObject pageRequest() const override;
};
