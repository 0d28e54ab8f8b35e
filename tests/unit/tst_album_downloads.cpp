// Saving whole albums against the real fotarium-server: the folder holds exactly the album's
// images, byte for byte as the server sends them; saving again fetches only what is missing; a
// quit in the middle resumes at the next start and completes the set with no part file left
// and no half file under a final name; cancel leaves no part file; a failed image is tried
// again and reported when it keeps failing; the covers a person looks at start before the
// album's waiting images. Also the names and the file rules on their own.
#include "album_downloads.h"
#include "album_save_files.h"
#include "album_save_names.h"
#include "cache_request.h"
#include "custom_cache_manager.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "landscape_mult_big_image_controller.h"
#include "server_info.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "test_images.h"
#include "toast.h"
#include "user_manager.h"
#include "user.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

// The tests lean on the sizes of both albums. With 8 images here, index 7 in the rows of removed
// files is the last image, and index 2 serves as the one that fails.
constexpr int kSmallType = 15;      // 若水社 Vol.002: 8 images
constexpr int kSmallId = 10033;
// Long enough to be caught in the middle: 20 images, three at a time, with a delay of 150 ms each,
// take at least seven rounds, so about a second passes between the first and the last.
constexpr int kLargeType = 102;     // 小鹿酱 Vol.001: 20 images
constexpr int kLargeId = 10018;

// A file that can't be opened reads as empty, so a missing file looks like an empty one. A
// comparison with an image's bytes still fails, as it should.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones too.
QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are asked for so that a stray part file can't escape the exact
    // comparisons. The result is sorted by name, so a list to compare it with has to be sorted
    // too; a folder that doesn't exist gives an empty list.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name);
    return entries;
}

} // namespace

// The server, the preference store and the albums' paths and bytes are set up once in initTestCase
// and shared by the tests; the Downloads folder and the cache are new for each test. A test makes
// its own downloader, and destroying it plays the quit. The server's log keeps growing through the
// run, so tests compare counts taken before and after, not totals.
class TestAlbumDownloads : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FotariumServer> m_server;
    // Declared before m_store, so at the end the store is destroyed first and only then is the
    // folder with its file removed.
    QTemporaryDir m_prefsDir;
    std::unique_ptr<SettingsPreferenceStore> m_store;
    // Filled by loadAlbum in album order. File names are worked out from this order, so index i
    // means the same image in the paths and in AlbumSaveNames::fileNames.
    QHash<QString, QStringList> m_paths;      // by album key
    QHash<QString, QString> m_titles;
    QHash<QString, QByteArray> m_serverBytes; // by path, as a plain GET of the server gives it

    // Per test: a Downloads folder, an empty cache.
    std::unique_ptr<QTemporaryDir> m_downloads;
    // Declared before m_cache for the same reason as the preferences folder: the cache goes before
    // its folder does.
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::unique_ptr<CustomCacheManager> m_cache;

    // The paths begin with a slash, so they are appended to this base as they are.
    QString bigBase() const { return m_server->baseUrl() + QStringLiteral("/img/big"); }

    void newCache(int downloadSlots = 10)
    {
        // The old cache has to go first: assigning a new QTemporaryDir deletes the old folder from
        // the disk.
        m_cache.reset();
        m_cacheDir = std::make_unique<QTemporaryDir>();
        CustomCacheManager::Config config;
        config.folder = m_cacheDir->filePath(QStringLiteral("cache"));
        // The default of 10 is more than the three images an album loads at once, so the cache
        // holds nothing back unless a test asks for fewer slots.
        config.maxConcurrentDownloads = downloadSlots;
        m_cache = std::make_unique<CustomCacheManager>(config);
    }

    // Each call gives an independent downloader that shares only the preferences, the Downloads
    // folder and the current cache with earlier ones. Resume is off by default, so only the tests
    // about the kept queue start from it.
    std::unique_ptr<AlbumDownloads> downloads(int parallel = 3, int retryDelayMs = 200, bool resume = false)
    {
        AlbumDownloads::Config config;
        config.cache = m_cache.get();
        config.downloadsFolder = m_downloads->path();
        config.maxParallel = parallel;
        config.retryDelayMs = retryDelayMs;
        config.resume = resume;
        return std::make_unique<AlbumDownloads>(config);
    }

    // The album must have been through loadAlbum: for an unknown key the hash lookups give an
    // empty title and an empty list of paths, without an error.
    void save(AlbumDownloads &d, int type, int imageId)
    {
        const QString key = AlbumDownloads::keyFor(type, imageId);
        d.saveAlbum(type, imageId, m_titles.value(key), m_paths.value(key));
    }

    // Waits for the album's end and gives its status.
    int awaitEnd(AlbumDownloads &d, const QString &key, int timeoutMs = 30000)
    {
        // The spy is attached before the status is read, so an end can't slip in between the two.
        QSignalSpy finished(&d, &AlbumDownloads::albumFinished);
        const int row = rowOf(d, key);
        // An album that has already ended is answered from the model without waiting. After a
        // second save or a retry the answer is therefore about the new run only if that call has
        // changed the status before it returned. Cancelled is not in the list below, so a retried
        // album is waited for through the signal.
        const int status = row >= 0 ? d.data(d.index(row), AlbumDownloads::StatusRole).toInt() : -1;
        if (status == AlbumDownloads::Complete || status == AlbumDownloads::Incomplete
            || status == AlbumDownloads::Failed)
            return status;
        // At most 600 rounds of 50 ms with the default timeout. The signal carries the key first
        // and the status second, and ends of other albums are passed over.
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            for (const QList<QVariant> &args : std::as_const(finished)) {
                if (args.at(0).toString() == key)
                    return args.at(1).toInt();
            }
            // The wait also runs the event loop, without which no download would move on.
            QTest::qWait(50);
        }
        return -1;
    }

    // Gives -1 for a key that isn't listed, which awaitEnd allows for: it then waits for the
    // signal alone.
    static int rowOf(const AlbumDownloads &d, const QString &key)
    {
        for (int row = 0; row < d.rowCount(); ++row) {
            if (d.data(d.index(row), AlbumDownloads::KeyRole).toString() == key)
                return row;
        }
        return -1;
    }
    static QVariant role(const AlbumDownloads &d, const QString &key, int role)
    {
        // The album has to be listed: for an unknown key the row is -1, which makes an invalid
        // index.
        return d.data(d.index(rowOf(d, key)), role);
    }

    QString folderOf(const AlbumDownloads &d, const QString &key)
    {
        // The tests compare this with paths built by QDir, which use forward slashes on every
        // platform, so native separators are turned back first.
        return QDir::fromNativeSeparators(role(d, key, AlbumDownloads::FolderRole).toString());
    }

    // The folder holds exactly the album's images under their names, each as the server sends it.
    void verifyWholeAlbum(const QString &folder, const QString &key)
    {
        // The list of entries is compared first, so a missing image, an extra file or a leftover
        // part file fails before any bytes are read. A check that fails in here returns only from
        // this helper; the test is marked as failed, but the caller goes on.
        const QStringList paths = m_paths.value(key);
        QStringList expected = AlbumSaveNames::fileNames(paths);
        expected.sort();
        QCOMPARE(entriesOf(folder), expected);
        // The names again in album order: the sorted copy above no longer lines up with the paths.
        const QStringList names = AlbumSaveNames::fileNames(paths);
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY2(readAll(QDir(folder).filePath(names.at(i))) == m_serverBytes.value(paths.at(i)),
                     qPrintable(names.at(i)));
    }

    // GETs for the album's full-size images the server has answered so far.
    int imageRequests(const QString &key)
    {
        // The log is read once, so the counts for all the paths belong to the same moment. They
        // include the plain GETs made by loadAlbum.
        const QByteArray log = m_server->log();
        int n = 0;
        for (const QString &path : m_paths.value(key))
            n += log.count(QByteArray("GET /img/big") + path.toUtf8() + ' ');
        return n;
    }
    int requestsFor(const QString &path)
    {
        // The space after the path ends it in the request line, so a longer path that begins the
        // same way isn't counted.
        return int(m_server->log().count(QByteArray("GET /img/big") + path.toUtf8() + ' '));
    }

    void loadAlbum(int type, int imageId)
    {
        // The paths come from the controller that opens an album, so the base address and the
        // registered account must be in place before this runs.
        LandscapeMultBigImageController c;
        c.setArguments({{"type", type}, {"imageId", imageId}, {"title", QString()}, {"coverUrl", QString()}});
        c.build();
        QTRY_VERIFY_WITH_TIMEOUT(c.loaded(), 10000);
        QVERIFY(c.imageCount() > 0);
        const QString key = AlbumDownloads::keyFor(type, imageId);
        m_paths.insert(key, c.imagePaths());
        // A network manager of its own, apart from the cache and the downloader, so that the
        // expected bytes don't depend on the code under test.
        QNetworkAccessManager network;
        for (const QString &path : c.imagePaths()) {
            std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(bigBase() + path))));
            // One image at a time: the reply must have finished before its bytes are read and the
            // next request starts.
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            m_serverBytes.insert(path, reply->readAll());
        }
    }

private slots:
    void initTestCase()
    {
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        m_server = std::make_unique<FotariumServer>();
        // The run starts without faults. Tests put them in with setFaults, and init clears them
        // again before the next test.
        m_server->setConfig(QJsonObject{{"faults", QJsonObject{}}});
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        // Must come before the registration and before loadAlbum, which both send their requests
        // to this address.
        HttpRequest::instance()->setBaseUrl(m_server->baseUrl());
        // The preferences go to a file in a temporary folder, so the run neither reads nor changes
        // settings kept elsewhere.
        m_store = std::make_unique<SettingsPreferenceStore>(m_prefsDir.filePath(QStringLiteral("prefs.ini")));
        SharedPreferencesUtil::setStore(m_store.get());
        ServerInfo::instance()->setImageBases(m_server->baseUrl() + "/img/cover", bigBase(),
                                              m_server->baseUrl() + "/img/thumb");

        // A registered account may open albums.
        std::optional<HttpResult> reg;
        // The answer arrives through the event loop. The optional stays empty until then, which is
        // what the wait below looks at.
        QObject ctx;
        HttpRequest::instance()->post("/UserRegister",
                                      {{"email", "album@example.com"}, {"account", "album_saver"}, {"password", "pw123456"},
                                       {"nickName", "整套"}, {"sex", 0}},
                                      &ctx, [&](const HttpResult &r) { reg = r; });
        QTRY_VERIFY(reg.has_value());
        QVERIFY2(reg->answer.value("RegisterResult").toBool(), qPrintable(reg->error));
        // The registration was posted directly, so the account is set on the user by hand, before
        // the albums are opened.
        UserManager::instance()->user()->setAccount(QStringLiteral("album_saver"));

        loadAlbum(kSmallType, kSmallId);
        loadAlbum(kLargeType, kLargeId);
        // These titles hold nothing that folderName has to change, so tests can compare the
        // folder's name with the title itself.
        m_titles.insert(AlbumDownloads::keyFor(kSmallType, kSmallId), QStringLiteral("若水社 Vol.002 苏晓雪《青岛旅拍》"));
        m_titles.insert(AlbumDownloads::keyFor(kLargeType, kLargeId), QStringLiteral("小鹿酱 Vol.001 宋若溪《薄纱》"));
    }

    void init()
    {
        m_downloads = std::make_unique<QTemporaryDir>();
        newCache();
        // The store lives through the whole run. A queue or folders kept by an earlier test would
        // otherwise have a say in what this one saves and where.
        SharedPreferencesUtil::remove(QString::fromLatin1(AlbumDownloads::kQueueKey));
        SharedPreferencesUtil::remove(QString::fromLatin1(AlbumDownloads::kFoldersKey));
        if (m_server)
            QVERIFY(m_server->setFaults({}));
    }

    void cleanup()
    {
        // The downloaders are local to the tests and already gone here, so the cache can be
        // destroyed.
        m_cache.reset();
        // The toast is one instance for the whole run, so a message from this test is put away
        // before the next.
        Toast::instance()->hide();
    }

    void savesTheWholeAlbumAsTheServerSendsIt()
    {
        auto d = downloads();
        const QString key = AlbumDownloads::keyFor(kLargeType, kLargeId);
        save(*d, kLargeType, kLargeId);
        // Checked before the event loop has run again, so the panel has to open within saveAlbum
        // itself and not when the first image arrives.
        QVERIFY(d->panelOpen());
        QCOMPARE(awaitEnd(*d, key), int(AlbumDownloads::Complete));
        const QString folder = folderOf(*d, key);
        QCOMPARE(folder, QDir(m_downloads->path()).filePath(m_titles.value(key)));
        verifyWholeAlbum(folder, key);
        QCOMPARE(role(*d, key, AlbumDownloads::DoneRole).toInt(), m_paths.value(key).size());
        // The size shown for the album must be the sum of what the server sent, image by image,
        // not an estimate.
        qint64 total = 0;
        for (const QString &path : m_paths.value(key))
            total += m_serverBytes.value(path).size();
        QCOMPARE(role(*d, key, AlbumDownloads::BytesRole).toLongLong(), total);
        QVERIFY(Toast::instance()->text().startsWith(QStringLiteral("整套已保存, 路径:")));
        QCOMPARE(Toast::instance()->actionText(), QStringLiteral("打开文件夹"));
        // Nothing is left to resume.
        QVERIFY(!SharedPreferencesUtil::contains(QString::fromLatin1(AlbumDownloads::kQueueKey)));
    }

    void savingAgainFetchesOnlyWhatIsMissing_data()
    {
        QTest::addColumn<QList<int>>("removed");
        // In the same run the downloader that did the first save is asked again. In the next run a
        // new one has only the preferences and the folder on disk to go by.
        QTest::addColumn<bool>("sameRun");
        QTest::addRow("nothing missing, same run") << QList<int>{} << true;
        QTest::addRow("nothing missing, next run") << QList<int>{} << false;
        QTest::addRow("two missing, next run") << QList<int>{1, 6} << false;
        QTest::addRow("first and last missing, same run") << QList<int>{0, 7} << true;
    }

    void savingAgainFetchesOnlyWhatIsMissing()
    {
        QFETCH(QList<int>, removed);
        QFETCH(bool, sameRun);
        const QString key = AlbumDownloads::keyFor(kSmallType, kSmallId);
        const QStringList paths = m_paths.value(key);
        const QStringList names = AlbumSaveNames::fileNames(paths);
        auto d = downloads();
        save(*d, kSmallType, kSmallId);
        QCOMPARE(awaitEnd(*d, key), int(AlbumDownloads::Complete));
        const QString folder = folderOf(*d, key);
        // Kept to prove that files already there aren't written again: equal bytes alone wouldn't
        // show a rewrite.
        QHash<QString, QDateTime> modified;
        for (const QString &name : names)
            modified.insert(name, QFileInfo(QDir(folder).filePath(name)).lastModified());
        for (int i : removed)
            QVERIFY(QFile::remove(QDir(folder).filePath(names.at(i))));

        // An empty cache: whatever is fetched must come from the server.
        newCache();
        const int before = imageRequests(key);
        // Counts for each removed image on its own. The total could come out right even if one
        // image were fetched twice and another not at all.
        QList<int> removedBefore;
        for (int i : removed)
            removedBefore.append(requestsFor(paths.at(i)));
        if (!sameRun)
            d = downloads();
        save(*d, kSmallType, kSmallId);
        QCOMPARE(awaitEnd(*d, key), int(AlbumDownloads::Complete));
        QCOMPARE(folderOf(*d, key), folder); // the same folder, not "<title> (1)"
        // One entry in Downloads means the second save made no folder beside the first.
        QCOMPARE(entriesOf(m_downloads->path()), QStringList{m_titles.value(key)});
        verifyWholeAlbum(folder, key);
        // With images 1 and 6 removed the total must grow by exactly 2, and the loop below finds
        // one new request for each of them, so none is left for the six still on disk.
        QCOMPARE(imageRequests(key) - before, int(removed.size()));
        for (int j = 0; j < removed.size(); ++j)
            QCOMPARE(requestsFor(paths.at(removed.at(j))), removedBefore.at(j) + 1);
        for (int i = 0; i < names.size(); ++i) {
            if (!removed.contains(i))
                QCOMPARE(QFileInfo(QDir(folder).filePath(names.at(i))).lastModified(), modified.value(names.at(i)));
        }
    }

    void quitInTheMiddleResumesAtTheNextStart()
    {
        const QString key = AlbumDownloads::keyFor(kLargeType, kLargeId);
        const QStringList paths = m_paths.value(key);
        const QStringList names = AlbumSaveNames::fileNames(paths);
        // Slows every full-size image, so that the quit below falls while some are saved and
        // others are on their way.
        QVERIFY(m_server->setFaults({{"/img/big/*", QJsonObject{{"delay_ms", 150}}}}));
        auto d = downloads();
        save(*d, kLargeType, kLargeId);
        QTRY_VERIFY_WITH_TIMEOUT(role(*d, key, AlbumDownloads::DoneRole).toInt() >= 4, 20000);
        const QString folder = folderOf(*d, key);
        // If the album were already complete there would be nothing to resume; should this fail,
        // the delay is too short for the album.
        QVERIFY(role(*d, key, AlbumDownloads::DoneRole).toInt() < paths.size());
        QVERIFY(SharedPreferencesUtil::contains(QString::fromLatin1(AlbumDownloads::kQueueKey)));
        d.reset(); // the quit
        // The store is read again from its file further down, so the kept queue must be on the
        // disk by then.
        m_store->flush();

        // What the quit left: whole images under final names, no part file.
        int whole = 0;
        for (const QString &entry : entriesOf(folder)) {
            QVERIFY2(!entry.endsWith(QStringLiteral(".part")), qPrintable(entry));
            const int i = names.indexOf(entry);
            // A name outside the album's list gives -1, so this also catches temporary files with
            // some other ending.
            QVERIFY2(i >= 0, qPrintable(entry));
            QCOMPARE(readAll(QDir(folder).filePath(entry)), m_serverBytes.value(paths.at(i)));
            ++whole;
        }
        // The folder may hold more than the four images waited for, so the real number is used for
        // the sum at the end.
        QVERIFY(whole >= 4 && whole < paths.size());
        // A run killed while writing leaves a part file; the next one clears it.
        const QString lastName = names.last();
        {
            // The braces close the file, and so write it out, before the new downloader looks at
            // the folder.
            QFile part(QDir(folder).filePath(AlbumSaveNames::partName(lastName)));
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write(m_serverBytes.value(paths.last()).left(1000));
        }

        // The next start: the preference store read again from its file, a new cache and a
        // new downloader.
        QVERIFY(m_server->setFaults({}));
        // The assignment destroys the old store, so nothing may read a preference until the next
        // line has handed over the new one.
        m_store = std::make_unique<SettingsPreferenceStore>(m_prefsDir.filePath(QStringLiteral("prefs.ini")));
        SharedPreferencesUtil::setStore(m_store.get());
        newCache();
        // Without this wait, late answers would enter the log after the count below and be taken
        // for requests of the new run.
        QTest::qWait(500); // the server answers what was on its way at the quit
        QCOMPARE(m_store->contains(QString::fromLatin1(AlbumDownloads::kQueueKey)), true);
        const int before = imageRequests(key);
        auto next = downloads(3, 200, true);
        // Waited for, so the kept queue may be read after the constructor has returned.
        QTRY_COMPARE(next->rowCount(), 1);
        // A resumed album leaves the panel closed, unlike one that a person has just asked to
        // save.
        QVERIFY(!next->panelOpen());
        QCOMPARE(awaitEnd(*next, key), int(AlbumDownloads::Complete));
        QCOMPARE(folderOf(*next, key), folder);
        verifyWholeAlbum(folder, key);
        // If the quit left 5 whole images, the new run must make exactly 15 requests. The cache is
        // new, so images held by the old one can't lower the number.
        QCOMPARE(imageRequests(key) - before, int(paths.size()) - whole);
        QVERIFY(!SharedPreferencesUtil::contains(QString::fromLatin1(AlbumDownloads::kQueueKey)));
    }

    void cancelLeavesNoPartFile()
    {
        const QString key = AlbumDownloads::keyFor(kLargeType, kLargeId);
        const QStringList paths = m_paths.value(key);
        const QStringList names = AlbumSaveNames::fileNames(paths);
        QVERIFY(m_server->setFaults({{"/img/big/*", QJsonObject{{"delay_ms", 200}}}}));
        auto d = downloads();
        save(*d, kLargeType, kLargeId);
        QTRY_VERIFY_WITH_TIMEOUT(role(*d, key, AlbumDownloads::DoneRole).toInt() >= 2, 20000);
        const QString folder = folderOf(*d, key);
        d->cancel(key);
        // No event loop runs between the cancel and these checks: the status, the running count
        // and the kept queue must all be settled when cancel returns.
        QCOMPARE(role(*d, key, AlbumDownloads::StatusRole).toInt(), int(AlbumDownloads::Cancelled));
        QCOMPARE(d->runningCount(), 0);
        QVERIFY(!SharedPreferencesUtil::contains(QString::fromLatin1(AlbumDownloads::kQueueKey)));
        const int requests = imageRequests(key);
        QTest::qWait(800); // the downloads that were on their way end meanwhile, into the cache
        const int settled = imageRequests(key);
        // At most the three images that were loading at once may still be answered after the
        // cancel.
        QVERIFY(settled - requests <= 3);
        QTest::qWait(600);
        QCOMPARE(imageRequests(key), settled); // nothing new is asked for...
        const QStringList left = entriesOf(folder);
        for (const QString &entry : left) {
            QVERIFY2(!entry.endsWith(QStringLiteral(".part")), qPrintable(entry));
            const int i = names.indexOf(entry);
            QVERIFY2(i >= 0, qPrintable(entry));
            QCOMPARE(readAll(QDir(folder).filePath(entry)), m_serverBytes.value(paths.at(i)));
        }
        QVERIFY(left.size() < paths.size());
        // ...and "继续下载" saves the rest.
        QVERIFY(m_server->setFaults({}));
        // Requests aren't counted after the retry, since images that reached the cache after the
        // cancel may be taken from there.
        d->retry(key);
        QCOMPARE(awaitEnd(*d, key), int(AlbumDownloads::Complete));
        verifyWholeAlbum(folder, key);
    }

    void failedImageIsTriedAgainThenReported_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("keepsFailing");
        // The same fault as in the next row. What differs is that the test lifts it after the
        // first failed request.
        QTest::addRow("status 500 once") << QJsonObject{{"status", 500}} << false;
        QTest::addRow("status 500 every time") << QJsonObject{{"status", 500}} << true;
        // Here the request itself is answered and only the image is broken, so the content has to
        // be checked before the file gets its final name.
        QTest::addRow("a JPEG cut in half every time") << QJsonObject{{"malformed", true}} << true;
    }

    void failedImageIsTriedAgainThenReported()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, keepsFailing);
        const QString key = AlbumDownloads::keyFor(kSmallType, kSmallId);
        const QStringList paths = m_paths.value(key);
        const QString broken = paths.at(2);
        QVERIFY(m_server->setFaults({{QStringLiteral("/img/big") + broken, fault}}));
        const int before = requestsFor(broken);
        // The long retry delay leaves time to see the first failed request in the log and lift the
        // fault before the second one is sent.
        auto d = downloads(3, 1500);
        save(*d, kSmallType, kSmallId);
        if (!keepsFailing) {
            QTRY_VERIFY_WITH_TIMEOUT(requestsFor(broken) == before + 1, 10000);
            QVERIFY(m_server->setFaults({}));
        }
        const int status = awaitEnd(*d, key);
        const QString folder = folderOf(*d, key);
        const QStringList names = AlbumSaveNames::fileNames(paths);
        if (!keepsFailing) {
            QCOMPARE(status, int(AlbumDownloads::Complete));
            // One failed request and one good one.
            QCOMPARE(requestsFor(broken) - before, 2);
            verifyWholeAlbum(folder, key);
            return;
        }
        QCOMPARE(status, int(AlbumDownloads::Incomplete));
        // The first request and two more tries, after which the image is given up.
        QCOMPARE(requestsFor(broken) - before, 3);
        QCOMPARE(role(*d, key, AlbumDownloads::FailedRole).toInt(), 1);
        // The other 7 of the 8 images are saved all the same; one failure doesn't stop the album.
        QCOMPARE(role(*d, key, AlbumDownloads::DoneRole).toInt(), int(paths.size()) - 1);
        QVERIFY(role(*d, key, AlbumDownloads::ProblemRole).toString().startsWith(names.at(2)));
        QVERIFY(role(*d, key, AlbumDownloads::DetailRole).toString().contains(QStringLiteral("1 张失败")));
        QVERIFY(Toast::instance()->text().contains(QStringLiteral("1 张失败")));
        // Nothing but the 7 good images may be there, so neither a part file nor a half image
        // under its final name is left.
        QStringList expected = names;
        expected.removeAt(2);
        expected.sort();
        QCOMPARE(entriesOf(folder), expected);
    }

    void coversInViewStartBeforeTheAlbumsWaitingImages()
    {
        const QString key = AlbumDownloads::keyFor(kLargeType, kLargeId);
        // One slot in the cache, so that the album's next images wait for it.
        newCache(1);
        QVERIFY(m_server->setFaults({{"/img/big/*", QJsonObject{{"delay_ms", 400}}}}));
        auto d = downloads(3);
        save(*d, kLargeType, kLargeId);
        // The cover is asked for only once an album image holds the single slot. Before that it
        // could simply come first, and the test would prove nothing about priority.
        QTRY_COMPARE(m_cache->downloadsInFlight(), 1);
        CacheRequest *cover = m_cache->getImage(m_server->baseUrl() + QStringLiteral("/img/cover/102/10018/cover.jpg"));
        cover->setPriority(CacheRequest::High);
        QSignalSpy done(cover, &CacheRequest::finished);
        QVERIFY(done.wait(10000));
        // The cover took the slot the album's first image left: it did not wait behind the
        // album's other images, which had been asked for first.
        QVERIFY2(role(*d, key, AlbumDownloads::DoneRole).toInt() <= 1,
                 qPrintable(QString::number(role(*d, key, AlbumDownloads::DoneRole).toInt())));
        // Without the delay the remaining images, still one at a time, finish quickly.
        QVERIFY(m_server->setFaults({}));
        QCOMPARE(awaitEnd(*d, key), int(AlbumDownloads::Complete));
    }

    void albumsWithTheSameTitleGetTheirOwnFolders()
    {
        const QString small = AlbumDownloads::keyFor(kSmallType, kSmallId);
        const QString large = AlbumDownloads::keyFor(kLargeType, kLargeId);
        // A folder of the user's own under the first album's name is not filled.
        const QString title = QStringLiteral("同名/图集");
        QVERIFY(QDir(m_downloads->path()).mkpath(QStringLiteral("同名_图集")));
        // Opening the file for writing is enough to create it, and the temporary object closes it
        // at once. This file is what marks the folder as the user's own.
        QVERIFY(QFile(QDir(m_downloads->path()).filePath(QStringLiteral("同名_图集/mine.txt"))).open(QIODevice::WriteOnly));
        auto d = downloads();
        d->saveAlbum(kSmallType, kSmallId, title, m_paths.value(small));
        QCOMPARE(awaitEnd(*d, small), int(AlbumDownloads::Complete));
        d->saveAlbum(kLargeType, kLargeId, title, m_paths.value(large));
        QCOMPARE(awaitEnd(*d, large), int(AlbumDownloads::Complete));
        // The plain name belongs to the user, so the first album gets (1). That folder is then
        // taken by another album, so the second one gets (2).
        QCOMPARE(folderOf(*d, small), QDir(m_downloads->path()).filePath(QStringLiteral("同名_图集 (1)")));
        QCOMPARE(folderOf(*d, large), QDir(m_downloads->path()).filePath(QStringLiteral("同名_图集 (2)")));
        verifyWholeAlbum(folderOf(*d, small), small);
        verifyWholeAlbum(folderOf(*d, large), large);
        QCOMPARE(entriesOf(QDir(m_downloads->path()).filePath(QStringLiteral("同名_图集"))), QStringList{"mine.txt"});
    }

    // ---- the names and the file rules ----

    void folderNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("folder");
        QTest::addRow("plain") << "小鹿酱 Vol.001 宋若溪《薄纱》" << "小鹿酱 Vol.001 宋若溪《薄纱》";
        QTest::addRow("separators") << "a/b\\c:d" << "a_b_c_d";
        // With the slashes replaced this is ".._.._etc"; the dots in front are then dropped, which
        // leaves "_.._etc". No name may begin with dots, or it could point to a parent folder or
        // be hidden.
        QTest::addRow("dots first") << "../../etc" << "_.._etc";
        QTest::addRow("empty") << "" << "图集 3-10120";
        // Underscores alone would say nothing, so a title of separators only falls back to the
        // same name as an empty one.
        QTest::addRow("only separators") << "///" << "图集 3-10120";
        // These characters are dropped, not replaced. QStringLiteral is needed because a plain
        // literal would end at the null character; U+202E is a mark that reverses the direction of
        // the text shown after it.
        QTest::addRow("control characters") << QStringLiteral("a\u0000b\nc\u202Ed") << "abcd";
    }

    void folderNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, folder);
        // Type 3 and image id 10120 appear only in the fallback name, "图集 3-10120".
        QCOMPARE(AlbumSaveNames::folderName(title, 3, 10120), folder);
    }

    void fileNames_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("album order") << QStringList{"http://h/img/big/1/2/001.jpg", "http://h/img/big/1/2/002.jpg"}
                                     << QStringList{"001.jpg", "002.jpg"};
        // The first image keeps its name, and later ones get a number before the ending, so that
        // the files still open as images.
        QTest::addRow("same name twice") << QStringList{"http://h/a/001.jpg", "http://h/b/001.jpg", "http://h/c/001.jpg"}
                                         << QStringList{"001.jpg", "001 (1).jpg", "001 (2).jpg"};
        // Names that differ only in case count as the same, because some file systems can't hold
        // both. The second one keeps its own letter case.
        QTest::addRow("letter case") << QStringList{"http://h/a/A.jpg", "http://h/b/a.jpg"}
                                     << QStringList{"A.jpg", "a (1).jpg"};
        // The third image would become "x (1).jpg", but the second already has that name, so the
        // number goes on to 2.
        QTest::addRow("a numbered name already used") << QStringList{"http://h/a/x.jpg", "http://h/x (1).jpg", "http://h/b/x.jpg"}
                                                      << QStringList{"x.jpg", "x (1).jpg", "x (2).jpg"};
        // The name is decoded before it is cleaned. The other way round, "%2F" would turn into a
        // slash after the check for slashes.
        QTest::addRow("encoded slash") << QStringList{"http://h/a/..%2F..%2Fevil.jpg"} << QStringList{"_.._evil.jpg"};
    }

    void fileNames()
    {
        QFETCH(QStringList, urls);
        QFETCH(QStringList, names);
        QCOMPARE(AlbumSaveNames::fileNames(urls), names);
    }

    void scanTellsSavedTakenAndMissing()
    {
        QTemporaryDir dir;
        const QByteArray jpeg = TestImages::jpeg(QSize(40, 30));
        // A failed check in here leaves only the lambda, so the test would go on with the file
        // missing.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write("001.jpg", jpeg);                             // saved
        write("002.jpg", jpeg.left(jpeg.size() / 2));       // not a whole image: taken
        QVERIFY(QDir(dir.path()).mkdir("003.jpg"));         // a folder: taken
        write(AlbumSaveNames::partName("004.jpg"), "half"); // left by a quit: removed
        QVERIFY(QFile::link(dir.filePath("001.jpg"), dir.filePath("005.jpg"))); // a link: taken
        // The lists in the result follow the order of the names given here: index 3 is "004.jpg".
        const AlbumSaveFiles::Scan scan =
            AlbumSaveFiles::scan(dir.path(), {"001.jpg", "002.jpg", "003.jpg", "004.jpg", "005.jpg"});
        QVERIFY(scan.error.isEmpty());
        // Saved means a whole image in a plain file. The inner parentheses keep the macro from
        // splitting the list at its commas.
        QCOMPARE(scan.saved, (QList<bool>{true, false, false, false, false}));
        QCOMPARE(scan.sizes.at(0), qint64(jpeg.size()));
        QCOMPARE(scan.problems.at(0).isEmpty(), true);
        QCOMPARE(scan.problems.at(1).isEmpty(), false);
        QCOMPARE(scan.problems.at(2).isEmpty(), false);
        // No problem and not saved means that the name is free and the image can be fetched. The
        // removed part file doesn't count against it.
        QCOMPARE(scan.problems.at(3).isEmpty(), true);
        QCOMPARE(scan.problems.at(4).isEmpty(), false);
        QVERIFY(!QFileInfo::exists(dir.filePath(AlbumSaveNames::partName("004.jpg"))));
        // What is taken stays as it was.
        QCOMPARE(readAll(dir.filePath("002.jpg")), jpeg.left(jpeg.size() / 2));
    }

    void placeNeverReplacesNorFollowsALink()
    {
        QTemporaryDir dir;
        const QByteArray jpeg = TestImages::jpeg(QSize(40, 30));
        const QString source = dir.filePath("source.jpg");
        {
            // The braces close the file so that all of its bytes are on the disk before place
            // reads it.
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpeg);
        }
        const QString folder = dir.filePath("album");
        QVERIFY(QDir().mkpath(folder));

        // A link planted under the part name is replaced by a new file, its target untouched.
        const QString target = dir.filePath("elsewhere.txt");
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        // If the part file were simply opened for writing, the bytes would go through the link
        // into the target; "keep" is there to show that they didn't.
        QVERIFY(QFile::link(target, QDir(folder).filePath(AlbumSaveNames::partName("a.jpg"))));
        const AlbumSaveFiles::Placed placed = AlbumSaveFiles::place(source, folder, "a.jpg", nullptr);
        QVERIFY2(placed.error.isEmpty(), qPrintable(placed.error));
        QCOMPARE(placed.size, qint64(jpeg.size()));
        QCOMPARE(readAll(QDir(folder).filePath("a.jpg")), jpeg);
        QCOMPARE(readAll(target), QByteArray("keep"));
        // The part name is gone as well: the link was replaced, and the new file went on to the
        // final name.
        QCOMPARE(entriesOf(folder), QStringList{"a.jpg"});

        // A final name taken meanwhile is not replaced.
        {
            QFile file(QDir(folder).filePath("b.jpg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
        const AlbumSaveFiles::Placed taken = AlbumSaveFiles::place(source, folder, "b.jpg", nullptr);
        // Reported apart from an error, with the existing file's content left as it was.
        QVERIFY(taken.taken);
        QCOMPARE(readAll(QDir(folder).filePath("b.jpg")), QByteArray("mine"));

        // A cancel leaves nothing.
        std::atomic_bool cancel{true};
        const AlbumSaveFiles::Placed cancelled = AlbumSaveFiles::place(source, folder, "c.jpg", &cancel);
        QVERIFY(cancelled.cancelled);
        // Neither the image nor its part file is there, and the two earlier files remain.
        QCOMPARE(entriesOf(folder), (QStringList{"a.jpg", "b.jpg"}));
    }

    void keptQueueThatDoesNotReadIsDropped()
    {
        // Valid JSON with entries that can't be used: the first has a type that isn't a number,
        // the second a path that isn't a string.
        SharedPreferencesUtil::setString(QString::fromLatin1(AlbumDownloads::kQueueKey),
                                         QStringLiteral(R"([{"type":"x","imageId":1,"paths":["/a.jpg"]},{"type":1,"imageId":2,"paths":[3]}])"));
        auto d = downloads(3, 200, true);
        // Lets the event loop run once in case the queue is read after the constructor. An empty
        // list checked too early would prove nothing.
        QTest::qWait(50);
        QCOMPARE(d->rowCount(), 0);
        QVERIFY(!SharedPreferencesUtil::contains(QString::fromLatin1(AlbumDownloads::kQueueKey)));
        // This text isn't JSON at all. It must be removed as well, or it would be read again at
        // every start.
        SharedPreferencesUtil::setString(QString::fromLatin1(AlbumDownloads::kQueueKey), QStringLiteral("{not json"));
        auto again = downloads(3, 200, true);
        QTest::qWait(50);
        QCOMPARE(again->rowCount(), 0);
        QVERIFY(!SharedPreferencesUtil::contains(QString::fromLatin1(AlbumDownloads::kQueueKey)));
    }
};

// Runs without a GUI application, so the tests need no display. They still need the event loop it
// provides for the network and the timers.
QTEST_GUILESS_MAIN(TestAlbumDownloads)
#include "tst_album_downloads.moc"
