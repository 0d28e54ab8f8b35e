#pragma once
// The user's favourite albums from the server ("/GetUserCollectImageInfo"), 54 a page. Unlike
// the catalogue's paged lists, the answer's whole "data" is encrypted and its "list" is a
// plain array inside it. Paging works as in the other album grids: the first page when the
// grid is drawn (repeated while nothing has arrived), the next one when the grid reaches its
// end. A failed next page clears `loading` and the extra cell says "加载失败, 点击重试": a tap
// on it or the next arrival at the end tries again. An entry of a page that is not an album
// (a favourite whose data went bad) is logged and skipped; the others still show, and the
// next page starts after every element received.

#include <QTimer>

#include "album_list_model.h"

struct HttpResult;

class CollectImageListModel : public AlbumListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int nextStart READ nextStart NOTIFY pagingChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY pagingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY pagingChanged)

public:
    static constexpr int kPageSize = 54;
    static constexpr int kRestoreDelayMs = 30;

    explicit CollectImageListModel(QObject *parent = nullptr);

    int nextStart() const { return m_nextStart; }
    int totalCount() const { return m_totalCount; }
    bool loading() const { return m_loading; }
    QString footerText() const override;
    bool footerBusy() const override { return m_loading; }
    bool footerFailed() const override { return m_pageFailed && !m_loading; }
    Q_INVOKABLE bool retryFooter() override { return m_pageFailed && reachedEnd(); }

    Q_INVOKABLE void loadFirstPage();
    Q_INVOKABLE bool reachedEnd();
    Q_INVOKABLE void onScrollUpdate(qreal offset, qreal maxExtent);

signals:
    void pagingChanged();
    void restoreOffsetRequested(qreal offset);

private:
    void requestPage(bool first);
    void onPage(bool first, const HttpResult &result);
    // The page's album entries, bad ones logged and left out; `received` counts them all.
    std::optional<QList<AlbumEntry>> readEntries(const QJsonValue &list, int *received, QString *error);
    int m_nextStart = 0;
    int m_totalCount = 0;
    bool m_loading = false;
    bool m_firstInFlight = false;
    bool m_pageFailed = false; // the last next-page request failed
    qreal m_lastOffset = 0;
    QTimer m_restoreTimer;
};
