/*
 * Drives the saving of albums as a list model: an album becomes a row, a worker looks at its
 * folder, and the images still missing pass through the cache and then the worker until the row
 * ends. The path is enqueue, start, onScanned, pump, fetch, onFetched, onPlaced and finishIfDone,
 * and pump runs again as results come in. The album list belongs to the object's own thread; jobs
 * on the worker get copies and post their results back. Replies carry the album's key and run
 * number, which are looked up afresh, so one that arrives late is dropped. Status changes are
 * followed by keepQueue, which rewrites the stored queue, and by changed, which tells the views.
 */
#include "album_downloads.h"

#include "album_save_names.h"
#include "cache_request.h"
#include "custom_cache_manager.h"
#include "display_text.h"
#include "log_printer.h"
#include "platform.h"
#include "server_info.h"
#include "shared_preferences_util.h"
#include "toast.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Milliseconds between two speed samples, and so between two progress updates of a running row.
constexpr int kTickMs = 250;
// Speed is averaged over about this many milliseconds: at one sample per 250 ms that is some 12
// steps, enough to smooth out the jumps between images.
constexpr qint64 kSpeedWindowMs = 3000;

QJsonArray toJson(const QStringList &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

} // namespace

// Created at the first call, which needs the application object to exist: qApp becomes the parent
// and deletes the list when it goes, so the destructor's clean-up runs at quit.
AlbumDownloads *AlbumDownloads::instance()
{
    static AlbumDownloads *downloads = new AlbumDownloads(Config{}, qApp);
    return downloads;
}

AlbumDownloads::AlbumDownloads(Config config, QObject *parent)
    : QAbstractListModel(parent), m_config(std::move(config))
{
    // One worker, in the order handed over: a cancelled copy has removed its part file before
    // the same album's next look at its folder.
    m_files.setMaxThreadCount(1);
    m_ticker.setInterval(kTickMs);
    // The ticker is only wired here; changed() starts it when an album is waiting or running, and
    // tick() stops it when none is left.
    connect(&m_ticker, &QTimer::timeout, this, &AlbumDownloads::tick);
    m_clock.start();
    if (!m_config.resume)
        return;
    // The kept albums need an image server; at start the user chooses one first.
    if (!imageBase().isEmpty()) {
        // Queued, so the albums are resumed from the event loop, after the constructor has
        // returned and its caller has the object.
        QMetaObject::invokeMethod(this, &AlbumDownloads::resumeKept, Qt::QueuedConnection);
    } else {
        // The lambda has to disconnect its own connection, which exists only after connect
        // returns; the shared pointer gives it a place to find the connection later.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(ServerInfo::instance(), &ServerInfo::imageBigBaseChanged, this, [this, once] {
            // A change to an empty base leaves the connection in place, waiting for a usable one.
            if (imageBase().isEmpty())
                return;
            // Disconnected before resuming, so a later change of server does not read the kept
            // queue a second time.
            disconnect(*once);
            resumeKept();
        });
    }
}

AlbumDownloads::~AlbumDownloads()
{
    // A quit in the middle: the downloads stop, the part files being written are removed, and
    // the kept queue resumes the rest at the next start.
    for (Album &album : m_albums) {
        if (album.cancelFlag)
            album.cancelFlag->store(true);
        for (Image &image : album.images) {
            if (image.request)
                image.request->cancel();
        }
    }
    // The jobs post their results to qApp, not to this object, so results may still be queued once
    // it is gone; the QPointer each one carries is null by then and the result is dropped.
    m_files.waitForDone();
}

CustomCacheManager *AlbumDownloads::cache() const
{
    return m_config.cache ? m_config.cache : CustomCacheManager::instance();
}

// Read anew at each use rather than stored, so a server chosen later applies to the next image
// fetched.
QString AlbumDownloads::imageBase() const
{
    return ServerInfo::instance()->imageBigBase();
}

// The configured folder wins over the platform's. The result is empty when the platform offers no
// standard folders.
QString AlbumDownloads::downloadsFolder() const
{
    if (!m_config.downloadsFolder.isEmpty())
        return m_config.downloadsFolder;
    const StandardFolders *folders = Platform::instance().standardFolders();
    return folders ? folders->downloadsFolder() : QString();
}

// Type 2 and image 15 give "2:15". The same text is the key in the stored folder map, so a change
// of format would lose the folders recorded for albums saved earlier.
QString AlbumDownloads::keyFor(int type, int imageId)
{
    return QStringLiteral("%1:%2").arg(type).arg(imageId);
}

// Steps are powers of 1024, and a negative count reads as "0 B".
QString AlbumDownloads::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(qMax<qint64>(bytes, 0));
    // Whole-number division drops the rest: 1536 bytes read "1 KB", and 1048575 bytes, one short
    // of a megabyte, read "1023 KB".
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    // One decimal from here, two for gigabytes: 1572864 bytes read "1.5 MB" and 1610612736 bytes
    // read "1.50 GB".
    if (bytes < 1024ll * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 2);
}

// Static and built from its arguments alone, so it can be called without a list. For Running with
// 3 of 10 done, 1 failed, 2097152 bytes and a speed of 524288, the line is "3 / 10 张 · 2.0 MB ·
// 512 KB/s · 1 张失败".
QString AlbumDownloads::detailText(Status status, int done, int total, int failed, qint64 bytes, qint64 speed)
{
    const QString counts = QStringLiteral("%1 / %2 张").arg(done).arg(total);
    switch (status) {
    case Waiting:
        return QStringLiteral("准备中 · ") + counts;
    case Running: {
        QString text = counts + QStringLiteral(" · ") + sizeText(bytes) + QStringLiteral(" · ") + sizeText(speed)
                       + QStringLiteral("/s");
        if (failed > 0)
            text += QStringLiteral(" · %1 张失败").arg(failed);
        return text;
    }
    case Complete:
        // Complete means no image failed, so the total is also the number saved.
        return QStringLiteral("已完成 · %1 张 · ").arg(total) + sizeText(bytes);
    case Incomplete:
        return QStringLiteral("未完成 · ") + counts + QStringLiteral(" · %1 张失败").arg(failed);
    case Cancelled:
        return QStringLiteral("已取消 · ") + counts;
    case Failed:
        return QStringLiteral("保存失败");
    }
    return QString();
}

// ---- the list ----

int AlbumDownloads::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_albums.size());
}

// QML delegates bind to these names, so renaming one here breaks the bindings that use it.
QHash<int, QByteArray> AlbumDownloads::roleNames() const
{
    return {{KeyRole, "key"},       {TitleRole, "title"},   {FolderRole, "folder"},
            {StatusRole, "status"}, {TotalRole, "total"},   {DoneRole, "done"},
            {FailedRole, "failed"}, {BytesRole, "bytes"},   {SpeedRole, "speed"},
            {ProblemRole, "problem"}, {DetailRole, "detail"}, {RunningRole, "running"}};
}

QVariant AlbumDownloads::data(const QModelIndex &index, int role) const
{
    // An index kept from before a row was removed can point past the end; it gets an empty value.
    if (!index.isValid() || index.row() >= m_albums.size())
        return {};
    const Album &album = m_albums.at(index.row());
    switch (role) {
    case KeyRole: return album.key;
    // An album opened from a link has no title: its folder's name stands in.
    case TitleRole:
        return album.title.isEmpty() ? AlbumSaveNames::folderName(album.title, album.type, album.imageId) : album.title;
    case FolderRole: return QDir::toNativeSeparators(album.folder);
    case StatusRole: return int(album.status);
    case TotalRole: return int(album.images.size());
    case DoneRole: return album.done;
    case FailedRole: return album.failed;
    case BytesRole: return bytesNow(album);
    case SpeedRole: return album.status == Running ? album.speed : 0;
    case ProblemRole: return album.problem;
    case DetailRole:
        return detailText(album.status, album.done, int(album.images.size()), album.failed, bytesNow(album),
                          album.speed);
    case RunningRole: return album.status == Waiting || album.status == Running;
    default: return {};
    }
}

// Counts waiting albums too: one whose folder is still being looked at is already under way for
// the user.
int AlbumDownloads::runningCount() const
{
    int n = 0;
    for (const Album &album : m_albums)
        n += album.status == Waiting || album.status == Running;
    return n;
}

void AlbumDownloads::setPanelOpen(bool open)
{
    if (open == m_panelOpen)
        return;
    m_panelOpen = open;
    emit panelOpenChanged();
}

// The pointer goes into m_albums and holds only until the list gains or loses an album. Callbacks
// therefore keep the key and search again.
AlbumDownloads::Album *AlbumDownloads::find(const QString &key)
{
    for (Album &album : m_albums) {
        if (album.key == key)
            return &album;
    }
    return nullptr;
}

int AlbumDownloads::rowOf(const QString &key) const
{
    for (int i = 0; i < m_albums.size(); ++i) {
        if (m_albums.at(i).key == key)
            return i;
    }
    return -1;
}

// To be called after a change of status: besides refreshing the row, it is where a new running
// count is noticed and announced and where the ticker is started.
void AlbumDownloads::changed(const Album &album)
{
    const int row = rowOf(album.key);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
    // Compared with the last count announced, so the signal goes out when the number differs and
    // not at each refresh of a row.
    const int running = runningCount();
    if (running != m_lastRunning) {
        m_lastRunning = running;
        emit runningCountChanged();
    }
    if (running > 0 && !m_ticker.isActive())
        m_ticker.start();
}

// ---- asking ----

void AlbumDownloads::saveAlbum(int type, int imageId, const QString &title, const QStringList &paths)
{
    // Opened before the album is looked at, so the panel shows even when enqueue has nothing to
    // do. Resumed albums go straight to enqueue and leave the panel as it is.
    setPanelOpen(true);
    enqueue(type, imageId, title, paths, QString());
}

// Adds a new album, or starts again one that has ended, replacing its title and images but keeping
// its row and its folder; the folder argument is used for a new album only.
void AlbumDownloads::enqueue(int type, int imageId, const QString &givenTitle, const QStringList &paths,
                             const QString &folder)
{
    // An album without images would count as complete at once, as 0 done of 0, so none is added.
    if (paths.isEmpty())
        return;
    // A server's title (or one read back from the store), cut before any text item lays it out.
    const QString title = DisplayText::bounded(givenTitle, DisplayText::kNameChars);
    const QString key = keyFor(type, imageId);
    // Names are made from the whole list of paths and matched to them by position, so both lists
    // must keep the same order and length.
    const QStringList names = AlbumSaveNames::fileNames(paths);
    QList<Image> images;
    for (int i = 0; i < paths.size(); ++i)
        images.append(Image{paths.at(i), names.at(i)});
    if (Album *album = find(key)) {
        if (album->status == Waiting || album->status == Running)
            return; // already on its way
        album->title = title;
        album->images = images;
        start(*album);
        return;
    }
    Album album;
    album.key = key;
    album.type = type;
    album.imageId = imageId;
    album.title = title;
    album.folder = folder;
    album.images = images;
    const int row = int(m_albums.size());
    // The row has to be in the list before start, which announces the change by looking the key
    // up.
    beginInsertRows(QModelIndex(), row, row);
    m_albums.append(album);
    endInsertRows();
    emit countChanged();
    start(m_albums.last());
}

// Works on the images the album already has, while enqueue brings a new list. An album on its way
// is left alone, since a restart would throw away its downloads.
void AlbumDownloads::retry(const QString &key)
{
    Album *album = find(key);
    if (!album || album->status == Waiting || album->status == Running)
        return;
    for (Image &image : album->images)
        image = Image{image.path, image.name};
    start(*album);
}

// Begins a fresh run: everything counted so far is reset, the album is stored as unfinished, and
// the worker chooses the folder and looks at what is in it. Nothing is fetched until onScanned has
// the answer.
void AlbumDownloads::start(Album &album)
{
    // Numbers are not reused within this object, so a reply from before a cancel and retry, or
    // from an album removed and added again, fails the comparison with the current run.
    album.run = m_nextRun++;
    // A new flag, not the old one set back to false: a copy left from a cancelled run shares the
    // old flag and must go on seeing it as true.
    album.cancelFlag = std::make_shared<std::atomic_bool>(false);
    album.status = Waiting;
    album.done = 0;
    album.failed = 0;
    album.bytesDone = 0;
    album.speed = 0;
    album.samples.clear();
    album.problem.clear();
    album.scanning = true;
    // Keeps path and name and puts the rest back to defaults, so attempts start from zero and
    // images done earlier are counted anew from the folder.
    for (Image &image : album.images)
        image = Image{image.path, image.name};
    // Comes after the status is set to Waiting, because keepQueue stores waiting and running
    // albums only.
    keepQueue();
    changed(album);

    // The album's own folder comes first, from this session or from the kept queue, then the one
    // recorded when it was last saved; empty when there is neither.
    const QString recorded = !album.folder.isEmpty() ? album.folder : recordedFolder(album.key);
    const QString downloads = downloadsFolder();
    const QString name = AlbumSaveNames::folderName(album.title, album.type, album.imageId);
    // Gathered here, not in the job, because it reads m_albums, which the worker must not touch.
    const QSet<QString> others = foldersHeldByOthers(album.key);
    QStringList names;
    for (const Image &image : album.images)
        names.append(image.name);
    const QString key = album.key;
    const quint64 run = album.run;
    QPointer<AlbumDownloads> guard(this);
    m_files.start([guard, key, run, downloads, name, recorded, others, names] {
        QString error;
        const QString folder = AlbumSaveFiles::chooseFolder(downloads, name, recorded, others, &error);
        AlbumSaveFiles::Scan scan;
        if (!folder.isEmpty())
            scan = AlbumSaveFiles::scan(folder, names);
        // Hands the result back through the event loop of qApp's thread; the guard is tested
        // there, just before the object is used.
        QMetaObject::invokeMethod(qApp, [guard, key, run, folder, scan, error] {
            if (guard)
                guard->onScanned(key, run, folder, scan, error);
        }, Qt::QueuedConnection);
    });
}

// Turns the scan into the album's starting counts. With 10 images, 6 saved and 1 with a problem,
// done is 6, failed is 1, and the other 3 stay Pending for pump.
void AlbumDownloads::onScanned(const QString &key, quint64 run, const QString &folder, const AlbumSaveFiles::Scan &scan,
                               const QString &error)
{
    Album *album = find(key);
    // A cancel keeps the run number, so the status has to be tested as well; otherwise a late scan
    // would set a cancelled album running.
    if (!album || album->run != run || album->status == Cancelled)
        return;
    album->scanning = false;
    const QString failure = !error.isEmpty() ? error : scan.error;
    if (folder.isEmpty() || !failure.isEmpty()) {
        // Both texts go into one arg call, which fills the places in a single pass, so a title
        // containing "%2" is not itself replaced.
        LogPrinter::log(QStringLiteral("Album save: no folder for %1: %2").arg(album->title, failure));
        album->status = Failed;
        album->problem = QStringLiteral("无法创建文件夹");
        // With status Failed the album drops out of the stored queue, so the next start does not
        // try it again; the row stays for a retry by hand.
        keepQueue();
        changed(*album);
        Toast::instance()->show(QStringLiteral("整套保存失败: 无法创建文件夹"), 3000);
        emit albumFinished(key, Failed);
        return;
    }
    album->folder = folder;
    recordFolder(*album);
    // Stored a second time because the folder is known now, and a resumed album should continue in
    // the same one.
    keepQueue();
    for (int i = 0; i < album->images.size() && i < scan.saved.size(); ++i) {
        Image &image = album->images[i];
        if (scan.saved.at(i)) {
            image.state = ImageState::Done;
            image.size = scan.sizes.at(i);
            ++album->done;
            album->bytesDone += image.size;
        } else if (!scan.problems.at(i).isEmpty()) {
            image.state = ImageState::Failed;
            image.problem = scan.problems.at(i);
            ++album->failed;
            if (album->problem.isEmpty())
                album->problem = image.name + QStringLiteral(": ") + image.problem;
        }
    }
    // Set after the saved files are counted: tick samples running albums only, so bytes found on
    // disk are in the first sample and do not show up as download speed.
    album->status = Running;
    changed(*album);
    // Covers the album with nothing left to fetch, which ends here without any request.
    finishIfDone(*album);
    pump();
}

// ---- the images ----

int AlbumDownloads::inFlight() const
{
    int n = 0;
    for (const Album &album : m_albums) {
        for (const Image &image : album.images)
            n += image.state == ImageState::Fetching || image.state == ImageState::Placing;
    }
    return n;
}

// Gives the first Pending image of the first running album that has one, so a later album gets
// slots only when the earlier ones have no image ready. Returns null, with imageIndex untouched,
// when there is none.
AlbumDownloads::Album *AlbumDownloads::nextAlbumWithWork(int *imageIndex)
{
    // Albums in the order they were asked for; each album's images in album order.
    for (Album &album : m_albums) {
        if (album.status != Running)
            continue;
        for (int i = 0; i < album.images.size(); ++i) {
            if (album.images.at(i).state == ImageState::Pending) {
                *imageIndex = i;
                return &album;
            }
        }
    }
    return nullptr;
}

// Fills the free slots; called whenever an image may have become ready or a slot free. With
// maxParallel 3 and 2 images on their way it starts one more. Extra calls do no harm, as the count
// is taken afresh.
void AlbumDownloads::pump()
{
    // Without a server no address can be built; the images stay Pending and no attempt is used up.
    if (imageBase().isEmpty())
        return;
    int running = inFlight();
    while (running < m_config.maxParallel) {
        int index = -1;
        Album *album = nextAlbumWithWork(&index);
        if (!album)
            break;
        // Fetch marks the image Fetching at once, so the next turn of the loop finds a different
        // one.
        fetch(*album, index);
        ++running;
    }
}

// Starts one try of one image. The attempt is counted here, so the first failure is reported with
// attempts at 1.
void AlbumDownloads::fetch(Album &album, int index)
{
    Image &image = album.images[index];
    image.state = ImageState::Fetching;
    image.received = 0;
    ++image.attempts;
    // Plain joining: the slash between base and path has to come from one of the two.
    const QString url = imageBase() + image.path;
    // The cache remembers for the run an answer that was no picture, and keeps a JPEG cut
    // short to show what arrived; saving an album is asked for on purpose, so such an address
    // is fetched anew (as the retry button of a tile does).
    if (!cache()->unreadableReason(url).isEmpty() || cache()->isIncomplete(url))
        cache()->forget(url);
    CacheRequest *request = cache()->getImage(url);
    // Behind everything a person looks at; the cache starts the covers in view first.
    request->setPriority(CacheRequest::Low);
    image.request = request;
    const QString key = album.key;
    const quint64 run = album.run;
    // Progress is only noted here; the views learn of it at the next tick, which spares them an
    // update for each piece of data.
    connect(request, &CacheRequest::progress, this, [this, key, run, index](qint64 received, qint64) {
        Album *a = find(key);
        if (a && a->run == run && index < a->images.size() && a->images[index].state == ImageState::Fetching)
            a->images[index].received = received;
    });
    connect(request, &CacheRequest::finished, this, [this, key, run, index](const QString &file) {
        onFetched(key, run, index, file);
    });
    connect(request, &CacheRequest::failed, this, [this, key, run, index](const QString &error) {
        onFetchFailed(key, run, index, error);
    });
}

// The image is in the cache now; what remains is to copy it into the album's folder on the worker.
// The slot stays taken until onPlaced.
void AlbumDownloads::onFetched(const QString &key, quint64 run, int index, const QString &file)
{
    Album *album = find(key);
    if (!album || album->run != run || album->status != Running)
        return;
    Image &image = album->images[index];
    image.request = nullptr;
    // A JPEG cut short is shown by the viewers but never saved as a whole image.
    if (cache()->isIncomplete(imageBase() + image.path)) {
        // Not final, so it is tried again; by then the cache knows the address as incomplete, and
        // fetch makes it forget the file before asking.
        imageFailed(*album, index, QStringLiteral("The image arrived cut short"), false);
        pump();
        return;
    }
    image.state = ImageState::Placing;
    const QString folder = album->folder;
    const QString name = image.name;
    // The job holds its own share of the flag, so the plain pointer handed to place stays valid
    // even if the album is restarted or removed during the copy.
    const auto cancelFlag = album->cancelFlag;
    QPointer<AlbumDownloads> guard(this);
    m_files.start([guard, key, run, index, file, folder, name, cancelFlag] {
        const AlbumSaveFiles::Placed placed = AlbumSaveFiles::place(file, folder, name, cancelFlag.get());
        QMetaObject::invokeMethod(qApp, [guard, key, run, index, placed] {
            if (guard)
                guard->onPlaced(key, run, index, placed.error, placed.size, placed.cancelled, placed.taken);
        }, Qt::QueuedConnection);
    });
}

// Cancel sets the status before it cancels the requests, so a failure reported because of that
// cancel is ignored here and does not count as a failed image.
void AlbumDownloads::onFetchFailed(const QString &key, quint64 run, int index, const QString &error)
{
    Album *album = find(key);
    if (!album || album->run != run || album->status != Running)
        return;
    album->images[index].request = nullptr;
    imageFailed(*album, index, error, false);
    pump();
}

void AlbumDownloads::onPlaced(const QString &key, quint64 run, int index, const QString &error, qint64 size,
                              bool cancelled, bool taken)
{
    Album *album = find(key);
    if (!album || album->run != run || album->status != Running) {
        pump(); // a slot is free again
        return;
    }
    Image &image = album->images[index];
    if (cancelled) {
        image.state = ImageState::Pending;
    } else if (error.isEmpty()) {
        image.state = ImageState::Done;
        image.size = size;
        // The bytes received give way to the file's size in bytesDone; left standing, they would
        // be counted again if the image were ever fetched again.
        image.received = 0;
        ++album->done;
        album->bytesDone += size;
        changed(*album);
        finishIfDone(*album);
    } else {
        // A taken name is final: another try would meet the same file, so the image fails at once.
        imageFailed(*album, index, error, taken);
    }
    pump();
}

// Either plans another try or gives the image up. The failed count grows only when it is given up,
// so an image between tries keeps its album from ending.
void AlbumDownloads::imageFailed(Album &album, int index, const QString &error, bool final)
{
    Image &image = album.images[index];
    image.received = 0;
    LogPrinter::log(QStringLiteral("Album save: %1 (try %2): %3").arg(image.path).arg(image.attempts).arg(error));
    if (!final && image.attempts < m_config.maxAttempts) {
        image.state = ImageState::Retrying;
        const QString key = album.key;
        const quint64 run = album.run;
        // The delay grows with the attempts: by default 1500 ms after the first failure and 3000
        // ms after the second, while the third gives up, since 3 is not below maxAttempts.
        QTimer::singleShot(m_config.retryDelayMs * image.attempts, this, [this, key, run, index] {
            // The album may have been cancelled, restarted or removed during the delay, so all of
            // it is checked again before the image goes back to Pending.
            Album *a = find(key);
            if (!a || a->run != run || a->status != Running || a->images[index].state != ImageState::Retrying)
                return;
            a->images[index].state = ImageState::Pending;
            pump();
        });
        return;
    }
    image.state = ImageState::Failed;
    // A final error is shown as it came; after used-up tries the row gets a general text and the
    // details are in the log.
    image.problem = final ? error : QStringLiteral("下载失败");
    ++album.failed;
    // The first problem stays; later ones do not replace it.
    if (album.problem.isEmpty())
        album.problem = image.name + QStringLiteral(": ") + image.problem;
    changed(album);
    finishIfDone(album);
}

// Ends a running album once each image is done or failed: 9 done and 1 failed of 10 gives
// Incomplete, 9 done and 0 failed returns early. The new status makes further calls return at the
// first test, so a run is reported once.
void AlbumDownloads::finishIfDone(Album &album)
{
    if (album.status != Running || album.done + album.failed < album.images.size())
        return;
    album.status = album.failed == 0 ? Complete : Incomplete;
    album.speed = 0;
    keepQueue();
    changed(album);
    const QString path = QDir::toNativeSeparators(album.folder);
    // The path is joined on after the numbers are filled in, so a percent sign in a folder's name
    // is not taken for a place to fill.
    const QString text = album.failed == 0
        ? QStringLiteral("整套已保存, 路径:") + path
        : QStringLiteral("整套已保存 %1 / %2 张, %3 张失败, 路径:").arg(album.done).arg(album.images.size()).arg(album.failed) + path;
    // A copy, because the button may be pressed after the album has left the list.
    const QString folder = album.folder;
    Toast::instance()->showWithAction(text, QStringLiteral("打开文件夹"), [folder] {
        // The album's own folder in Downloads: a local path, never an address from outside.
        if (UrlOpener *opener = Platform::instance().urlOpener())
            opener->open(QUrl::fromLocalFile(folder));
    });
    emit albumFinished(album.key, album.status);
}

// ---- the panel's buttons ----

void AlbumDownloads::cancel(const QString &key)
{
    Album *album = find(key);
    if (!album || (album->status != Waiting && album->status != Running))
        return;
    // Set before anything is stopped, so replies caused by the stopping find the album no longer
    // running.
    album->status = Cancelled;
    album->speed = 0;
    if (album->cancelFlag)
        album->cancelFlag->store(true);
    QStringList names;
    for (Image &image : album->images) {
        if (image.request)
            image.request->cancel();
        image.request = nullptr;
        // Done and failed images keep their state, so the row's numbers still match its images.
        if (image.state != ImageState::Done && image.state != ImageState::Failed)
            image.state = ImageState::Pending;
        image.received = 0;
        names.append(image.name);
    }
    keepQueue();
    changed(*album);
    // A copy under way removes its own part file when it sees the flag; this removes any left.
    if (!album->folder.isEmpty()) {
        const QString folder = album->folder;
        // The single worker runs this after a copy already under way and before the scan of a
        // later retry, so it cannot delete part files of the next run.
        m_files.start([folder, names] { AlbumSaveFiles::removeParts(folder, names); });
    }
    // The slots this album held go to the albums after it.
    pump();
}

// Takes away the row only: the saved files and the recorded folder stay, so saving the album again
// finds them. The running count needs no update, as only ended albums get this far.
void AlbumDownloads::remove(const QString &key)
{
    const int row = rowOf(key);
    if (row < 0)
        return;
    const Status status = m_albums.at(row).status;
    if (status == Waiting || status == Running)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_albums.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

// Does nothing for an unknown key or for an album that has no folder yet.
void AlbumDownloads::openFolder(const QString &key) const
{
    for (const Album &album : m_albums) {
        if (album.key == key && !album.folder.isEmpty()) {
            if (UrlOpener *opener = Platform::instance().urlOpener())
                opener->open(QUrl::fromLocalFile(album.folder));
            return;
        }
    }
}

// ---- progress ----

qint64 AlbumDownloads::bytesNow(const Album &album) const
{
    qint64 bytes = album.bytesDone;
    for (const Image &image : album.images) {
        if (image.state == ImageState::Fetching || image.state == ImageState::Placing)
            bytes += image.received;
    }
    return bytes;
}

// Takes one sample per running album and works out the speed from the oldest and newest it keeps.
// From (1000 ms, 2000000 bytes) to (4000 ms, 5000000 bytes) it is 3000000 * 1000 / 3000 = 1000000
// bytes a second.
void AlbumDownloads::tick()
{
    const qint64 now = m_clock.elapsed();
    bool anyRunning = false;
    for (int row = 0; row < m_albums.size(); ++row) {
        Album &album = m_albums[row];
        if (album.status != Running)
            continue;
        anyRunning = true;
        album.samples.append({now, bytesNow(album)});
        // Two samples are kept however old they are, so there is a span to divide by even after a
        // long pause between ticks.
        while (album.samples.size() > 2 && now - album.samples.first().first > kSpeedWindowMs)
            album.samples.removeFirst();
        const auto &first = album.samples.first();
        const auto &last = album.samples.last();
        const qint64 span = last.first - first.first;
        // A first sample alone has no span and gives 0. The total can also shrink, when a failed
        // image's received bytes are dropped, and that too shows as 0.
        album.speed = span > 0 ? qMax<qint64>(0, (last.second - first.second) * 1000 / span) : 0;
        emit dataChanged(index(row), index(row), {BytesRole, SpeedRole, DetailRole});
    }
    // A waiting album keeps the ticker going, although it gives no samples yet.
    if (!anyRunning && runningCount() == 0)
        m_ticker.stop();
}

// ---- what the next run finds ----

void AlbumDownloads::keepQueue()
{
    QJsonArray queue;
    for (const Album &album : m_albums) {
        if (album.status != Waiting && album.status != Running)
            continue;
        QStringList paths;
        for (const Image &image : album.images)
            paths.append(image.path);
        queue.append(QJsonObject{{"type", album.type},
                                 {"imageId", album.imageId},
                                 {"title", album.title},
                                 {"folder", album.folder},
                                 {"paths", toJson(paths)}});
    }
    // With nothing unfinished the key is removed, so resumeKept finds no text and stops at once.
    if (queue.isEmpty())
        SharedPreferencesUtil::remove(QString::fromLatin1(kQueueKey));
    else
        SharedPreferencesUtil::setString(QString::fromLatin1(kQueueKey),
                                         QString::fromUtf8(QJsonDocument(queue).toJson(QJsonDocument::Compact)));
}

void AlbumDownloads::resumeKept()
{
    const QByteArray text = SharedPreferencesUtil::getString(QString::fromLatin1(kQueueKey)).toUtf8();
    if (text.isEmpty())
        return;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (!doc.isArray()) {
        LogPrinter::log(QStringLiteral("Album save: the kept queue does not read: %1").arg(parseError.errorString()));
        SharedPreferencesUtil::remove(QString::fromLatin1(kQueueKey));
        return;
    }
    // The whole queue is in memory before the first enqueue, which rewrites the stored one with
    // just the albums added so far.
    const QJsonArray queue = doc.array();
    for (const QJsonValue &value : queue) {
        const QJsonObject entry = value.toObject();
        const QJsonValue type = entry.value("type");
        const QJsonValue imageId = entry.value("imageId");
        const QJsonArray pathArray = entry.value("paths").toArray();
        QStringList paths;
        for (const QJsonValue &path : pathArray) {
            if (path.isString() && !path.toString().isEmpty())
                paths.append(path.toString());
        }
        // One unreadable path drops the whole album: with a shorter list it would later be
        // reported complete with images missing.
        if (!type.isDouble() || !imageId.isDouble() || paths.isEmpty() || paths.size() != pathArray.size()) {
            LogPrinter::log(QStringLiteral("Album save: a kept album does not read; dropped"));
            continue;
        }
        enqueue(type.toInt(), imageId.toInt(), entry.value("title").toString(), paths, entry.value("folder").toString());
    }
    // Clears dropped entries out of the store, also when not one album could be read and so
    // enqueue never ran.
    keepQueue();
}

// Adds the album to the stored map from key to folder. A missing or unreadable map reads as an
// empty object, so a new one is begun.
void AlbumDownloads::recordFolder(const Album &album)
{
    const QString key = QString::fromLatin1(kFoldersKey);
    QJsonObject folders = QJsonDocument::fromJson(SharedPreferencesUtil::getString(key).toUtf8()).object();
    // Already recorded, as when an album is saved again into the same folder: nothing to write.
    if (folders.value(album.key).toString() == album.folder)
        return;
    folders.insert(album.key, album.folder);
    SharedPreferencesUtil::setString(key, QString::fromUtf8(QJsonDocument(folders).toJson(QJsonDocument::Compact)));
}

QString AlbumDownloads::recordedFolder(const QString &key) const
{
    const QJsonObject folders =
        QJsonDocument::fromJson(SharedPreferencesUtil::getString(QString::fromLatin1(kFoldersKey)).toUtf8()).object();
    return folders.value(key).toString();
}

// Joins the recorded folders with those of the albums in the list. The album's own key is left out
// of both, so its earlier folder remains open to it.
QSet<QString> AlbumDownloads::foldersHeldByOthers(const QString &key) const
{
    QSet<QString> held;
    const QJsonObject folders =
        QJsonDocument::fromJson(SharedPreferencesUtil::getString(QString::fromLatin1(kFoldersKey)).toUtf8()).object();
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        if (it.key() != key)
            held.insert(it.value().toString());
    }
    for (const Album &album : m_albums) {
        if (album.key != key && !album.folder.isEmpty())
            held.insert(album.folder);
    }
    return held;
}
