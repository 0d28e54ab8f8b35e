#pragma once
// An image address fetched through the disk cache, for QML:
//
//   CachedImageSource { id: cover; url: ServerInfo.imageCoverBase + coverUrl }
//   Image { source: cover.localUrl; asynchronous: true; sourceSize: ... }
//
// A fresh cached file is Ready at once; otherwise the download reports its progress (the
// fraction once the size is known, `indeterminate` until then) and ends Ready with the local
// file or Error. `downloading` tells a Loading source whose download is on the network from
// one still waiting for a free slot. A changed address or a destroyed source stops listening to the old request.
// An address that gave no picture this run (CustomCacheManager::unreadableReason) is an Error
// at once, without the network; only reload() asks for it again. A Ready file that is a JPEG
// cut short is `incomplete`: it shows the part that arrived, and reload() fetches it anew.
// `priority` tells the cache which waiting downloads to start first (a cover in view before
// one prepared below it); it may change while the download waits.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <qqmlintegration.h>

#include "cache_request.h"

class CachedImageSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QUrl localUrl READ localUrl NOTIFY statusChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)
    Q_PROPERTY(bool incomplete READ incomplete NOTIFY statusChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY progressChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(CacheRequest::Priority priority READ priority WRITE setPriority NOTIFY priorityChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit CachedImageSource(QObject *parent = nullptr);
    ~CachedImageSource() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    Status status() const { return m_status; }
    QUrl localUrl() const { return m_localUrl; }
    QString errorString() const { return m_errorString; }
    bool incomplete() const { return m_incomplete; }
    qreal progress() const { return m_progress; }
    bool indeterminate() const { return m_indeterminate; }
    bool downloading() const { return m_downloading; }
    CacheRequest::Priority priority() const { return m_priority; }
    void setPriority(CacheRequest::Priority priority);

    // Downloads the address again (after a failure, or over a file cut short), whatever the
    // cache holds or remembers of it.
    Q_INVOKABLE void reload();
    // The delivered file did not decode: it leaves the cache, the address is remembered as
    // giving no picture this run and the source reports an error (reload downloads it again).
    Q_INVOKABLE void markUnreadable();

signals:
    void urlChanged();
    void statusChanged();
    void progressChanged();
    void priorityChanged();
    void downloadingChanged();

private:
    void fetch();
    void cancel();
    void setProgress(qreal progress, bool indeterminate);
    void setDownloading(bool downloading);

    QString m_url;
    Status m_status = Null;
    QUrl m_localUrl;
    QString m_errorString;
    bool m_incomplete = false;
    qreal m_progress = 0;
    bool m_indeterminate = true;
    bool m_downloading = false;
    CacheRequest::Priority m_priority = CacheRequest::Normal;
    QPointer<CacheRequest> m_request;
};
