/*
 * Follows one image address from the cache or the network to a local file and reports each step to
 * QML. Every new address or reload goes through fetch(), which drops the old request, resets the
 * state and then tries the remembered failures, the cached file and the download, in that order.
 * At most one request is listened to, held in m_request.
 */
#include "cached_image_source.h"

#include "cache_request.h"
#include "custom_cache_manager.h"

CachedImageSource::CachedImageSource(QObject *parent) : QObject(parent) {}

CachedImageSource::~CachedImageSource()
{
    cancel();
}

// Setting the same address again does nothing, even after an error; reload() is the way to retry.
void CachedImageSource::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    fetch();
}

// The value is kept when no request is running, and fetch() passes it to the next one.
void CachedImageSource::setPriority(CacheRequest::Priority priority)
{
    if (m_priority == priority)
        return;
    m_priority = priority;
    if (m_request)
        m_request->setPriority(priority);
    emit priorityChanged();
}

// The cache must forget the address first, or fetch() would answer from the old file or the
// remembered failure.
void CachedImageSource::reload()
{
    if (!m_url.isEmpty())
        CustomCacheManager::instance()->forget(m_url);
    fetch();
}

// Counts only while Ready, so a decode failure reported after a new download began does not spoil
// that download.
void CachedImageSource::markUnreadable()
{
    if (m_status != Ready)
        return;
    m_errorString = QStringLiteral("Image cannot be decoded");
    CustomCacheManager::instance()->markUnreadable(m_url, m_errorString);
    m_localUrl.clear();
    m_incomplete = false;
    m_status = Error;
    emit statusChanged();
}

// Disconnecting keeps a late signal for the old address from writing its file or error into the
// state of the new one.
void CachedImageSource::cancel()
{
    if (m_request) {
        m_request->cancel();
        disconnect(m_request, nullptr, this, nullptr);
    }
    m_request = nullptr;
}

void CachedImageSource::setProgress(qreal progress, bool indeterminate)
{
    if (qFuzzyCompare(m_progress, progress) && m_indeterminate == indeterminate)
        return;
    m_progress = progress;
    m_indeterminate = indeterminate;
    emit progressChanged();
}

void CachedImageSource::setDownloading(bool downloading)
{
    if (m_downloading == downloading)
        return;
    m_downloading = downloading;
    emit downloadingChanged();
}

// localUrl, errorString and incomplete have no signal of their own, so they are set before
// statusChanged is emitted.
void CachedImageSource::fetch()
{
    cancel();
    setDownloading(false);
    m_localUrl.clear();
    m_errorString.clear();
    m_incomplete = false;
    setProgress(0, true);
    if (m_url.isEmpty()) {
        m_status = Null;
        emit statusChanged();
        return;
    }

    CustomCacheManager *cache = CustomCacheManager::instance();
    // An address that gave no picture shows the broken sign at once, without asking again.
    const QString unreadable = cache->unreadableReason(m_url);
    if (!unreadable.isEmpty()) {
        m_errorString = unreadable;
        m_status = Error;
        emit statusChanged();
        return;
    }
    // A cover seen before shows at once, without a progress ring.
    const QString cached = cache->cachedFile(m_url);
    if (!cached.isEmpty()) {
        m_localUrl = QUrl::fromLocalFile(cached);
        m_incomplete = cache->isIncomplete(m_url);
        m_status = Ready;
        setProgress(1, false);
        emit statusChanged();
        return;
    }

    m_status = Loading;
    emit statusChanged();
    m_request = cache->getImage(m_url);
    m_request->setPriority(m_priority);
    // The request may have started before the connections below exist, so its present state is
    // asked for once.
    setDownloading(m_request->hasStarted());
    connect(m_request, &CacheRequest::started, this, [this] { setDownloading(true); });
    connect(m_request, &CacheRequest::progress, this, [this](qint64 received, qint64 total) {
        // 50 of 200 bytes gives 0.25, and the bound holds the fraction at 1 if more arrives than
        // announced. Without a total the progress stays indeterminate.
        if (total > 0)
            setProgress(qBound(0.0, double(received) / double(total), 1.0), false);
        else
            setProgress(0, true);
    });
    connect(m_request, &CacheRequest::finished, this, [this](const QString &path) {
        // Cleared before statusChanged, so a handler that sets a new address does not cancel a
        // request that is already over. m_url is still the address of this request, since a change
        // would have disconnected it.
        m_request = nullptr;
        m_localUrl = QUrl::fromLocalFile(path);
        m_incomplete = CustomCacheManager::instance()->isIncomplete(m_url);
        m_status = Ready;
        setProgress(1, false);
        setDownloading(false);
        emit statusChanged();
    });
    // The progress stays where the download stopped; the next fetch() resets it.
    connect(m_request, &CacheRequest::failed, this, [this](const QString &error) {
        m_request = nullptr;
        m_errorString = error;
        m_status = Error;
        setDownloading(false);
        emit statusChanged();
    });
}
