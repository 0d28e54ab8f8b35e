#pragma once
// The network side of the image cache, on a thread of its own: a download's request is made
// there, its chunks are read there and handed to the cache's file writer, and its end is handed
// to the writer to be checked and stored. So covers keep coming while the UI thread is busy
// (building a row of tiles, drawing a frame), and the UI thread only hands downloads over and
// hears how far they got and how they ended.
//
// How far a download got is told on the owner's thread, gathered: however many chunks arrive
// between two turns of the owner's event loop, it hears one report per download, the latest.

#include <QThread>
#include <QUrl>
#include <functional>

#include "cache_file_writer.h"
#include "gathered_calls.h"

class QObject;
class CacheDownloadWorker;

class CacheDownloader
{
public:
    struct Limits {
        qint64 maxFileBytes = 0;
        int transferTimeoutMs = 0;
    };

    struct Job {
        QUrl url;
        CacheFileWriter::PartHandle part; // the chunks go here
        QString target;                   // where the checked file is stored
        // Called on the owner's thread; `total` is -1 while the size is not known.
        std::function<void(qint64 received, qint64 total)> progress;
        // Called on the owner's thread once the file is stored ("") or removed (why).
        std::function<void(const QString &failure)> stored;
    };

    // `owner` lives on the thread that hands the downloads over and must outlive `stop()`.
    CacheDownloader(QObject *owner, CacheFileWriter &writer, Limits limits);
    // Stops, as stop() does.
    ~CacheDownloader();
    CacheDownloader(const CacheDownloader &) = delete;
    CacheDownloader &operator=(const CacheDownloader &) = delete;

    // Starts a download on the network thread.
    void start(Job job);
    // Aborts the downloads still running, without telling anyone, and ends the thread; what
    // they handed the writer may still be in its queue.
    void stop();

private:
    GatheredCalls m_reports; // how far each download got, for the owner
    QThread m_thread;
    CacheDownloadWorker *m_worker = nullptr;
    quint64 m_nextId = 1;
};
