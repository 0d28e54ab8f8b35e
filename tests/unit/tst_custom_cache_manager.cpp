// The image cache against a real loopback HTTP server: hits, staleness, the file limit,
// failures, bad images, sharing of downloads, emptying, a damaged index, two instances on one
// folder and a process killed in the middle of a download.
#include "custom_cache_manager.h"
#include "flooding_http_server.h"
#include "gzip_bytes.h"
#include "loopback_http_server.h"
#include "memory_tuning.h"
#include "resident_memory.h"
#include "test_images.h"

#include <QBuffer>
#include <QImageReader>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <csignal>
#include <cstdio>

namespace {

QByteArray imageBytes(const QString &path)
{
    return TestImages::jpeg(QSize(48, 32), int(qHash(path)));
}

// A real PNG whose header claims `width` x `height` pixels (the header's checksum is redone so
// that the claim is believed).
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png = TestImages::png(QSize(8, 8));
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), ... CRC after 13 bytes.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    const QByteArray chunk = png.mid(12, 4 + 13);
    quint32 crc = 0xffffffffu;
    for (const char ch : chunk) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    qToBigEndian(crc ^ 0xffffffffu, png.data() + 29);
    return png;
}

// A whole JPEG whose frame header claims width x height pixels.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray jpeg = TestImages::jpeg(QSize(16, 16));
    // Baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    Q_ASSERT(frame > 0);
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

// A JPEG's segments up to its picture data, without it.
QByteArray jpegHeadersAlone()
{
    const QByteArray jpeg = TestImages::jpeg(QSize(16, 16));
    return jpeg.left(jpeg.indexOf(QByteArray("\xFF\xDA", 2)));
}

// Run as a child process: downloads one address into a cache folder and waits to be killed.
int runDownloadingChild(const QString &folder, const QString &url)
{
    CustomCacheManager::Config config;
    config.folder = folder;
    CustomCacheManager cache(config);
    cache.getImage(url);
    return QCoreApplication::exec();
}

// Run as a child process: the application's own cache (the single instance, never destroyed)
// stores one address, starts a download of another that stalls, and the application quits as
// it does when its window closes. main() then returns without destroying the cache.
int runQuittingChild(const QString &stored, const QString &stalled)
{
    CustomCacheManager *cache = CustomCacheManager::instance();
    CacheRequest *first = cache->getImage(stored);
    QObject::connect(first, &CacheRequest::failed, [](const QString &error) {
        std::fprintf(stderr, "stored download failed: %s\n", qPrintable(error));
        QCoreApplication::exit(3);
    });
    QObject::connect(first, &CacheRequest::finished, [cache, stalled] {
        CacheRequest *second = cache->getImage(stalled);
        QObject::connect(second, &CacheRequest::progress, [](qint64 received, qint64) {
            if (received > 0) // part of it is on its way to the partial file
                QTimer::singleShot(50, QCoreApplication::instance(), &QCoreApplication::quit);
        });
    });
    const int status = QCoreApplication::exec();
    std::fprintf(stdout, "%s\n", cache->isShutDown() ? "shut down" : "still running");
    return status;
}

} // namespace

class TestCustomCacheManager : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;

    std::unique_ptr<CustomCacheManager> makeCache(int maxFiles = 5000)
    {
        CustomCacheManager::Config config;
        config.folder = m_dir->filePath(QStringLiteral("customCacheKey"));
        config.maxFiles = maxFiles;
        auto cache = std::make_unique<CustomCacheManager>(config);
        cache->setClock([this] { return m_now; });
        return cache;
    }

    QString url(const QString &path) const { return m_server.url(path).toString(); }

    // Waits for one request to end; returns the file path, or "" after a failure.
    static QString fetch(CustomCacheManager &cache, const QString &address, QString *error = nullptr)
    {
        CacheRequest *request = cache.getImage(address);
        QSignalSpy done(request, &CacheRequest::finished);
        QSignalSpy failed(request, &CacheRequest::failed);
        if (!QTest::qWaitFor([&] { return done.count() + failed.count() > 0; }, 10000))
            return QStringLiteral("<timeout>");
        if (error && failed.count())
            *error = failed.first().first().toString();
        return done.count() ? done.first().first().toString() : QString();
    }

    void serveImage(const QString &path)
    {
        m_server.on(path, LoopbackHttpServer::Response::bytes(imageBytes(path), "image/jpeg"));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server.resetRecords();
        m_now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    }

    void freshHitAnswersWithoutTheNetwork()
    {
        serveImage(QStringLiteral("/cover/a.jpg"));
        auto cache = makeCache();
        const QString first = fetch(*cache, url(QStringLiteral("/cover/a.jpg")));
        QVERIFY(!first.isEmpty());
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), imageBytes(QStringLiteral("/cover/a.jpg")));
        // Named by a hash of the address, never by the address's text.
        QCOMPARE(QFileInfo(first).fileName(), CustomCacheManager::fileNameFor(url(QStringLiteral("/cover/a.jpg"))));

        m_now = m_now.addDays(6);
        QCOMPARE(fetch(*cache, url(QStringLiteral("/cover/a.jpg"))), first);
        QCOMPARE(cache->cachedFile(url(QStringLiteral("/cover/a.jpg"))), first);
        QCOMPARE(m_server.requestCount(QStringLiteral("/cover/a.jpg")), 1);
    }

    void staleFileIsFetchedAgain()
    {
        serveImage(QStringLiteral("/big/s.jpg"));
        auto cache = makeCache();
        QVERIFY(!fetch(*cache, url(QStringLiteral("/big/s.jpg"))).isEmpty());
        m_now = m_now.addSecs(604800);
        QCOMPARE(cache->cachedFile(url(QStringLiteral("/big/s.jpg"))), QString());
        QVERIFY(!fetch(*cache, url(QStringLiteral("/big/s.jpg"))).isEmpty());
        QCOMPARE(m_server.requestCount(QStringLiteral("/big/s.jpg")), 2);
    }

    void leastRecentlyUsedFilesGoBeyondTheLimit()
    {
        auto cache = makeCache(3);
        QStringList paths;
        for (const char *name : {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"}) {
            serveImage(QLatin1String(name));
        }
        const QString a = fetch(*cache, url(QStringLiteral("/a.jpg")));
        m_now = m_now.addSecs(1);
        const QString b = fetch(*cache, url(QStringLiteral("/b.jpg")));
        m_now = m_now.addSecs(1);
        QVERIFY(!fetch(*cache, url(QStringLiteral("/c.jpg"))).isEmpty());
        m_now = m_now.addSecs(1);
        QCOMPARE(cache->cachedFile(url(QStringLiteral("/a.jpg"))), a); // a is used again
        m_now = m_now.addSecs(1);
        QVERIFY(!fetch(*cache, url(QStringLiteral("/d.jpg"))).isEmpty());

        QCOMPARE(cache->fileCount(), 3);
        QVERIFY(QFile::exists(a));
        QVERIFY2(!QFile::exists(b), "the least recently used file should have been removed");
        QCOMPARE(cache->cachedFile(url(QStringLiteral("/b.jpg"))), QString());
    }

    void failedDownloadStoresNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addRow("404") << 404 << false;
        QTest::addRow("500") << 500 << false;
        QTest::addRow("connection dropped") << 200 << true;
    }

    // What the server sent whole but is no picture is remembered for the run: asked again, it
    // fails at once without a request, until forget() (a retry button) lets it be fetched.
    // A transfer refused on the way (the size limit) is not remembered.
    void badImagesAreNotKept_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        QTest::addColumn<QString>("errorPart");
        QTest::addColumn<bool>("remembered");
        QTest::addRow("0 bytes") << LoopbackHttpServer::Response::bytes({}, "image/jpeg") << "Empty" << true;
        QTest::addRow("HTML page served as an image")
            << LoopbackHttpServer::Response::bytes("<html><body>Service unavailable</body></html>", "image/jpeg")
            << "Not an image" << true;
        QTest::addRow("PNG claiming 100000 x 100000 pixels")
            << LoopbackHttpServer::Response::bytes(pngClaiming(100000, 100000), "image/png") << "too large" << true;
        QTest::addRow("JPEG claiming 20000 x 20000 pixels")
            << LoopbackHttpServer::Response::bytes(jpegClaiming(20000, 20000), "image/jpeg") << "too large" << true;
        QTest::addRow("JPEG of headers alone")
            << LoopbackHttpServer::Response::bytes(jpegHeadersAlone(), "image/jpeg") << "JPEG without picture data"
            << true;
        QTest::addRow("gzip bomb")
            << LoopbackHttpServer::Response::bytes(GzipBytes::compress(QByteArray(40 * 1024 * 1024, '\0')), "image/jpeg")
                   .withHeader("Content-Encoding", "gzip")
            << "" << false;
    }

    void badImagesAreNotKept()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        QFETCH(QString, errorPart);
        QFETCH(bool, remembered);
        m_server.on(QStringLiteral("/bad.jpg"), response);
        CustomCacheManager::Config config;
        config.folder = m_dir->filePath(QStringLiteral("customCacheKey"));
        config.maxFileBytes = 4 * 1024 * 1024;
        CustomCacheManager cache(config);

        QString error;
        QCOMPARE(fetch(cache, url(QStringLiteral("/bad.jpg")), &error), QString());
        QVERIFY2(error.contains(errorPart), qPrintable(error));
        QCOMPARE(cache.fileCount(), 0);
        QCOMPARE(cache.cachedFile(url(QStringLiteral("/bad.jpg"))), QString());
        cache.flushIndex();
        QVERIFY(QDir(cache.folder()).entryList(QDir::Files).isEmpty()
                || QDir(cache.folder()).entryList(QDir::Files) == QStringList{QFileInfo(cache.indexPath()).fileName()});

        const QString address = url(QStringLiteral("/bad.jpg"));
        QCOMPARE(!cache.unreadableReason(address).isEmpty(), remembered);
        const int asked = m_server.requestCount(QStringLiteral("/bad.jpg"));
        QString again;
        QCOMPARE(fetch(cache, address, &again), QString());
        QVERIFY2(again.contains(errorPart), qPrintable(again));
        QCOMPARE(m_server.requestCount(QStringLiteral("/bad.jpg")), remembered ? asked : asked + 1);

        // Forgotten, the address is downloaded anew.
        cache.forget(address);
        QVERIFY(cache.unreadableReason(address).isEmpty());
        m_server.on(QStringLiteral("/bad.jpg"), LoopbackHttpServer::Response::bytes(TestImages::jpeg(QSize(20, 10)), "image/jpeg"));
        const int before = m_server.requestCount(QStringLiteral("/bad.jpg"));
        QVERIFY(!fetch(cache, address).isEmpty());
        QCOMPARE(m_server.requestCount(QStringLiteral("/bad.jpg")), before + 1);
    }

    // A JPEG cut short is kept (it shows the part that arrived) and marked incomplete; a file
    // the decoder then gives up on is remembered as no picture, and emptying the cache forgets
    // that too.
    void truncatedJpegIsKeptAsIncomplete()
    {
        const QByteArray jpeg = TestImages::jpeg(QSize(200, 150));
        m_server.on(QStringLiteral("/cut.jpg"), LoopbackHttpServer::Response::bytes(jpeg.left(jpeg.size() / 2), "image/jpeg"));
        serveImage(QStringLiteral("/whole.jpg"));
        auto cache = makeCache();
        const QString cut = url(QStringLiteral("/cut.jpg"));
        const QString whole = url(QStringLiteral("/whole.jpg"));
        const QString path = fetch(*cache, cut);
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).size(), jpeg.size() / 2);
        QVERIFY(cache->isIncomplete(cut));
        QVERIFY(!fetch(*cache, whole).isEmpty());
        QVERIFY(!cache->isIncomplete(whole));

        cache->markUnreadable(whole, QStringLiteral("Image cannot be decoded"));
        QVERIFY(!QFile::exists(cache->folder() + QLatin1Char('/') + CustomCacheManager::fileNameFor(whole)));
        QString error;
        QCOMPARE(fetch(*cache, whole, &error), QString());
        QCOMPARE(error, QStringLiteral("Image cannot be decoded"));
        QCOMPARE(m_server.requestCount(QStringLiteral("/whole.jpg")), 1);

        cache->emptyCache();
        QVERIFY(cache->unreadableReason(whole).isEmpty());
        QVERIFY(!cache->isIncomplete(cut));
        QVERIFY(!fetch(*cache, whole).isEmpty());
        QCOMPARE(m_server.requestCount(QStringLiteral("/whole.jpg")), 2);
    }

    void hugeClaimedSizeIsRefusedByTheDecoder()
    {
        // The decoders refuse a picture beyond the allocation limit rather than allocate it.
        const int previous = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(256);
        QByteArray png = pngClaiming(30000, 30000);
        QBuffer buffer(&png);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        QImageReader::setAllocationLimit(previous);
        QVERIFY(image.isNull());
    }

    void discardedFileIsFetchedAgain()
    {
        serveImage(QStringLiteral("/undecodable.jpg"));
        auto cache = makeCache();
        const QString path = fetch(*cache, url(QStringLiteral("/undecodable.jpg")));
        QVERIFY(QFile::exists(path));
        cache->discard(url(QStringLiteral("/undecodable.jpg")));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(cache->cachedFile(url(QStringLiteral("/undecodable.jpg"))), QString());
        QVERIFY(!fetch(*cache, url(QStringLiteral("/undecodable.jpg"))).isEmpty());
        QCOMPARE(m_server.requestCount(QStringLiteral("/undecodable.jpg")), 2);
    }

    void orphanFileIsNeverServed()
    {
        // A file under the address's name that the index does not know (left by a crash).
        const QString folder = m_dir->filePath(QStringLiteral("customCacheKey"));
        QDir().mkpath(folder);
        const QString address = url(QStringLiteral("/orphan.jpg"));
        QFile orphan(folder + QLatin1Char('/') + CustomCacheManager::fileNameFor(address));
        QVERIFY(orphan.open(QIODevice::WriteOnly));
        orphan.write("stale bytes from another run");
        orphan.close();

        serveImage(QStringLiteral("/orphan.jpg"));
        auto cache = makeCache();
        QCOMPARE(cache->cachedFile(address), QString());
        const QString path = fetch(*cache, address);
        QFile served(path);
        QVERIFY(served.open(QIODevice::ReadOnly));
        QCOMPARE(served.readAll(), imageBytes(QStringLiteral("/orphan.jpg")));
    }

    void secondInstanceOnTheSameFolderWorksApart()
    {
        serveImage(QStringLiteral("/first.jpg"));
        serveImage(QStringLiteral("/second.jpg"));
        auto first = makeCache();
        const QString firstPath = fetch(*first, url(QStringLiteral("/first.jpg")));
        QVERIFY(!firstPath.isEmpty());

        QString privateFolder;
        {
            auto second = makeCache();
            privateFolder = second->folder();
            QVERIFY(privateFolder != first->folder());
            second->emptyCache(); // what a starting application does
            QVERIFY(QFile::exists(firstPath));
            QVERIFY(!fetch(*second, url(QStringLiteral("/second.jpg"))).isEmpty());
            QVERIFY(!fetch(*second, url(QStringLiteral("/first.jpg"))).isEmpty());
        }
        QVERIFY(!QFile::exists(privateFolder)); // the private folder goes with its instance
        QCOMPARE(first->cachedFile(url(QStringLiteral("/first.jpg"))), firstPath);
        QVERIFY(!fetch(*first, url(QStringLiteral("/second.jpg"))).isEmpty());
    }

    void processKilledDuringADownloadLeavesNothingServed()
    {
        const QByteArray jpeg = TestImages::jpeg(QSize(300, 200), 7);
        m_server.on(QStringLiteral("/killed.jpg"), LoopbackHttpServer::Response::headersThenStall(jpeg, "image/jpeg"));
        const QString folder = m_dir->filePath(QStringLiteral("customCacheKey"));
        const QString address = url(QStringLiteral("/killed.jpg"));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FOTARIUM_CACHE_CHILD_FOLDER"), folder);
        env.insert(QStringLiteral("FOTARIUM_CACHE_CHILD_URL"), address);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const auto partFiles = [&] {
            return QDir(folder).entryInfoList({QStringLiteral("*.part-*")}, QDir::Files);
        };
        QTRY_VERIFY_WITH_TIMEOUT(!partFiles().isEmpty() && partFiles().first().size() > 0, 10000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        QVERIFY(QFile::exists(folder + QStringLiteral(".lock"))); // left behind by the killed owner

        m_server.on(QStringLiteral("/killed.jpg"), LoopbackHttpServer::Response::bytes(jpeg, "image/jpeg"));
        auto cache = makeCache();
        QCOMPARE(cache->folder(), folder); // the stale lock was taken over
        QVERIFY(partFiles().isEmpty());
        QCOMPARE(cache->cachedFile(address), QString());
        QFile served(fetch(*cache, address));
        QVERIFY(served.open(QIODevice::ReadOnly));
        QCOMPARE(served.readAll(), jpeg);
    }

    void hugeImageIsStoppedOnTheNetwork_data()
    {
        QTest::addColumn<FloodingHttpServer::Framing>("framing");
        QTest::addColumn<bool>("redirected");
        QTest::addRow("announced") << FloodingHttpServer::Framing::Announced << false;
        QTest::addRow("not announced, ends at close") << FloodingHttpServer::Framing::CloseDelimited << false;
        QTest::addRow("chunked") << FloodingHttpServer::Framing::Chunked << false;
        QTest::addRow("not announced, behind a redirect") << FloodingHttpServer::Framing::CloseDelimited << true;
    }

    // A 300 MB "image" from a server that sends as fast as it is read, at the real file limit:
    // refused, read little past the limit, and the process hardly grows (the chunks go to disk).
    void hugeImageIsStoppedOnTheNetwork()
    {
        QFETCH(FloodingHttpServer::Framing, framing);
        QFETCH(bool, redirected);
        MemoryTuning::keepLargeBlocksMapped(); // as the application runs
        FloodingHttpServer flood(300ll * 1000 * 1000, framing);
        QVERIFY(flood.isListening());
        QString address = flood.url(QStringLiteral("/huge.jpg")).toString();
        if (redirected) {
            m_server.on(QStringLiteral("/moved.jpg"), LoopbackHttpServer::Response::redirect(address.toUtf8()));
            address = url(QStringLiteral("/moved.jpg"));
        }
        auto cache = makeCache();
        const qint64 limit = CustomCacheManager::Config().maxFileBytes;
        QVERIFY(ResidentMemory::resetPeak());
        const qint64 before = ResidentMemory::current();
        QString error;
        QCOMPARE(fetch(*cache, address, &error), QString());
        const qint64 growth = ResidentMemory::peak() - before;
        QVERIFY2(error.contains(QStringLiteral("larger than")), qPrintable(error));
        qInfo("%s: %.1f MB sent, resident growth %.1f MB", QTest::currentDataTag(), flood.bytesSent() / 1e6, growth / 1e6);
        QVERIFY2(growth < 50ll * 1000 * 1000, qPrintable(QStringLiteral("grew by %1 bytes").arg(growth)));
        QVERIFY2(flood.bytesSent() < limit + 32ll * 1024 * 1024, qPrintable(QString::number(flood.bytesSent())));
        if (framing == FloodingHttpServer::Framing::Announced)
            QVERIFY2(flood.bytesSent() < 16ll * 1024 * 1024, qPrintable(QString::number(flood.bytesSent())));
        QCOMPARE(cache->fileCount(), 0);
    }

    // Redirects are followed as Qt's no-less-safe policy would: up to five hops, to web
    // addresses only.
    void redirectsAreFollowedSafely_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<QString>("finalTarget"); // empty: the image on this server
        QTest::addColumn<bool>("stored");
        QTest::addRow("one hop") << 1 << "" << true;
        QTest::addRow("five hops") << 5 << "" << true;
        QTest::addRow("six hops") << 6 << "" << false;
        QTest::addRow("to a local file") << 1 << "file:///etc/passwd" << false;
    }

    void redirectsAreFollowedSafely()
    {
        QFETCH(int, hops);
        QFETCH(QString, finalTarget);
        QFETCH(bool, stored);
        serveImage(QStringLiteral("/real.jpg"));
        for (int i = 0; i < hops; ++i) {
            const QString next = i + 1 < hops ? url(QStringLiteral("/hop%1.jpg").arg(i + 1))
                : finalTarget.isEmpty()       ? url(QStringLiteral("/real.jpg"))
                                              : finalTarget;
            m_server.on(QStringLiteral("/hop%1.jpg").arg(i), LoopbackHttpServer::Response::redirect(next.toUtf8(), 301));
        }
        auto cache = makeCache();
        QString error;
        const QString file = fetch(*cache, url(QStringLiteral("/hop0.jpg")), &error);
        QCOMPARE(!file.isEmpty(), stored);
        if (stored) {
            QFile image(file);
            QVERIFY(image.open(QIODevice::ReadOnly));
            QCOMPARE(image.readAll(), imageBytes(QStringLiteral("/real.jpg")));
        } else {
            QVERIFY(!error.isEmpty());
            QCOMPARE(cache->fileCount(), 0);
        }
    }

    // The application quits while a download runs and the index has a change not yet written:
    // the cache (the single instance, which is never destroyed) stops its threads, writes its
    // index and leaves no partial file.
    void quittingStopsTheApplicationsCache()
    {
        const QByteArray stalled = TestImages::jpeg(QSize(300, 200), 9);
        m_server.on(QStringLiteral("/quit/stalled.jpg"), LoopbackHttpServer::Response::headersThenStall(stalled, "image/jpeg"));
        serveImage(QStringLiteral("/quit/stored.jpg"));
        const QString temp = m_dir->filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        const QString folder = temp + QStringLiteral("/customCacheKey");

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("FOTARIUM_CACHE_QUIT_STORED"), url(QStringLiteral("/quit/stored.jpg")));
        env.insert(QStringLiteral("FOTARIUM_CACHE_QUIT_STALLED"), url(QStringLiteral("/quit/stalled.jpg")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // The loopback server answers from this thread's event loop, which must keep running.
        if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 20000)) {
            child.kill();
            child.waitForFinished();
            QFAIL(qPrintable(QStringLiteral("the child did not end: ") + QString::fromUtf8(child.readAll())));
        }
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QString::fromUtf8(child.readAllStandardError())));
        QCOMPARE(out.trimmed(), QByteArray("shut down"));
        QCOMPARE(m_server.requestCount(QStringLiteral("/quit/stalled.jpg")), 1);

        // The index names the stored file, although the quit came before its write was due.
        QFile index(folder + QStringLiteral("/customCacheKey.json"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray written = index.readAll();
        QVERIFY2(written.contains(CustomCacheManager::fileNameFor(url(QStringLiteral("/quit/stored.jpg"))).toLatin1()),
                 written.constData());
        QVERIFY(!written.contains(CustomCacheManager::fileNameFor(url(QStringLiteral("/quit/stalled.jpg"))).toLatin1()));
        // The stalled download's partial file is gone, and so is the folder's lock.
        const QStringList parts = QDir(folder).entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(parts.isEmpty(), qPrintable(parts.join(QLatin1Char(' '))));
        QVERIFY(!QFile::exists(folder + QStringLiteral(".lock")));
    }

    // After it has shut down, a cache answers every ask with a failure at once.
    void asksAfterShuttingDownFail()
    {
        serveImage(QStringLiteral("/late.jpg"));
        auto cache = makeCache();
        cache->shutDown();
        QString error;
        QCOMPARE(fetch(*cache, url(QStringLiteral("/late.jpg")), &error), QString());
        QVERIFY(!error.isEmpty());
        QCOMPARE(m_server.requestCount(QStringLiteral("/late.jpg")), 0);
    }

    void failedDownloadStoresNothing()
    {
        QFETCH(int, status);
        QFETCH(bool, drop);
        m_server.on(QStringLiteral("/broken.jpg"), drop ? LoopbackHttpServer::Response::drop()
                                                         : LoopbackHttpServer::Response::json(status, "{}"));
        auto cache = makeCache();
        QString error;
        QCOMPARE(fetch(*cache, url(QStringLiteral("/broken.jpg")), &error), QString());
        QVERIFY(!error.isEmpty());
        QCOMPARE(cache->fileCount(), 0);
        cache->flushIndex();
        const QStringList left = QDir(cache->folder()).entryList(QDir::Files);
        QVERIFY2(left.isEmpty() || left == QStringList{QFileInfo(cache->indexPath()).fileName()}, qPrintable(left.join(',')));

        // The next request for the same address downloads again (the network layer may have
        // retried a dropped connection once, so count from here).
        const int before = m_server.requestCount(QStringLiteral("/broken.jpg"));
        serveImage(QStringLiteral("/broken.jpg"));
        QVERIFY(!fetch(*cache, url(QStringLiteral("/broken.jpg"))).isEmpty());
        QCOMPARE(m_server.requestCount(QStringLiteral("/broken.jpg")), before + 1);
    }

    void nonWebAddressesAreRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("local file") << "file:///etc/passwd";
        QTest::addRow("other scheme") << "ftp://127.0.0.1/a.jpg";
        QTest::addRow("no scheme") << "/img/cover/a.jpg";
        QTest::addRow("not an address") << "http://[broken";
    }

    // Only http and https are fetched. The refusal is told after the caller has connected to
    // its request (never from inside getImage), stores nothing and warns of nothing.
    void nonWebAddressesAreRefused()
    {
        QFETCH(QString, address);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        auto cache = makeCache();
        CacheRequest *request = cache->getImage(address);
        QSignalSpy failed(request, &CacheRequest::failed);
        QSignalSpy finished(request, &CacheRequest::finished);
        QVERIFY(failed.wait(5000));
        QVERIFY2(failed.first().first().toString().startsWith(QStringLiteral("Not an image address")),
                 qPrintable(failed.first().first().toString()));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(cache->fileCount(), 0);
        QVERIFY(QDir(cache->folder()).entryList(QDir::Files).isEmpty());
    }

    void sameAddressSharesOneDownload()
    {
        m_server.on(QStringLiteral("/shared.jpg"),
                    LoopbackHttpServer::Response::bytes(imageBytes(QStringLiteral("/shared.jpg")), "image/jpeg").withDelay(200));
        auto cache = makeCache();
        CacheRequest *first = cache->getImage(url(QStringLiteral("/shared.jpg")));
        CacheRequest *second = cache->getImage(url(QStringLiteral("/shared.jpg")));
        QSignalSpy firstDone(first, &CacheRequest::finished);
        QSignalSpy secondDone(second, &CacheRequest::finished);
        QVERIFY(firstDone.wait(5000));
        QTRY_COMPARE(secondDone.count(), 1);
        QCOMPARE(firstDone.first().first(), secondDone.first().first());
        QCOMPARE(m_server.requestCount(QStringLiteral("/shared.jpg")), 1);
    }

    // Twenty covers asked for at once all arrive, ten downloads at a time.
    void atMostTenDownloadsAtATime()
    {
        auto cache = makeCache();
        QList<CacheRequest *> requests;
        int finished = 0;
        int peak = 0;
        for (int i = 0; i < 20; ++i) {
            const QString path = QStringLiteral("/many/%1.jpg").arg(i);
            m_server.on(path, LoopbackHttpServer::Response::bytes(imageBytes(path), "image/jpeg").withDelay(150));
            CacheRequest *request = cache->getImage(url(path));
            connect(request, &CacheRequest::finished, this, [&] { ++finished; });
            connect(request, &CacheRequest::progress, this, [&] { peak = qMax(peak, cache->downloadsInFlight()); });
        }
        QTRY_VERIFY(cache->downloadsInFlight() > 0);
        peak = qMax(peak, cache->downloadsInFlight());
        QTRY_COMPARE_WITH_TIMEOUT(finished, 20, 10000);
        QVERIFY2(peak <= 10, qPrintable(QString::number(peak)));
        QCOMPARE(peak, 10);
    }

    // The downloads go on while the cache's own thread is busy (drawing a frame, making a row of
    // tiles): covers asked for before a long step of that thread, more than may download at
    // once, are fetched and stored by its end (a slot is refilled without that thread), and at
    // its next turn their requests are told, with nothing left to wait for.
    void downloadsGoOnWhileTheOwnersThreadIsBusy()
    {
        // A server of its own thread, so that it answers while this one is blocked.
        QThread serverThread;
        serverThread.start();
        QObject onServerThread;
        onServerThread.moveToThread(&serverThread);
        LoopbackHttpServer *server = nullptr;
        QStringList paths;
        for (int i = 0; i < 14; ++i)
            paths << QStringLiteral("/busy/%1.jpg").arg(i);
        QMetaObject::invokeMethod(&onServerThread, [&] {
            server = new LoopbackHttpServer;
            for (const QString &path : std::as_const(paths))
                server->on(path, LoopbackHttpServer::Response::bytes(imageBytes(path), "image/jpeg"));
        }, Qt::BlockingQueuedConnection);
        const auto stopServer = qScopeGuard([&] {
            QMetaObject::invokeMethod(&onServerThread, [&] { delete server; }, Qt::BlockingQueuedConnection);
            serverThread.quit();
            serverThread.wait();
        });

        auto cache = makeCache();
        QList<std::shared_ptr<QSignalSpy>> done;
        QStringList targets;
        for (const QString &path : std::as_const(paths)) {
            const QString address = server->url(path).toString();
            done << std::make_shared<QSignalSpy>(cache->getImage(address), &CacheRequest::finished);
            targets << cache->folder() + QLatin1Char('/') + CustomCacheManager::fileNameFor(address);
        }
        QDeadlineTimer deadline(10000);
        const auto allStored = [&] {
            return std::all_of(targets.cbegin(), targets.cend(), [](const QString &file) { return QFile::exists(file); });
        };
        // This thread handles no event meanwhile.
        while (!allStored() && !deadline.hasExpired())
            QThread::msleep(20);
        QVERIFY2(allStored(), "the covers were not stored while the cache's thread was busy");

        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (int i = 0; i < done.size(); ++i) {
            QCOMPARE(done.at(i)->count(), 1);
            QCOMPARE(done.at(i)->first().first().toString(), targets.at(i));
        }
    }

    // A request tells whether its download is on the network: the first ten start at once (as
    // soon as the network thread has taken them), the eleventh waits for a slot and starts when
    // one frees, a second ask for a running download has started already, and a stored file
    // never starts a download.
    void requestsTellWhenTheirDownloadStarts()
    {
        auto cache = makeCache();
        QList<CacheRequest *> running;
        for (int i = 0; i < 10; ++i) {
            const QString path = QStringLiteral("/slots/%1.jpg").arg(i);
            m_server.on(path, LoopbackHttpServer::Response::bytes(imageBytes(path), "image/jpeg").withDelay(300));
            running << cache->getImage(url(path));
        }
        serveImage(QStringLiteral("/slots/late.jpg"));
        CacheRequest *late = cache->getImage(url(QStringLiteral("/slots/late.jpg")));
        QSignalSpy lateStarted(late, &CacheRequest::started);
        QSignalSpy lateDone(late, &CacheRequest::finished);
        bool startedWhenDone = false;
        connect(late, &CacheRequest::finished, this, [&] { startedWhenDone = late->hasStarted(); });
        for (CacheRequest *request : std::as_const(running))
            QTRY_VERIFY(request->hasStarted());
        QCOMPARE(cache->downloadsInFlight(), 10);
        CacheRequest *joining = cache->getImage(url(QStringLiteral("/slots/0.jpg")));
        QVERIFY(joining->hasStarted());
        QVERIFY(!late->hasStarted());

        QVERIFY(lateDone.wait(10000));
        QCOMPARE(lateStarted.count(), 1);
        QVERIFY(startedWhenDone);

        CacheRequest *stored = cache->getImage(url(QStringLiteral("/slots/late.jpg")));
        QSignalSpy storedStarted(stored, &CacheRequest::started);
        QSignalSpy storedDone(stored, &CacheRequest::finished);
        QVERIFY(!stored->hasStarted());
        QVERIFY(storedDone.wait(5000));
        QCOMPARE(storedStarted.count(), 0);
    }

    // A slow image server and more covers than may download at once: the covers reach the
    // server in the order they were asked for, so the first asked (the top of a grid) do not
    // wait behind the ones asked after them.
    void downloadsStartInTheOrderAsked()
    {
        auto cache = makeCache();
        QStringList asked;
        QStringList arrived;
        QObject listening; // the recording ends with this function
        connect(&m_server, &LoopbackHttpServer::requestReceived, &listening, [&](const QString &path) {
            if (path.startsWith(QLatin1String("/order/")))
                arrived << path;
        });
        for (int i = 0; i < 24; ++i) {
            const QString path = QStringLiteral("/order/%1.jpg").arg(i);
            m_server.on(path, LoopbackHttpServer::Response::bytes(imageBytes(path), "image/jpeg").withDelay(300));
            asked << path;
            cache->getImage(url(path));
            // Asked one after another, as tiles are built frame by frame.
            QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), asked.size(), 20000);
        QCOMPARE(arrived, asked);
    }

    // While ten downloads run, the waiting ones start by priority: covers in view (High)
    // before the rest, and the rest (Normal) before covers only prepared ahead (Low), each in
    // the order asked. A waiting cover scrolled into view moves ahead; one that nobody waits
    // for any more is never fetched.
    void waitingDownloadsStartByPriority()
    {
        auto cache = makeCache();
        QStringList arrived;
        QObject listening; // the recording ends with this function
        connect(&m_server, &LoopbackHttpServer::requestReceived, &listening, [&](const QString &path) {
            if (path.startsWith(QLatin1String("/rank/")))
                arrived << path;
        });
        const auto ask = [&](const QString &name, CacheRequest::Priority priority) {
            const QString path = QStringLiteral("/rank/%1.jpg").arg(name);
            m_server.on(path, LoopbackHttpServer::Response::bytes(imageBytes(path), "image/jpeg").withDelay(250));
            CacheRequest *request = cache->getImage(url(path));
            request->setPriority(priority);
            return request;
        };
        // Ten fill the slots.
        for (int i = 0; i < 10; ++i)
            ask(QStringLiteral("busy%1").arg(i), CacheRequest::Normal);
        QTRY_COMPARE(cache->downloadsInFlight(), 10);
        // Then, while they run: prepared ahead, the rest, in view, in that order of asking.
        ask(QStringLiteral("ahead1"), CacheRequest::Low);
        CacheRequest *scrolledIn = ask(QStringLiteral("ahead2"), CacheRequest::Low);
        CacheRequest *scrolledAway = ask(QStringLiteral("ahead3"), CacheRequest::Low);
        ask(QStringLiteral("normal1"), CacheRequest::Normal);
        ask(QStringLiteral("view1"), CacheRequest::High);
        ask(QStringLiteral("view2"), CacheRequest::High);
        scrolledIn->setPriority(CacheRequest::High);
        scrolledAway->cancel();

        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 15, 10000);
        QTest::qWait(300);
        const QStringList waiting = arrived.mid(10);
        QCOMPARE(waiting, (QStringList{"/rank/ahead2.jpg", "/rank/view1.jpg", "/rank/view2.jpg", "/rank/normal1.jpg",
                                       "/rank/ahead1.jpg"}));
        QCOMPARE(m_server.requestCount(QStringLiteral("/rank/ahead3.jpg")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(cache->downloadsInFlight(), 0, 10000);
    }

    void cancelledRequests_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("otherWaiter");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("cached");
        // Waiting behind ten others: nobody wants it any more, so it never starts.
        QTest::addRow("queued, alone") << "queued" << false << false << false;
        // Still wanted by another tile: it goes on for that one.
        QTest::addRow("queued, shared") << "queued" << true << true << true;
        // Already on its way: it may finish, and what arrived is kept for the next time.
        QTest::addRow("running, alone") << "running" << false << true << true;
        QTest::addRow("running, shared") << "running" << true << true << true;
    }

    // A cancelled request is never told anything; its download goes only as far as it must.
    void cancelledRequests()
    {
        QFETCH(QString, when);
        QFETCH(bool, otherWaiter);
        QFETCH(bool, fetched);
        QFETCH(bool, cached);
        auto cache = makeCache();
        const QString path = QStringLiteral("/cancel/%1-%2.jpg").arg(when).arg(otherWaiter);
        m_server.on(path, LoopbackHttpServer::Response::bytes(imageBytes(path), "image/jpeg").withDelay(300));
        if (when == QLatin1String("queued")) {
            for (int i = 0; i < 10; ++i) {
                const QString busy = QStringLiteral("/cancel/busy%1.jpg").arg(i);
                m_server.on(busy, LoopbackHttpServer::Response::bytes(imageBytes(busy), "image/jpeg").withDelay(300));
                cache->getImage(url(busy));
            }
            QTRY_COMPARE(cache->downloadsInFlight(), 10);
        }
        QPointer<CacheRequest> cancelled = cache->getImage(url(path));
        QSignalSpy cancelledDone(cancelled.data(), &CacheRequest::finished);
        QSignalSpy cancelledFailed(cancelled.data(), &CacheRequest::failed);
        QPointer<CacheRequest> other = otherWaiter ? cache->getImage(url(path)) : nullptr;
        std::optional<QSignalSpy> otherDone;
        if (other)
            otherDone.emplace(other.data(), &CacheRequest::finished);
        if (when == QLatin1String("running"))
            QTRY_COMPARE(m_server.requestCount(path), 1);
        cancelled->cancel();

        QTRY_COMPARE_WITH_TIMEOUT(cache->downloadsInFlight(), 0, 10000);
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount(path), fetched ? 1 : 0);
        QCOMPARE(!cache->cachedFile(url(path)).isEmpty(), cached);
        QCOMPARE(cancelledDone.count() + cancelledFailed.count(), 0);
        QTRY_VERIFY(!cancelled); // the request is deleted all the same
        if (otherDone)
            QCOMPARE(otherDone->count(), 1);
        const QStringList parts = QDir(cache->folder()).entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden);
        QVERIFY(parts.isEmpty());
    }

    // A cache closed (the application quits) while downloads run and wait: nothing breaks and
    // no partial file is left behind.
    void closingWhileDownloadingLeavesNothingBehind()
    {
        auto cache = makeCache();
        const QString folder = cache->folder();
        for (int i = 0; i < 14; ++i) {
            const QString path = QStringLiteral("/closing/%1.jpg").arg(i);
            m_server.on(path, LoopbackHttpServer::Response::headersThenStall(imageBytes(path), "image/jpeg"));
            cache->getImage(url(path));
        }
        QTRY_VERIFY(m_server.requestCount(QStringLiteral("/closing/0.jpg")) == 1);
        QTest::qWait(200); // some bytes are written to partial files
        cache.reset();
        QTest::qWait(100);
        const QStringList left = QDir(folder).entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    void progressReportsTheKnownSize()
    {
        const QByteArray big = TestImages::jpeg(QSize(400, 300));
        m_server.on(QStringLiteral("/progress.jpg"), LoopbackHttpServer::Response::bytes(big, "image/jpeg"));
        auto cache = makeCache();
        CacheRequest *request = cache->getImage(url(QStringLiteral("/progress.jpg")));
        QSignalSpy progress(request, &CacheRequest::progress);
        QSignalSpy done(request, &CacheRequest::finished);
        QVERIFY(done.wait(5000));
        QVERIFY(progress.count() >= 1);
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(big.size()));
        QCOMPARE(progress.last().at(1).toLongLong(), qint64(big.size()));
    }

    void indexSurvivesAndEmptyingRemovesEverything()
    {
        serveImage(QStringLiteral("/keep.jpg"));
        QString path;
        {
            auto cache = makeCache();
            path = fetch(*cache, url(QStringLiteral("/keep.jpg")));
            QVERIFY(!path.isEmpty());
        } // the index is written when the cache goes away
        auto again = makeCache();
        QCOMPARE(again->cachedFile(url(QStringLiteral("/keep.jpg"))), path);

        again->emptyCache();
        QCOMPARE(again->fileCount(), 0);
        QVERIFY(QDir(again->folder()).entryList(QDir::Files).isEmpty());
        QVERIFY(!fetch(*again, url(QStringLiteral("/keep.jpg"))).isEmpty());
        QCOMPARE(m_server.requestCount(QStringLiteral("/keep.jpg")), 2);
    }

    // Shortly after a change the index is written by itself (on the cache's worker), and a
    // cache made on the folder afterwards knows the file.
    void indexIsWrittenShortlyAfterAChange()
    {
        serveImage(QStringLiteral("/soon.jpg"));
        auto cache = makeCache();
        const QString path = fetch(*cache, url(QStringLiteral("/soon.jpg")));
        QVERIFY(!path.isEmpty());
        const auto indexNames = [&] {
            QFile index(cache->indexPath());
            return index.open(QIODevice::ReadOnly) ? index.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(indexNames().contains(QFileInfo(path).fileName().toLatin1()), 5000);

        CustomCacheManager::Config config;
        config.folder = m_dir->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(config.folder));
        QVERIFY(QFile::copy(cache->indexPath(), config.folder + QStringLiteral("/customCacheKey.json")));
        QVERIFY(QFile::copy(path, config.folder + QLatin1Char('/') + QFileInfo(path).fileName()));
        CustomCacheManager reader(config);
        reader.setClock([this] { return m_now; });
        QCOMPARE(reader.cachedFile(url(QStringLiteral("/soon.jpg"))),
                 config.folder + QLatin1Char('/') + QFileInfo(path).fileName());
    }

    // The application's cache is emptied at every start: it reads no index from the last run.
    void indexIsNotReadWhenTheStartEmptiesIt()
    {
        serveImage(QStringLiteral("/earlier.jpg"));
        {
            auto cache = makeCache();
            QVERIFY(!fetch(*cache, url(QStringLiteral("/earlier.jpg"))).isEmpty());
        }
        CustomCacheManager::Config config;
        config.folder = m_dir->filePath(QStringLiteral("customCacheKey"));
        config.readIndex = false;
        CustomCacheManager cache(config);
        QCOMPARE(cache.fileCount(), 0);
        QVERIFY(cache.cachedFile(url(QStringLiteral("/earlier.jpg"))).isEmpty());
    }

    // Emptying takes every file out of the folder in one step and deletes them on a worker; a
    // download that runs meanwhile, or starts right after, is stored and served.
    void emptyingLeavesRunningAndNewDownloadsAlone()
    {
        auto cache = makeCache();
        QStringList old;
        for (int i = 0; i < 30; ++i) {
            const QString path = QStringLiteral("/old/%1.jpg").arg(i);
            serveImage(path);
            old << fetch(*cache, url(path));
            QVERIFY(!old.last().isEmpty());
        }
        cache->flushIndex();
        const QByteArray slow = TestImages::jpeg(QSize(200, 150), 3);
        m_server.on(QStringLiteral("/running.jpg"),
                    LoopbackHttpServer::Response::bytes(slow, "image/jpeg").withDelay(300));
        CacheRequest *running = cache->getImage(url(QStringLiteral("/running.jpg")));
        QSignalSpy runningDone(running, &CacheRequest::finished);
        QTRY_COMPARE(m_server.requestCount(QStringLiteral("/running.jpg")), 1);

        cache->emptyCache();
        QCOMPARE(cache->fileCount(), 0);
        for (const QString &file : std::as_const(old))
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QVERIFY(!QFile::exists(cache->indexPath()));
        serveImage(QStringLiteral("/new.jpg"));
        const QString fresh = fetch(*cache, url(QStringLiteral("/new.jpg")));
        QVERIFY(!fresh.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(runningDone.count(), 1, 5000);
        const QString runningFile = runningDone.first().first().toString();

        CustomCacheManager::waitForBackgroundDeletes();
        QVERIFY(QFile::exists(fresh));
        QVERIFY(QFile::exists(runningFile));
        QCOMPARE(cache->cachedFile(url(QStringLiteral("/running.jpg"))), runningFile);
        QCOMPARE(cache->fileCount(), 2);
        // Nothing is left beside the folder once the worker is done.
        const QStringList beside = QDir(m_dir->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(beside, QStringList{QStringLiteral("customCacheKey")});
    }

    // A run that ended before its worker finished leaves a moved-aside folder: the next
    // owner of the cache deletes it.
    void leftoverEmptiedFolderIsDeletedAtTheNextStart()
    {
        const QString leftover = m_dir->filePath(QStringLiteral("customCacheKey.emptied-0123"));
        QVERIFY(QDir().mkpath(leftover));
        QFile file(leftover + QStringLiteral("/abc"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        auto cache = makeCache();
        CustomCacheManager::waitForBackgroundDeletes();
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFileInfo(cache->folder()).isDir());
    }

    void damagedIndexStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addRow("garbage") << QByteArray("\x00\xff not json at all", 18);
        QTest::addRow("truncated") << QByteArray("{\"entries\":[{\"url\":\"http://x/a\",\"fi");
        QTest::addRow("wrong shape") << QByteArray("[1,2,3]");
        QTest::addRow("entry pointing at a missing file")
            << QByteArray("{\"entries\":[{\"url\":\"http://127.0.0.1:1/a.jpg\",\"file\":\"nothing\",\"fetched\":0,\"touched\":0}]}");
        QTest::addRow("entry naming a file outside its hash")
            << QByteArray("{\"entries\":[{\"url\":\"http://127.0.0.1:1/a.jpg\",\"file\":\"../../etc/passwd\",\"fetched\":0,\"touched\":0}]}");
    }

    void damagedIndexStartsEmpty()
    {
        QFETCH(QByteArray, index);
        const QString folder = m_dir->filePath(QStringLiteral("customCacheKey"));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/customCacheKey.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(index);
        file.close();
        auto cache = makeCache();
        QCOMPARE(cache->fileCount(), 0);
        serveImage(QStringLiteral("/after.jpg"));
        QVERIFY(!fetch(*cache, url(QStringLiteral("/after.jpg"))).isEmpty());
        QCOMPARE(cache->fileCount(), 1);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("FOTARIUM_CACHE_QUIT_STORED"))
        return runQuittingChild(qEnvironmentVariable("FOTARIUM_CACHE_QUIT_STORED"), qEnvironmentVariable("FOTARIUM_CACHE_QUIT_STALLED"));
    const QString childFolder = qEnvironmentVariable("FOTARIUM_CACHE_CHILD_FOLDER");
    if (!childFolder.isEmpty())
        return runDownloadingChild(childFolder, qEnvironmentVariable("FOTARIUM_CACHE_CHILD_URL"));
    TestCustomCacheManager test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_custom_cache_manager.moc"
