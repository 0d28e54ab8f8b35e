#pragma once
// A type feed of the home page: a random selection of albums of one type from
// "/RandomImage" ("type", "count" 54), followed by a fixed "到底了" cell. Every load
// replaces the list: when the page is created, on a refresh while its tab is in front, and
// on a pull-down at the top of the grid.

#include "album_list_model.h"
#include "home_feed_controller.h"

struct HttpResult;

class ImageRandomPageController : public HomeFeedController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AlbumListModel *model READ model CONSTANT)
    Q_PROPERTY(int type READ type NOTIFY argumentsChanged)
    Q_PROPERTY(int requestCount READ requestCount CONSTANT)

public:
    static constexpr const char *kEndpoint = "/RandomImage";
    static constexpr int kRequestCount = 54;

    explicit ImageRandomPageController(QObject *parent = nullptr);

    AlbumListModel *model() const { return m_model; }
    int type() const;
    int requestCount() const { return kRequestCount; }

    // Posts "/RandomImage"; the list shows a progress indicator until the answer is applied.
    Q_INVOKABLE void loadDataAsync();

protected:
    void onRefreshState() override { loadDataAsync(); }
    void onGoToTopState() override { emit goToTopRequested(); }

private:
    void onAnswer(const HttpResult &result);

    AlbumListModel *m_model;
    int m_generation = 0;
};
