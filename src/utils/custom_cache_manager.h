#pragma once
// The disk cache through which every album image is downloaded. A cached file is named by a
// hash of its address; a JSON index beside the files records when each was fetched and last
// used. Emptied at every start; within a run a file older than the stale period is fetched
// again, and beyond the file limit the least recently used files go. Only a file that reads as
// an image is kept. One running instance owns the folder (a lock beside it); a second instance
// started on the same folder works in a private folder of its own.
//
// At most 10 downloads run at once. The others wait and start by the priority of the requests
// waiting for them (CacheRequest::Priority), in the order asked within one priority; a waiting
// download that nobody waits for any more (its tiles were scrolled away) is dropped unstarted.
// An ask that finds a free slot and nobody waiting starts at once, so a burst of asks (tiles made
// one after another) has its first downloads on the network while the rest are still asked.
//
// The network work runs on a thread of its own (CacheDownloader), which also keeps the line of
// waiting downloads, so a slot is refilled the moment a download ends; the file work (a
// download's writing, checking and moving into place, and the index's writing) runs on a worker
// (CacheFileWriter). The UI thread hands each download over when it is first asked for, ranks
// it anew or takes it back while it waits, passes on its start and progress and records the
// stored files.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <qqmlintegration.h>

#include "cache_downloader.h"
#include "cache_file_writer.h"
#include "cache_request.h"
#include "qml_singleton.h"

class QLockFile;
class QQmlEngine;

class CustomCacheManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Config {
        QString folder;                        // where the files and the index live
        QString cacheKey = QStringLiteral("customCacheKey");
        qint64 stalePeriodSeconds = 604800;    // 7 days
        int maxFiles = 5000;
        int maxConcurrentDownloads = 10;
        qint64 maxFileBytes = 64ll * 1024 * 1024;
        int transferTimeoutMs = 30000;
        // Whether the index of an earlier run is read. The application's cache is emptied at
        // every start, so it skips the read (up to one existence check per file).
        bool readIndex = true;
    };

    static CustomCacheManager *instance();
    static CustomCacheManager *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }
    // The folder the single instance uses: "customCacheKey" in the temporary folder.
    static QString defaultFolder();

    explicit CustomCacheManager(Config config, QObject *parent = nullptr);
    ~CustomCacheManager() override;

    // Gets an image: a fresh cached file answers without the network (still asynchronously),
    // otherwise it is downloaded, stored and returned. The request is deleted after it ends.
    Q_INVOKABLE CacheRequest *getImage(const QString &url);
    // The path of a fresh cached file for the address, or "" when there is none.
    Q_INVOKABLE QString cachedFile(const QString &url);
    // Fetches an address into the cache ahead of need, unless it is there already; nobody
    // waits for the result, and it starts after everything asked for with a higher priority.
    Q_INVOKABLE void prefetch(const QString &url);
    // Gets the cached file of an address as a file on disk, downloading it when needed.
    void getSingleFile(const QString &url, QObject *context,
                       std::function<void(const QString &filePath, const QString &error)> done);
    // Forgets an address and removes its file.
    Q_INVOKABLE void discard(const QString &url);

    // Answers that are no picture (an empty body, a page of text, a header refused, a file
    // the decoder gives up on) are remembered for the run, so a tile or page that comes back
    // into view fails at once instead of downloading the same answer again; only forget()
    // (a retry button) lets the address be asked for again. Failures on the way (a time-out,
    // an HTTP error, a transfer cut off) are not remembered.
    // Why the address gave no picture this run; "" when it did not fail so.
    Q_INVOKABLE QString unreadableReason(const QString &url) const;
    // A delivered file did not decode: it leaves the cache and the address is remembered.
    Q_INVOKABLE void markUnreadable(const QString &url, const QString &reason = QString());
    // The address is neither cached nor remembered as unreadable: the next ask downloads it.
    Q_INVOKABLE void forget(const QString &url);
    // The cached file of the address is a JPEG cut short (it shows the part that arrived).
    Q_INVOKABLE bool isIncomplete(const QString &url) const;
    // Removes every cached file and the index. The files leave the folder at once (the
    // folder is moved aside in one step and a fresh one takes its place); they are deleted on
    // a worker thread. A download still running keeps its partial file and is stored as usual.
    Q_INVOKABLE void emptyCache();
    // Waits until the files of earlier emptyings are deleted (tests, and the end of the run).
    static void waitForBackgroundDeletes();
    // Ends the cache's work for the rest of the run: the downloads stop (their partial files
    // are removed, nobody hears of them any more), the file worker finishes what it was handed,
    // the index is written and the folder let go. The application's cache does this when the
    // application is about to quit (the single instance is never destroyed); a cache that is
    // destroyed does it then. Asks after it fail at once.
    void shutDown();
    bool isShutDown() const { return m_shutDown; }

    int fileCount() const { return int(m_entries.size()); }
    QString folder() const { return m_config.folder; }
    QString indexPath() const;
    // Writes a pending index change now (it is otherwise written on a worker shortly after a
    // change).
    void flushIndex();
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Downloads on the network, as this thread last heard.
    int downloadsInFlight() const { return m_onNetwork; }

    static QString fileNameFor(const QString &url);

private:
    struct Entry {
        QString file;
        QDateTime fetched;
        QDateTime touched;
        bool incomplete = false; // a JPEG cut short
    };
    struct Download {
        QString url;
        QString fileName; // fileNameFor(url), worked out once
        // Tells this download from a later one of the same address; the downloader knows it by it.
        quint64 serial = 0;
        bool started = false; // on the network (or past it)
        QList<QPointer<CacheRequest>> waiting;
        CacheFileWriter::PartHandle part; // from its hand-over to the downloader until it is stored
    };

    void claimFolder();
    // Deletes a folder moved aside on a worker thread.
    static void deleteInBackground(const QString &folder);
    // Folders moved aside by an earlier run that ended before deleting them.
    void deleteLeftoverTrash();
    QString trashPrefix() const;
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }
    bool isFresh(const Entry &entry) const;
    void loadIndex();
    void scheduleIndexWrite();
    void writeIndexInBackground();
    static void writeIndexFile(const QHash<QString, Entry> &entries, const QString &path, const QString &folder);
    // The highest priority of the requests still waiting for a download; -1 when none waits.
    static int waitingPriority(const Download *download);
    // A waiting request changed its priority or stopped waiting: the download, while it has
    // not started, is ranked anew or, when nobody waits for it any more, taken back.
    void onWaitingChanged(const QString &url, quint64 serial);
    // Forgets a download that never started.
    void dropWaiting(Download *download);
    void handOver(Download *download);
    void onStarted(const QString &url, quint64 serial);
    void onProgress(const QString &url, quint64 serial, qint64 received, qint64 total);
    // Records the stored file and tells the waiting requests.
    void onStored(Download *download, const CacheFileWriter::Outcome &outcome);
    void evictBeyondLimit();

    Config m_config;
    std::function<QDateTime()> m_clock;
    QHash<QString, Entry> m_entries;
    QHash<QString, QString> m_unreadable; // address -> why it gave no picture, for the run
    QHash<QString, Download *> m_downloads; // by address, waiting, running or being stored
    int m_onNetwork = 0;
    CacheFileWriter m_writer;
    CacheDownloader m_downloader; // after the writer, which it hands the chunks to
    quint64 m_nextSerial = 1;
    QTimer m_indexTimer;
    bool m_indexDirty = false;
    std::unique_ptr<QLockFile> m_lock;
    bool m_privateFolder = false;
    bool m_shutDown = false;
};
