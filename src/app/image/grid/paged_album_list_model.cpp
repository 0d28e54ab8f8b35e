#include "paged_album_list_model.h"

#include "album_list_reader.h"
#include "http_request.h"
#include "log_printer.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace {

struct Page {
    bool ok = false;
    int totalCount = 0;
    QList<AlbumEntry> entries;
    QString error;
};

// "data" of a paged answer: {"totalCount": n, "list": <encrypted JSON array of entries>}.
Page readPage(const QJsonObject &answer)
{
    Page page;
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isObject()) {
        page.error = QStringLiteral("answer without a \"data\" object");
        return page;
    }
    const QJsonObject object = data.toObject();
    const QJsonValue total = object.value(QStringLiteral("totalCount"));
    const double totalNumber = total.toDouble(-1);
    if (!total.isDouble() || totalNumber < 0 || std::floor(totalNumber) != totalNumber || totalNumber > 2147483647.0) {
        page.error = QStringLiteral("\"totalCount\" is not a count");
        return page;
    }
    const QJsonValue list = object.value(QStringLiteral("list"));
    if (!list.isString()) {
        page.error = QStringLiteral("\"list\" is not a text");
        return page;
    }
    std::optional<QList<AlbumEntry>> entries = AlbumListReader::fromEncrypted(list.toString(), &page.error);
    if (!entries)
        return page;
    page.ok = true;
    page.totalCount = int(totalNumber);
    page.entries = std::move(*entries);
    return page;
}

} // namespace

PagedAlbumListModel::PagedAlbumListModel(QObject *parent) : AlbumListModel(parent)
{
    setHasFooter(true);
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(kRestoreDelayMs);
    connect(&m_restoreTimer, &QTimer::timeout, this, [this] {
        if (m_lastOffset > 1)
            emit restoreOffsetRequested(m_lastOffset);
    });
}

void PagedAlbumListModel::setEndpoint(const QString &endpoint)
{
    if (m_endpoint == endpoint)
        return;
    m_endpoint = endpoint;
    emit endpointChanged();
}

void PagedAlbumListModel::setPageSize(int pageSize)
{
    if (m_pageSize == pageSize || pageSize <= 0)
        return;
    m_pageSize = pageSize;
    emit pageSizeChanged();
}

void PagedAlbumListModel::setExtraRequest(const QVariantMap &extra)
{
    if (m_extraRequest == extra)
        return;
    m_extraRequest = extra;
    emit extraRequestChanged();
}

void PagedAlbumListModel::setRestoresOffset(bool restores)
{
    if (m_restoresOffset == restores)
        return;
    m_restoresOffset = restores;
    emit restoresOffsetChanged();
}

QString PagedAlbumListModel::footerText() const
{
    if (m_loading)
        return QStringLiteral("努力加载中...");
    if (m_pageFailed)
        return pageFailedText();
    if (m_totalCount == count())
        return QStringLiteral("到底了");
    return QStringLiteral("上拉加载更多");
}

QJsonObject PagedAlbumListModel::pageRequest() const
{
    QJsonObject body = QJsonObject::fromVariantMap(m_extraRequest);
    body.insert(QStringLiteral("startIndex"), m_nextStart);
    body.insert(QStringLiteral("requestCount"), m_pageSize);
    return body;
}

void PagedAlbumListModel::loadFirstPage()
{
    if (m_totalCount > 0 || m_firstInFlight || m_loading)
        return;
    m_firstInFlight = true;
    setStatus(Loading);
    requestPage(true);
}

bool PagedAlbumListModel::reachedEnd()
{
    if (m_loading || m_firstInFlight || count() >= m_totalCount)
        return false;
    m_loading = true;
    emit pagingChanged();
    notifyFooterChanged();
    requestPage(false);
    return true;
}

void PagedAlbumListModel::onScrollUpdate(qreal offset, qreal maxExtent)
{
    if (m_restoresOffset && m_lastOffset != offset) {
        m_lastOffset = offset;
        emit lastOffsetChanged();
    }
    // No earlier threshold: only the end itself asks for more (half a pixel of rounding).
    if (offset >= maxExtent - 0.5)
        reachedEnd();
}

void PagedAlbumListModel::requestPage(bool first)
{
    if (m_endpoint.isEmpty()) {
        LogPrinter::log(QStringLiteral("Paged album list without an endpoint"));
        HttpResult result;
        result.error = QStringLiteral("no endpoint");
        QMetaObject::invokeMethod(this, [this, first, result] { onPage(first, result); }, Qt::QueuedConnection);
        return;
    }
    HttpRequest::instance()->post(m_endpoint, pageRequest(), this,
                                  [this, first](const HttpResult &result) { onPage(first, result); });
}

void PagedAlbumListModel::onPage(bool first, const HttpResult &result)
{
    if (!result.ok) {
        finishPage(first, false, 0, {}, result.error);
        return;
    }
    // A page of thousands of albums takes milliseconds to decrypt and read: a worker does it,
    // and the result comes back to this thread through a watcher the model owns, so a model
    // closed in the meantime is told nothing. (A continuation with this model as its context
    // would check the context on the worker, where it may already be gone.)
    auto *watcher = new QFutureWatcher<Page>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, first] {
        watcher->deleteLater();
        const Page page = watcher->result();
        finishPage(first, page.ok, page.totalCount, page.entries, page.error);
    });
    watcher->setFuture(QtConcurrent::run([answer = result.answer] { return readPage(answer); }));
}

void PagedAlbumListModel::finishPage(bool first, bool ok, int totalCount, const QList<AlbumEntry> &entries,
                                     const QString &error)
{
    if (first)
        m_firstInFlight = false;
    else
        m_loading = false;

    m_pageFailed = !ok && !first;
    if (!ok) {
        LogPrinter::log(QStringLiteral("%1 (startIndex %2) failed: %3").arg(m_endpoint).arg(m_nextStart).arg(error));
        if (first)
            setError(error); // totalCount stays 0: the next draw repeats the first load
        emit pagingChanged();
        notifyFooterChanged();
        emit pageFinished(0, error);
        return;
    }

    m_totalCount = totalCount;
    const int received = int(entries.size());
    appendEntries(entries);
    m_nextStart += received;
    emit pagingChanged();
    notifyFooterChanged();
    setStatus(Ready);
    if (m_restoresOffset && m_totalCount > 0)
        m_restoreTimer.start();
    emit pageFinished(received, QString());
}
