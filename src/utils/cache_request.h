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
    Q_PROPERTY(Priority priority READ priority WRITE setPriority NOTIFY priorityChanged)

public:
    // Which waiting download starts first when more are asked for than may run at once: what
    // a person looks at (High) before the rest (Normal) before what is only prepared ahead
    // (Low). Downloads of equal priority start in the order they were asked for.
    enum Priority { Low, Normal, High };
    Q_ENUM(Priority)

    explicit CacheRequest(QString url, QObject *parent = nullptr) : QObject(parent), m_url(std::move(url)) {}
    QString url() const { return m_url; }
    Priority priority() const { return m_priority; }
    // May change while the download waits (a cover scrolled into view goes ahead).
    void setPriority(Priority priority);

    // Stops telling this caller; a download shared with others goes on.
    Q_INVOKABLE void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Whether the image is on its way from the network: a download waiting for a free slot has
    // not started (a fresh cached file never does).
    bool hasStarted() const { return m_started; }
    void markStarted();

signals:
    void priorityChanged();
    // cancel() was called (once).
    void cancelled();
    // The download this request waits for has started (hasStarted()).
    void started();
    // `total` is -1 while the size is not known.
    void progress(qint64 received, qint64 total);
    void finished(const QString &filePath);
    void failed(const QString &error);

private:
    QString m_url;
    Priority m_priority = Normal;
    bool m_cancelled = false;
    bool m_started = false;
};
