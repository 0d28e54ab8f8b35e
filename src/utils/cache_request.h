#pragma once
// One caller's wait for an image of the disk cache. Several requests for the same address
// share one download; each request is told on its own.

#include <QObject>
#include <qqmlintegration.h>

class CacheRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Obtained from CustomCacheManager")
    Q_PROPERTY(QString url READ url CONSTANT)

public:
    explicit CacheRequest(QString url, QObject *parent = nullptr) : QObject(parent), m_url(std::move(url)) {}
    QString url() const { return m_url; }

    // Stops telling this caller; a download shared with others goes on.
    Q_INVOKABLE void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    // `total` is -1 while the size is not known.
    void progress(qint64 received, qint64 total);
    void finished(const QString &filePath);
    void failed(const QString &error);

private:
    QString m_url;
    bool m_cancelled = false;
};
