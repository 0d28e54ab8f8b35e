#pragma once
// The recommendation feed: random albums from "/CoverRandom" under the home banner. Every
// load replaces the list; a refresh while the tab is in front loads again and redraws the
// banner. The answer's "data" decrypts to a JSON string that holds the JSON array of album
// entries; when either decoding fails the previous list stays and the failure is logged.

#include "album_list_model.h"
#include "home_feed_controller.h"

struct HttpResult;

class ImageHomeRandomCommendPageController : public HomeFeedController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AlbumListModel *model READ model CONSTANT)

public:
    static constexpr const char *kEndpoint = "/CoverRandom";

    explicit ImageHomeRandomCommendPageController(QObject *parent = nullptr);

    AlbumListModel *model() const { return m_model; }

    // Posts "/CoverRandom"; the list shows a progress indicator until the answer is applied.
    Q_INVOKABLE void loadDataAsync();

signals:
    // The banner should rebuild its slides.
    void bannerRedrawRequested();

protected:
    void onRefreshState() override;

private:
    void onAnswer(const HttpResult &result);

    AlbumListModel *m_model;
    int m_generation = 0;
};
