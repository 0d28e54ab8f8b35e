#pragma once
// The network side of the image cache, on a thread of its own: it keeps the line of downloads
// waiting for a slot and starts the next one there as soon as one ends; a download's request is
// made there, its chunks are read there and handed to the cache's file writer, and its end is
// handed to the writer to be checked and stored. So covers keep coming while the UI thread is
// busy (building a row of tiles, drawing a frame), and the UI thread only hands downloads over,
// ranks or takes back the ones still waiting, and hears when each started, how far it got and
// how it ended.
//
// What the owner hears is told on its thread, gathered and in order: however many chunks
// arrive between two turns of the owner's event loop, it hears one progress report per
// download, the latest; a download's end on the network is told before the start of the one
// that takes its slot.

#include <QMutex>
#include <QThread>
#include <QUrl>
#include <functional>
#include <vector>

#include "cache_file_writer.h"
#include "gathered_calls.h"

class QObject;
class CacheDownloadWorker;

class CacheDownloader
{
public:
    struct Limits {
        int maxRunning = 1; // downloads on the network at once
        qint64 maxFileBytes = 0;
        int transferTimeoutMs = 0;
    };

    struct Job {
        QUrl url;
        CacheFileWriter::PartHandle part; // the chunks go here
        QString target;                   // where the checked file is stored
        // Called on the owner's thread once the download is on the network, and once it has
        // left it (before it is stored).
        std::function<void()> started;
        std::function<void()> left;
        // Called on the owner's thread; `total` is -1 while the size is not known.
        std::function<void(qint64 received, qint64 total)> progress;
        // Called on the owner's thread once the file is stored or removed (why).
        CacheFileWriter::StoredCallback stored;
    };

    // `owner` lives on the thread that hands the downloads over and must outlive `stop()`.
    CacheDownloader(QObject *owner, CacheFileWriter &writer, Limits limits);
    // Stops, as stop() does.
    ~CacheDownloader();
    CacheDownloader(const CacheDownloader &) = delete;
    CacheDownloader &operator=(const CacheDownloader &) = delete;

    // Hands a download over under the owner's number for it (rising, one per download); it
    // starts once fewer than `maxRunning` run, before the waiting ones of lower priority and
    // after those of its own priority handed over earlier.
    void enqueue(quint64 id, Job job, int priority);
    // Ranks a download still waiting anew.
    void setPriority(quint64 id, int priority);
    // Takes back a download that has not started; false once it has (it then goes on).
    bool withdraw(quint64 id);
    // Aborts the downloads still running and drops the waiting ones, without telling anyone,
    // and ends the thread; what they handed the writer may still be in its queue.
    void stop();

private:
    friend class CacheDownloadWorker;

    // The line of downloads waiting for a slot, shared by the owner's and the network thread.
    class Line
    {
    public:
        void add(quint64 id, int priority, Job job);
        void setPriority(quint64 id, int priority);
        bool remove(quint64 id);
        // The first handed over among those of the highest priority, taken out of the line.
        bool takeNext(quint64 *id, Job *job);
        void clear();

    private:
        struct Waiting {
            quint64 id;
            int priority;
            Job job;
        };
        // The waiting download of that number, or the end; under the lock.
        std::vector<Waiting>::iterator find(quint64 id);

        QMutex m_lock;
        std::vector<Waiting> m_waiting; // in the order handed over
    };

    GatheredCalls m_reports; // how far each download got, for the owner
    Line m_line;
    QThread m_thread;
    CacheDownloadWorker *m_worker = nullptr;
};
