// The image cache against a real loopback HTTP server: hits, staleness, the file limit,
// failures, sharing of downloads, emptying and a damaged index.
#include "custom_cache_manager.h"
#include "loopback_http_server.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray imageBytes(const QString &path)
{
    return QByteArray("JPEG-BYTES-") + path.toUtf8() + QByteArray(2000, 'x');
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

    void atMostTenDownloadsAtATime()
    {
        auto cache = makeCache();
        QList<CacheRequest *> requests;
        int finished = 0;
        int peak = 0;
        for (int i = 0; i < 15; ++i) {
            const QString path = QStringLiteral("/many/%1.jpg").arg(i);
            m_server.on(path, LoopbackHttpServer::Response::bytes(imageBytes(path), "image/jpeg").withDelay(150));
            CacheRequest *request = cache->getImage(url(path));
            connect(request, &CacheRequest::finished, this, [&] { ++finished; });
            connect(request, &CacheRequest::progress, this, [&] { peak = qMax(peak, cache->downloadsInFlight()); });
        }
        QTRY_VERIFY(cache->downloadsInFlight() > 0);
        peak = qMax(peak, cache->downloadsInFlight());
        QTRY_COMPARE_WITH_TIMEOUT(finished, 15, 10000);
        QVERIFY2(peak <= 10, qPrintable(QString::number(peak)));
        QCOMPARE(peak, 10);
    }

    void progressReportsTheKnownSize()
    {
        const QByteArray big(300000, 'j');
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

QTEST_GUILESS_MAIN(TestCustomCacheManager)
#include "tst_custom_cache_manager.moc"
