#include "paged_album_list_model.h"

#include "album_list_reader.h"
#include "http_request.h"
#include "log_printer.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace {

// Reading buffers for lists of up to 1 MiB of text (some 6,000 albums) are kept per worker.
constexpr qsizetype kKeptReadingBufferText = 1 << 20;

// The count and encrypted list of an answer that is not plainly of the catalogue's shape,
// read the Qt way, which words every reason.
std::optional<AlbumListReader::ListAnswer> readListAnswerObject(const QByteArray &body, QString *error)
{
    const std::optional<QJsonObject> answer = HttpRequest::parseAnswer(body, error);
    if (!answer)
        return std::nullopt;
    const QJsonValue data = answer->value(QStringLiteral("data"));
    if (!data.isObject()) {
        *error = QStringLiteral("answer without a \"data\" object");
        return std::nullopt;
    }
    const QJsonObject object = data.toObject();
    const QJsonValue total = object.value(QStringLiteral("totalCount"));
    const double totalNumber = total.toDouble(-1);
    if (!total.isDouble() || totalNumber < 0 || std::floor(totalNumber) != totalNumber || totalNumber > 2147483647.0) {
        *error = QStringLiteral("\"totalCount\" is not a count");
        return std::nullopt;
    }
    const QJsonValue list = object.value(QStringLiteral("list"));
    if (!list.isString()) {
        *error = QStringLiteral("\"list\" is not a text");
        return std::nullopt;
    }
    // Base64 is Latin-1 or not Base64 at all: the decoder judges the text as it stands.
    return AlbumListReader::ListAnswer{int(totalNumber), list.toString().toLatin1()};
}

} // namespace

PagedAlbumListModel::Page PagedAlbumListModel::readCataloguePage(const QByteArray &answer, int)
{
    Page page;
    // The list of a page of thousands of albums is megabytes of Base64: read straight from
    // the answer's bytes, it is never held as a JSON object's text.
    std::optional<AlbumListReader::ListAnswer> read = AlbumListReader::fastReadListAnswer(answer);
    if (!read)
        read = readListAnswerObject(answer, &page.error);
    if (!read)
        return page;
    std::optional<QList<AlbumEntry>> entries =
        AlbumListReader::fromEncrypted(QByteArrayView(read->encryptedList), &page.error);
    if (!entries)
        return page;
    page.ok = true;
    page.totalCount = read->totalCount;
    page.entries = std::move(*entries);
    return page;
}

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
    if (m_nextStart >= m_totalCount)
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
    if (m_loading || m_firstInFlight || m_nextStart >= m_totalCount)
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
                                  [this, first](const HttpResult &result) { onPage(first, result); },
                                  HttpRequest::AnswerForm::Bytes);
}

void PagedAlbumListModel::onPage(bool first, const HttpResult &result)
{
    if (!result.ok) {
        Page failed;
        failed.error = result.error;
        finishPage(first, failed);
        return;
    }
    // A page of thousands of albums takes milliseconds to decrypt and read: a worker does it,
    // and the result comes back to this thread through a watcher the model owns, so a model
    // closed in the meantime is told nothing. (A continuation with this model as its context
    // would check the context on the worker, where it may already be gone.)
    auto *watcher = new QFutureWatcher<Page>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, first] {
        watcher->deleteLater();
        finishPage(first, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([read = m_readPage, answer = result.body, start = m_nextStart] {
        Page page = read(answer, start);
        // Pages come seconds apart: buffers sized for a list of thousands are not kept for
        // the next page (a usual page's few kilobytes are).
        AlbumListReader::releaseLargeBuffers(kKeptReadingBufferText);
        return page;
    }));
}

void PagedAlbumListModel::finishPage(bool first, const Page &page)
{
    if (first)
        m_firstInFlight = false;
    else
        m_loading = false;

    m_pageFailed = !page.ok && !first;
    if (!page.ok) {
        LogPrinter::log(QStringLiteral("%1 (startIndex %2) failed: %3").arg(m_endpoint).arg(m_nextStart).arg(page.error));
        if (first)
            setError(page.error); // totalCount stays 0: the next draw repeats the first load
        emit pagingChanged();
        notifyFooterChanged();
        emit pageFinished(0, page.error);
        return;
    }

    const int received = page.received >= 0 ? page.received : int(page.entries.size());
    m_nextStart += received;
    m_totalCount = received == 0 && page.totalCount > m_nextStart ? m_nextStart : page.totalCount;
    appendEntries(page.entries);
    emit pagingChanged();
    notifyFooterChanged();
    setStatus(Ready);
    if (m_restoresOffset && m_totalCount > 0)
        m_restoreTimer.start();
    emit pageFinished(int(page.entries.size()), QString());
}
