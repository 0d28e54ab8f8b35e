#include "collect_image_list_model.h"

#include "aes_encrypt.h"
#include "http_request.h"
#include "log_printer.h"
#include "user.h"
#include "user_manager.h"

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
    if (m_totalCount == count())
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
    if (m_loading || m_firstInFlight || count() >= m_totalCount)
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
                entries = AlbumEntry::listFromJson(object.value(QStringLiteral("list")), &error);
            }
        }
    }
    if (!entries) {
        LogPrinter::log(QStringLiteral("/GetUserCollectImageInfo (startIndex %1) failed: %2").arg(m_nextStart).arg(error));
        emit pagingChanged();
        notifyFooterChanged();
        return; // a first page keeps its progress indicator and is asked again at the next draw
    }
    m_totalCount = total;
    appendEntries(*entries);
    m_nextStart += int(entries->size());
    emit pagingChanged();
    notifyFooterChanged();
    setStatus(Ready);
    if (m_totalCount > 0)
        m_restoreTimer.start();
}
