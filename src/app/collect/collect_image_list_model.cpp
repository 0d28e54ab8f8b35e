#include "collect_image_list_model.h"

#include "aes_encrypt.h"
#include "http_request.h"
#include "log_printer.h"
#include "user.h"
#include "user_manager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

CollectImageListModel::CollectImageListModel(QObject *parent) : AlbumListModel(parent)
{
    setHasFooter(true);
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(kRestoreDelayMs);
    connect(&m_restoreTimer, &QTimer::timeout, this, [this] {
        if (m_lastOffset > 1)
            emit restoreOffsetRequested(m_lastOffset);
    });
}

QString CollectImageListModel::footerText() const
{
    if (m_loading)
        return QStringLiteral("努力加载中...");
    if (m_pageFailed)
        return pageFailedText();
    if (m_nextStart >= m_totalCount)
        return QStringLiteral("到底了");
    return QStringLiteral("上拉加载更多");
}

void CollectImageListModel::loadFirstPage()
{
    if (m_totalCount > 0 || m_firstInFlight)
        return;
    m_firstInFlight = true;
    setStatus(Loading);
    requestPage(true);
}

bool CollectImageListModel::reachedEnd()
{
    if (m_loading || m_firstInFlight || m_nextStart >= m_totalCount)
        return false;
    m_loading = true;
    emit pagingChanged();
    notifyFooterChanged();
    requestPage(false);
    return true;
}

void CollectImageListModel::onScrollUpdate(qreal offset, qreal maxExtent)
{
    m_lastOffset = offset;
    if (offset >= maxExtent - 0.5)
        reachedEnd();
}

std::optional<QList<AlbumEntry>> CollectImageListModel::readEntries(const QJsonValue &list, int *received,
                                                                    QString *error)
{
    if (!list.isArray()) {
        *error = QStringLiteral("\"list\" is not an array");
        return std::nullopt;
    }
    const QJsonArray array = list.toArray();
    *received = int(array.size());
    QList<AlbumEntry> entries;
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString why;
        if (std::optional<AlbumEntry> entry = AlbumEntry::fromJson(array.at(i), &why))
            entries.append(*entry);
        else
            LogPrinter::log(QStringLiteral("/GetUserCollectImageInfo: favourite %1 skipped: %2").arg(m_nextStart + i).arg(why));
    }
    return entries;
}

void CollectImageListModel::requestPage(bool first)
{
    const QJsonObject body{{"user_id", UserManager::instance()->user()->userId()},
                           {"startIndex", m_nextStart},
                           {"requestCount", kPageSize}};
    HttpRequest::instance()->post(QStringLiteral("/GetUserCollectImageInfo"), body, this,
                                  [this, first](const HttpResult &result) { onPage(first, result); });
}

void CollectImageListModel::onPage(bool first, const HttpResult &result)
{
    if (first)
        m_firstInFlight = false;
    else
        m_loading = false;

    QString error = result.error;
    std::optional<QList<AlbumEntry>> entries;
    int received = 0; // elements of the page, bad ones included
    int total = -1;
    if (result.ok) {
        const QJsonValue data = result.answer.value(QStringLiteral("data"));
        std::optional<QJsonValue> plain;
        if (!data.isString())
            error = QStringLiteral("the answer has no encrypted \"data\"");
        else
            plain = AesEncrypt::decryptJson(data.toString(), &error);
        if (plain) {
            const QJsonObject object = plain->toObject();
            const double t = object.value(QStringLiteral("totalCount")).toDouble(-1);
            if (!plain->isObject() || t < 0 || std::floor(t) != t || t > 2147483647.0)
                error = QStringLiteral("\"totalCount\" is not a count");
            else {
                total = int(t);
                entries = readEntries(object.value(QStringLiteral("list")), &received, &error);
            }
        }
    }
    m_pageFailed = !entries && !first;
    if (!entries) {
        LogPrinter::log(QStringLiteral("/GetUserCollectImageInfo (startIndex %1) failed: %2").arg(m_nextStart).arg(error));
        emit pagingChanged();
        notifyFooterChanged();
        return; // a first page keeps its progress indicator and is asked again at the next draw
    }
    m_nextStart += received;
    // A page that brings nothing while more were announced ends the list (the server's count
    // was too high), so the end of the grid does not ask for the same page again and again.
    m_totalCount = received == 0 && total > m_nextStart ? m_nextStart : total;
    appendEntries(*entries);
    emit pagingChanged();
    notifyFooterChanged();
    setStatus(Ready);
    if (m_totalCount > 0)
        m_restoreTimer.start();
}
