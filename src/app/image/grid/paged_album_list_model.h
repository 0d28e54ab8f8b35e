#pragma once
// An album list that the server hands out page by page. A request carries "startIndex"
// (nextStart: the number of albums received so far) and "requestCount" (the page size) plus
// the screen's own keys (`extraRequest`, e.g. a category's "type"); the answer's "data" holds
// "totalCount" and "list", the encrypted JSON array of the page's album entries.
//
//   auto *albums = new PagedAlbumListModel(this);
//   albums->setEndpoint("/Image/AllCategory");
//   albums->setPageSize(50);
//   albums->setExtraRequest({{"type", 12}});
//   albums->loadFirstPage();                // when the list is drawn
//   albums->onScrollUpdate(offset, extent); // on every scroll of the grid
//
// The first page loads when the list is drawn while totalCount is 0 (so a failed or empty
// first load is repeated on the next draw; a delivered one never is). The next page is asked
// for only when the grid has reached its end, while no page request is out and fewer albums
// than totalCount have arrived. A failed next page leaves the albums as they were, clears
// `loading` and logs the error; the extra cell then says "加载失败, 点击重试", and a tap on it
// or the next arrival at the end tries once more. A page that brings nothing while more were
// announced ends the list (the server's count was too high), so the end of the grid does not
// ask for the same page again and again.
//
// Lists whose answers come in another shape give their own page reader (it runs on a worker)
// and, where the request needs more than the extra keys, override pageRequest().

#include <QJsonObject>
#include <QTimer>
#include <QVariantMap>
#include <functional>

#include "album_list_model.h"

struct HttpResult;

class PagedAlbumListModel : public AlbumListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString endpoint READ endpoint WRITE setEndpoint NOTIFY endpointChanged)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(QVariantMap extraRequest READ extraRequest WRITE setExtraRequest NOTIFY extraRequestChanged)
    Q_PROPERTY(int nextStart READ nextStart NOTIFY pagingChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY pagingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY pagingChanged)
    Q_PROPERTY(bool restoresOffset READ restoresOffset WRITE setRestoresOffset NOTIFY restoresOffsetChanged)
    Q_PROPERTY(qreal lastOffset READ lastOffset NOTIFY lastOffsetChanged)

public:
    static constexpr int kRestoreDelayMs = 30;

    // One page as read from an answer.
    struct Page {
        bool ok = false;
        int totalCount = 0;
        QList<AlbumEntry> entries;
        // Elements of the page, entries left out included (-1: as many as `entries`); the
        // next page starts after them.
        int received = -1;
        QString error;
    };
    // Reads a page from the answer's bytes (not yet checked to be JSON) to the request that
    // started at `startIndex`. Runs on a worker thread: it must touch nothing but its arguments.
    using PageReader = std::function<Page(const QByteArray &answer, int startIndex)>;
    // The catalogue's shape: "data" {"totalCount": n, "list": <encrypted JSON array>}.
    static Page readCataloguePage(const QByteArray &answer, int startIndex);

    explicit PagedAlbumListModel(QObject *parent = nullptr);

    QString endpoint() const { return m_endpoint; }
    void setEndpoint(const QString &endpoint);
    int pageSize() const { return m_pageSize; }
    void setPageSize(int pageSize);
    QVariantMap extraRequest() const { return m_extraRequest; }
    void setExtraRequest(const QVariantMap &extra);
    // After each appended page, wait 30 ms and ask the view to return to lastOffset
    // (restoreOffsetRequested) when it is above 1 pixel.
    bool restoresOffset() const { return m_restoresOffset; }
    void setRestoresOffset(bool restores);
    void setPageReader(PageReader reader) { m_readPage = std::move(reader); }

    int nextStart() const { return m_nextStart; }
    int totalCount() const { return m_totalCount; }
    bool loading() const { return m_loading; }
    qreal lastOffset() const { return m_lastOffset; }

    QString footerText() const override;
    bool footerBusy() const override { return m_loading; }
    bool footerFailed() const override { return m_pageFailed && !m_loading; }
    Q_INVOKABLE bool retryFooter() override { return m_pageFailed && reachedEnd(); }

    // The request body of the page starting at nextStart.
    virtual QJsonObject pageRequest() const;

    // The list is drawn: loads the first page unless one has been delivered or is on its way.
    Q_INVOKABLE void loadFirstPage();
    // The grid reached its end: loads the next page when allowed.
    Q_INVOKABLE bool reachedEnd();
    // A scroll update of the grid: `offset` from the top, `maxExtent` the largest offset.
    Q_INVOKABLE void onScrollUpdate(qreal offset, qreal maxExtent);

signals:
    void endpointChanged();
    void pageSizeChanged();
    void extraRequestChanged();
    void pagingChanged();
    void restoresOffsetChanged();
    void lastOffsetChanged();
    // The view should move back to `offset` (1 ms, ease-out).
    void restoreOffsetRequested(qreal offset);
    // A page arrived (`appended` albums) or failed (`error` not empty).
    void pageFinished(int appended, const QString &error);

private:
    void requestPage(bool first);
    void onPage(bool first, const HttpResult &result);
    void finishPage(bool first, const Page &page);

    QString m_endpoint;
    int m_pageSize = 50;
    QVariantMap m_extraRequest;
    PageReader m_readPage = readCataloguePage;
    bool m_restoresOffset = false;
    int m_nextStart = 0;
    int m_totalCount = 0;
    bool m_loading = false;
    bool m_firstInFlight = false;
    bool m_pageFailed = false; // the last next-page request failed
    qreal m_lastOffset = 0;
    QTimer m_restoreTimer;
};
