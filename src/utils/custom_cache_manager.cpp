#include "custom_cache_manager.h"

#include "log_printer.h"
#include "platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>

namespace {

// Set when the application ends: a deletion still running stops after its current file (the
// next start deletes the rest), so the end of the run never waits for thousands of files.
std::atomic<bool> stopDeleting{false};

// The pool that deletes emptied folders; its own, so that waiting for it waits for nothing else.
QThreadPool *deletePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        // No worker may still touch the disk while the process tears down.
        qAddPostRoutine([] {
            stopDeleting = true;
            deletePool()->waitForDone();
        });
        return p;
    }();
    return pool;
}

void deleteFolder(const QString &folder)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (files.hasNext()) {
        if (stopDeleting)
            return;
        QFile::remove(files.next());
    }
    if (!QDir(folder).removeRecursively())
        LogPrinter::log(QStringLiteral("Emptied image cache folder %1 could not be deleted").arg(folder));
}

} // namespace

CustomCacheManager *CustomCacheManager::instance()
{
    static CustomCacheManager *manager = [] {
        Config config;
        config.folder = defaultFolder();
        config.readIndex = false; // emptied at start anyway
        auto *made = new CustomCacheManager(config);
        // Never destroyed: its threads are stopped and its index written when the application
        // is about to quit.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, made, &CustomCacheManager::shutDown);
        return made;
    }();
    return manager;
}

QString CustomCacheManager::defaultFolder()
{
    const StandardFolders *folders = Platform::instance().standardFolders();
    const QString temp = folders ? folders->temporaryFolder() : QDir::tempPath();
    return temp + QStringLiteral("/customCacheKey");
}

CustomCacheManager::CustomCacheManager(Config config, QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_writer(this),
      m_downloader(this, m_writer, {m_config.maxConcurrentDownloads, m_config.maxFileBytes, m_config.transferTimeoutMs})
{
    claimFolder();
    m_indexTimer.setSingleShot(true);
    m_indexTimer.setInterval(200);
    connect(&m_indexTimer, &QTimer::timeout, this, &CustomCacheManager::writeIndexInBackground);
    if (m_config.readIndex)
        loadIndex();
}

CustomCacheManager::~CustomCacheManager()
{
    shutDown();
}

void CustomCacheManager::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Nothing may touch the folder, or call back, once the cache is done: the network stops
    // first, so that nothing more is handed to the writer.
    m_downloader.stop();
    m_writer.waitForIdle();
    // The downloads stored meanwhile are recorded, so that the index names them.
    m_writer.deliverOutcomes();
    flushIndex();
    const auto downloads = m_downloads;
    m_downloads.clear();
    for (Download *download : downloads) {
        if (download->part)
            QFile::remove(download->part->path);
        delete download;
    }
    if (m_privateFolder)
        QDir(m_config.folder).removeRecursively();
    m_lock.reset(); // the folder is free for the next run
}

void CustomCacheManager::claimFolder()
{
    // One running instance owns a cache folder; the lock sits beside the folder so that
    // emptying the folder never removes it. A lock left by a crashed process is stale (its
    // process is gone) and is taken over.
    const QString shared = m_config.folder;
    QDir().mkpath(QFileInfo(shared).absolutePath());
    m_lock = std::make_unique<QLockFile>(shared + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Another instance is running on it: this one keeps its files apart for its lifetime.
        m_lock.reset();
        m_config.folder = shared + QStringLiteral("-") + QString::number(QCoreApplication::applicationPid());
        m_privateFolder = true;
        QDir(m_config.folder).removeRecursively();
        LogPrinter::log(QStringLiteral("Image cache %1 is in use by another instance; using %2").arg(shared, m_config.folder));
    }
    if (m_lock)
        deleteLeftoverTrash();
    QDir().mkpath(m_config.folder);
    // Partial files of a download that never ended (the process was killed) are never served.
    QDir dir(m_config.folder);
    const auto parts = dir.entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : parts)
        dir.remove(name);
}

QString CustomCacheManager::fileNameFor(const QString &url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString CustomCacheManager::indexPath() const
{
    return m_config.folder + QLatin1Char('/') + m_config.cacheKey + QStringLiteral(".json");
}

bool CustomCacheManager::isFresh(const Entry &entry) const
{
    return entry.fetched.secsTo(now()) < m_config.stalePeriodSeconds
        && QFile::exists(m_config.folder + QLatin1Char('/') + entry.file);
}

void CustomCacheManager::loadIndex()
{
    m_entries.clear();
    QFile file(indexPath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        LogPrinter::log(QStringLiteral("Image cache index unreadable; starting empty"));
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonArray list = doc.object().value(QStringLiteral("entries")).toArray();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        LogPrinter::log(QStringLiteral("Image cache index is damaged (%1); starting empty").arg(error.errorString()));
        return;
    }
    for (const QJsonValue &value : list) {
        const QJsonObject o = value.toObject();
        const QString url = o.value(QStringLiteral("url")).toString();
        Entry entry;
        entry.file = o.value(QStringLiteral("file")).toString();
        entry.fetched = QDateTime::fromMSecsSinceEpoch(qint64(o.value(QStringLiteral("fetched")).toDouble()), Qt::UTC);
        entry.touched = QDateTime::fromMSecsSinceEpoch(qint64(o.value(QStringLiteral("touched")).toDouble()), Qt::UTC);
        entry.incomplete = o.value(QStringLiteral("incomplete")).toBool();
        // Only entries that name their own hashed file and whose file exists are kept.
        if (url.isEmpty() || entry.file != fileNameFor(url)
            || !QFile::exists(m_config.folder + QLatin1Char('/') + entry.file))
            continue;
        m_entries.insert(url, entry);
    }
}

void CustomCacheManager::scheduleIndexWrite()
{
    m_indexDirty = true;
    if (!m_indexTimer.isActive())
        m_indexTimer.start();
}

void CustomCacheManager::writeIndexInBackground()
{
    m_indexTimer.stop();
    if (!m_indexDirty)
        return;
    m_indexDirty = false;
    // The entries are shared with the worker until the next change copies them: serialising
    // and writing thousands of entries takes the worker 2 to 20 ms, which a scroll must not wait for.
    m_writer.perform([entries = m_entries, path = indexPath(), folder = m_config.folder] {
        writeIndexFile(entries, path, folder);
    });
}

void CustomCacheManager::flushIndex()
{
    m_indexTimer.stop();
    if (!m_indexDirty)
        return;
    m_indexDirty = false;
    m_writer.waitForIdle(); // an earlier write in the background never lands after this one
    writeIndexFile(m_entries, indexPath(), m_config.folder);
}

void CustomCacheManager::writeIndexFile(const QHash<QString, Entry> &entries, const QString &path, const QString &folder)
{
    QJsonArray list;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QJsonObject entry{
            {QStringLiteral("url"), it.key()},
            {QStringLiteral("file"), it->file},
            {QStringLiteral("fetched"), double(it->fetched.toMSecsSinceEpoch())},
            {QStringLiteral("touched"), double(it->touched.toMSecsSinceEpoch())},
        };
        if (it->incomplete)
            entry.insert(QStringLiteral("incomplete"), true);
        list.append(entry);
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("entries"), list}}).toJson(QJsonDocument::Compact);
    QDir().mkpath(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        LogPrinter::log(QStringLiteral("Image cache index could not be written: %1").arg(file.errorString()));
}

QString CustomCacheManager::cachedFile(const QString &url)
{
    auto it = m_entries.find(url);
    if (it == m_entries.end() || !isFresh(*it))
        return QString();
    it->touched = now();
    scheduleIndexWrite();
    return m_config.folder + QLatin1Char('/') + it->file;
}

bool CustomCacheManager::isIncomplete(const QString &url) const
{
    const auto it = m_entries.constFind(url);
    return it != m_entries.cend() && it->incomplete;
}

QString CustomCacheManager::unreadableReason(const QString &url) const
{
    return m_unreadable.value(url);
}

void CustomCacheManager::markUnreadable(const QString &url, const QString &reason)
{
    if (url.isEmpty())
        return;
    discard(url);
    m_unreadable.insert(url, reason.isEmpty() ? QStringLiteral("Image cannot be decoded") : reason);
}

void CustomCacheManager::forget(const QString &url)
{
    m_unreadable.remove(url);
    discard(url);
}

CacheRequest *CustomCacheManager::getImage(const QString &url)
{
    auto *request = new CacheRequest(url, this);
    // An address that gave no picture this run fails again without the network.
    const auto unreadable = m_unreadable.constFind(url);
    if (unreadable != m_unreadable.cend()) {
        QMetaObject::invokeMethod(this, [request, reason = *unreadable] {
            if (!request->isCancelled())
                emit request->failed(reason);
            request->deleteLater();
        }, Qt::QueuedConnection);
        return request;
    }
    const QString path = cachedFile(url);
    if (!path.isEmpty()) {
        QMetaObject::invokeMethod(this, [request, path] {
            if (!request->isCancelled())
                emit request->finished(path);
            request->deleteLater();
        }, Qt::QueuedConnection);
        return request;
    }
    Download *download = m_downloads.value(url);
    const bool first = !download;
    if (first) {
        download = new Download;
        download->url = url;
        download->fileName = fileNameFor(url);
        download->serial = m_nextSerial++;
        m_downloads.insert(url, download);
    }
    download->waiting.append(request);
    // The download learns of a waiting request's new priority, or of its end, at once (so a
    // prefetch ranked Low right after the ask never starts ahead of a cover in view). For a
    // request going away the look at who still waits is queued, so that it is no longer counted.
    const quint64 serial = download->serial;
    const auto waitingChanged = [this, url, serial] { onWaitingChanged(url, serial); };
    connect(request, &CacheRequest::priorityChanged, this, waitingChanged);
    connect(request, &CacheRequest::cancelled, this, waitingChanged);
    connect(request, &QObject::destroyed, this, waitingChanged, Qt::QueuedConnection);
    if (first)
        handOver(download); // it starts at once when a slot is free and nothing waits ahead
    else if (download->started)
        request->markStarted(); // joining a download already on the network
    return request;
}

void CustomCacheManager::prefetch(const QString &url)
{
    if (!url.isEmpty() && !m_unreadable.contains(url) && cachedFile(url).isEmpty())
        getImage(url)->setPriority(CacheRequest::Low); // deletes itself when the download ends
}

void CustomCacheManager::getSingleFile(const QString &url, QObject *context,
                                       std::function<void(const QString &, const QString &)> done)
{
    CacheRequest *request = getImage(url);
    connect(request, &CacheRequest::finished, context, [done](const QString &path) { done(path, QString()); });
    connect(request, &CacheRequest::failed, context, [done](const QString &error) { done(QString(), error); });
}

int CustomCacheManager::waitingPriority(const Download *download)
{
    int priority = -1;
    for (const QPointer<CacheRequest> &request : download->waiting) {
        if (request && !request->isCancelled())
            priority = qMax(priority, int(request->priority()));
    }
    return priority;
}

void CustomCacheManager::onWaitingChanged(const QString &url, quint64 serial)
{
    Download *download = m_downloads.value(url);
    if (!download || download->serial != serial || download->started)
        return;
    const int priority = waitingPriority(download);
    if (priority >= 0)
        m_downloader.setPriority(serial, priority);
    else if (m_downloader.withdraw(serial))
        dropWaiting(download);
    // Otherwise it started meanwhile and goes on (or, not being a web address, was never
    // handed over and is failing already).
}

void CustomCacheManager::dropWaiting(Download *download)
{
    m_downloads.remove(download->url);
    for (const QPointer<CacheRequest> &request : std::as_const(download->waiting)) {
        if (request)
            request->deleteLater();
    }
    delete download;
}

void CustomCacheManager::handOver(Download *download)
{
    const QUrl url(download->url);
    const QString target = m_config.folder + QLatin1Char('/') + download->fileName;
    if (m_shutDown) {
        // The application is quitting: the ask fails at once, off the network and the disk.
        QMetaObject::invokeMethod(this, [this, download] {
            CacheFileWriter::Outcome outcome;
            outcome.failure = QStringLiteral("The image cache has shut down");
            onStored(download, outcome);
        }, Qt::QueuedConnection);
        return;
    }
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        m_writer.store(CacheFileWriter::newPart(QString()), target,
                       QStringLiteral("Not an image address: %1").arg(download->url),
                       [this, download](const CacheFileWriter::Outcome &outcome) { onStored(download, outcome); });
        return;
    }
    download->part = CacheFileWriter::newPart(target + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128));
    const QString address = download->url;
    const quint64 serial = download->serial;
    m_downloader.enqueue(
        serial,
        {url, download->part, target, [this, address, serial] { onStarted(address, serial); },
         [this] { --m_onNetwork; },
         [this, address, serial](qint64 received, qint64 total) { onProgress(address, serial, received, total); },
         [this, download](const CacheFileWriter::Outcome &outcome) { onStored(download, outcome); }},
        waitingPriority(download));
}

void CustomCacheManager::onStarted(const QString &url, quint64 serial)
{
    ++m_onNetwork;
    Download *download = m_downloads.value(url);
    if (!download || download->serial != serial)
        return;
    download->started = true;
    for (const QPointer<CacheRequest> &request : std::as_const(download->waiting)) {
        if (request)
            request->markStarted();
    }
}

void CustomCacheManager::onProgress(const QString &url, quint64 serial, qint64 received, qint64 total)
{
    // A report may come after its download was stored (the cache was emptied in between).
    const Download *download = m_downloads.value(url);
    if (!download || download->serial != serial)
        return;
    for (const QPointer<CacheRequest> &request : std::as_const(download->waiting)) {
        if (request && !request->isCancelled())
            emit request->progress(received, total);
    }
}

void CustomCacheManager::onStored(Download *download, const CacheFileWriter::Outcome &outcome)
{
    const QString &failure = outcome.failure;
    QString path;
    if (failure.isEmpty()) {
        path = m_config.folder + QLatin1Char('/') + download->fileName;
        const QDateTime stamp = now();
        m_entries.insert(download->url, Entry{download->fileName, stamp, stamp, outcome.incomplete});
        evictBeyondLimit();
        scheduleIndexWrite();
    } else {
        LogPrinter::log(QStringLiteral("Image download failed: %1: %2").arg(download->url, failure));
        // The server answered with something that is no picture: asking again this run would
        // bring the same.
        if (outcome.unreadable)
            m_unreadable.insert(download->url, failure);
    }

    m_downloads.remove(download->url);
    const auto waiting = download->waiting;
    delete download;
    for (const QPointer<CacheRequest> &request : waiting) {
        if (!request)
            continue;
        if (!request->isCancelled()) {
            if (failure.isEmpty())
                emit request->finished(path);
            else
                emit request->failed(failure);
        }
        request->deleteLater();
    }
}

void CustomCacheManager::evictBeyondLimit()
{
    if (m_entries.size() <= m_config.maxFiles)
        return;
    QList<QPair<QDateTime, QString>> byUse;
    byUse.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byUse.append({it->touched, it.key()});
    const qsizetype excess = m_entries.size() - m_config.maxFiles;
    std::partial_sort(byUse.begin(), byUse.begin() + excess, byUse.end());
    for (qsizetype i = 0; i < excess; ++i) {
        const Entry entry = m_entries.take(byUse[i].second);
        QFile::remove(m_config.folder + QLatin1Char('/') + entry.file);
    }
}

void CustomCacheManager::discard(const QString &url)
{
    const auto it = m_entries.constFind(url);
    if (it == m_entries.cend())
        return;
    QFile::remove(m_config.folder + QLatin1Char('/') + it->file);
    m_entries.erase(it);
    scheduleIndexWrite();
}

QString CustomCacheManager::trashPrefix() const
{
    return QFileInfo(m_config.folder).fileName() + QStringLiteral(".emptied-");
}

void CustomCacheManager::deleteInBackground(const QString &folder)
{
    (void)QtConcurrent::run(deletePool(), [folder] { deleteFolder(folder); });
}

void CustomCacheManager::waitForBackgroundDeletes()
{
    deletePool()->waitForDone();
}

void CustomCacheManager::deleteLeftoverTrash()
{
    const QFileInfo folder(m_config.folder);
    const QDir parent = folder.absoluteDir();
    const auto leftovers = parent.entryList({trashPrefix() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    for (const QString &name : leftovers)
        deleteInBackground(parent.filePath(name));
}

void CustomCacheManager::emptyCache()
{
    // The partial files of the downloads handed over stay in use: they are kept, or brought
    // back (one that has not started yet has none so far).
    QStringList running;
    for (const Download *download : std::as_const(m_downloads)) {
        if (download->part)
            running << QFileInfo(download->part->path).fileName();
    }
    const QString folder = m_config.folder;
    const QFileInfo info(folder);
    const QString aside = info.absolutePath() + QLatin1Char('/') + trashPrefix() + QUuid::createUuid().toString(QUuid::Id128);
    // The folder is moved on the writer's thread, in turn with the downloads' chunks (which
    // the network thread hands over meanwhile), so no chunk is written to a folder half moved.
    bool movedAside = false;
    m_writer.performAndWait([&] {
        movedAside = QDir().rename(folder, aside);
        if (!movedAside) {
            // Nothing to move (no folder yet), or the rename was refused: delete in place.
            QDir dir(folder);
            const auto files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString &name : files) {
                if (!running.contains(name))
                    dir.remove(name);
            }
        }
        QDir().mkpath(folder);
        if (!movedAside)
            return;
        for (const QString &name : std::as_const(running)) {
            if (QFile::exists(aside + QLatin1Char('/') + name))
                QFile::rename(aside + QLatin1Char('/') + name, folder + QLatin1Char('/') + name);
        }
    });
    // The files stored before the move are recorded (and so forgotten with the rest).
    m_writer.deliverOutcomes();
    m_entries.clear();
    m_unreadable.clear();
    m_indexDirty = false;
    m_indexTimer.stop();
    // One rename took every file out of use; the deleting happens on a worker, so a start-up
    // with thousands of cached files does not hold up the first frame.
    if (movedAside)
        deleteInBackground(aside);
}
