#pragma once
// Saving whole albums ("下载整套") into the Downloads folder, beside browsing.
//
// Each album saved is one row of this list (the downloads panel shows them): its images go
// into "<Downloads>/<title>/" (AlbumSaveNames), in album order. The images come through the
// image cache (CustomCacheManager: its time-out, size limit and decodable-image check, and a
// file already cached is copied without the network), asked for at Low priority, so the covers
// and pages a person looks at start first, and never more than Config::maxParallel at once, so
// the cache's other slots stay free for browsing. The file work (AlbumSaveFiles) runs on a
// worker: every file is written under a part name and renamed when whole.
//
// Saving an album again, or resuming it, saves only what is missing: the folder is looked at
// first and an image already there is counted done. An image that fails is tried again, up to
// Config::maxAttempts times, a little later each time; then it is reported in its row and the
// rest go on. Cancel stops the album's downloads and removes its part files; the images saved
// stay.
//
// The albums not yet finished are kept in the preference store (key kQueueKey: each album's
// reference, title, folder and image paths) as soon as they are asked for, and resumed when the
// next run has an image server (ServerInfo's full-size base). The folder of every album saved
// is kept too (kFoldersKey), so saving it again finds its folder and two albums with the same
// title never share one.

#include <QAbstractListModel>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>
#include <qqmlintegration.h>

#include "album_save_files.h"
#include "qml_singleton.h"

class CacheRequest;
class CustomCacheManager;
class QQmlEngine;

class AlbumDownloads : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY runningCountChanged)
    Q_PROPERTY(bool panelOpen READ panelOpen WRITE setPanelOpen NOTIFY panelOpenChanged)

public:
    enum Status { Waiting, Running, Complete, Incomplete, Cancelled, Failed };
    Q_ENUM(Status)

    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,
        FolderRole,
        StatusRole,
        TotalRole,
        DoneRole,
        FailedRole,
        BytesRole,
        SpeedRole,
        ProblemRole,
        DetailRole,   // the row's line under the title: counts, bytes, speed or the outcome
        RunningRole,  // Waiting or Running
    };

    struct Config {
        CustomCacheManager *cache = nullptr;   // the application's cache when null
        QString downloadsFolder;               // the platform's Downloads folder when empty
        int maxParallel = 3;                   // images on their way at once, over all albums
        int maxAttempts = 3;                   // tries of one image before it is reported
        int retryDelayMs = 1500;               // before the second try; twice that before the third
        bool resume = true;                    // resume the kept albums once there is an image server
    };

    static constexpr const char *kQueueKey = "albumDownloadQueue";
    static constexpr const char *kFoldersKey = "albumDownloadFolders";

    static AlbumDownloads *instance();
    static AlbumDownloads *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    explicit AlbumDownloads(Config config, QObject *parent = nullptr);
    ~AlbumDownloads() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int runningCount() const;
    bool panelOpen() const { return m_panelOpen; }
    void setPanelOpen(bool open);
    QString downloadsFolder() const;

    // "下载整套": saves the album's images (`paths` relative to the full-size image base) and
    // opens the panel. An album already on its way only opens the panel; one saved before
    // fetches only what is missing.
    Q_INVOKABLE void saveAlbum(int type, int imageId, const QString &title, const QStringList &paths);
    Q_INVOKABLE void cancel(const QString &key);
    // Saves what is missing of a finished, cancelled or failed album again.
    Q_INVOKABLE void retry(const QString &key);
    // Takes a finished, cancelled or failed album off the list.
    Q_INVOKABLE void remove(const QString &key);
    Q_INVOKABLE void openFolder(const QString &key) const;
    // Resumes the albums kept by an earlier run (at start, once there is an image server).
    void resumeKept();

    static QString keyFor(int type, int imageId);
    // "1.2 MB", "850 KB"
    Q_INVOKABLE static QString sizeText(qint64 bytes);
    // The line a row shows under its title.
    static QString detailText(Status status, int done, int total, int failed, qint64 bytes, qint64 speed);

signals:
    void countChanged();
    void runningCountChanged();
    void panelOpenChanged();
    // An album ended (Complete, Incomplete or Failed), after its toast.
    void albumFinished(const QString &key, int status);

private:
    enum class ImageState { Pending, Fetching, Placing, Retrying, Done, Failed };
    struct Image {
        QString path;
        QString name;
        ImageState state = ImageState::Pending;
        int attempts = 0;
        qint64 received = 0; // while fetching
        qint64 size = 0;     // when done
        QPointer<CacheRequest> request;
        QString problem;
    };
    struct Album {
        QString key;
        int type = 0;
        int imageId = 0;
        QString title;
        QString folder;
        Status status = Waiting;
        QList<Image> images;
        int done = 0;
        int failed = 0;
        qint64 bytesDone = 0;
        qint64 speed = 0;
        QString problem; // the album's own failure, or the first image's
        bool scanning = false;
        quint64 run = 0; // tells the replies of this run from those of an earlier one
        std::shared_ptr<std::atomic_bool> cancelFlag;
        QList<QPair<qint64, qint64>> samples; // (ms, bytes) for the speed
    };

    Album *find(const QString &key);
    int rowOf(const QString &key) const;
    void changed(const Album &album);
    void enqueue(int type, int imageId, const QString &title, const QStringList &paths, const QString &folder);
    void start(Album &album);
    void onScanned(const QString &key, quint64 run, const QString &folder, const AlbumSaveFiles::Scan &scan,
                   const QString &error);
    void pump();
    Album *nextAlbumWithWork(int *imageIndex);
    void fetch(Album &album, int index);
    void onFetched(const QString &key, quint64 run, int index, const QString &file);
    void onFetchFailed(const QString &key, quint64 run, int index, const QString &error);
    void onPlaced(const QString &key, quint64 run, int index, const QString &error, qint64 size,
                  bool cancelled, bool taken);
    void imageFailed(Album &album, int index, const QString &error, bool final);
    void finishIfDone(Album &album);
    void tick();
    qint64 bytesNow(const Album &album) const;
    int inFlight() const;
    QString imageBase() const;
    CustomCacheManager *cache() const;

    void keepQueue();
    void recordFolder(const Album &album);
    QSet<QString> foldersHeldByOthers(const QString &key) const;
    QString recordedFolder(const QString &key) const;

    Config m_config;
    QList<Album> m_albums;
    quint64 m_nextRun = 1;
    bool m_panelOpen = false;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    QThreadPool m_files;
    int m_lastRunning = 0;
};
