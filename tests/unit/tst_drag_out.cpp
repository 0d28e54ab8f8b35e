// Dragging an album image out of a viewer: the drag's data names one local file, a copy of the
// cached image under the image's own cleaned name in the run's drag folder; copies of images
// with the same name do not meet; a later image wins over one still being copied; a failed
// download drags nothing; the folder goes with everything in it.
#include "album_image_drag_out.h"
#include "custom_cache_manager.h"
#include "drag_out_folder.h"
#include "loopback_http_server.h"
#include "test_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The one local file the drag's data names, or "" when it names anything else.
QString draggedFile(const AlbumImageDragOut &dragOut)
{
    const std::unique_ptr<QMimeData> data(dragOut.createMimeData());
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    return urls.first().toLocalFile();
}

bool prepared(AlbumImageDragOut &dragOut, const QString &url)
{
    dragOut.prepare(url);
    return QTest::qWaitFor([&] { return !dragOut.preparing(); }, 10000) && dragOut.ready();
}

} // namespace

class TestDragOut : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_server;

    QString serve(const QString &path, const QByteArray &bytes, int delayMs = 0)
    {
        m_server.on(path, LoopbackHttpServer::Response::bytes(bytes, "image/jpeg").withDelay(delayMs));
        return m_server.url(path).toString();
    }

    static QString dragFolder() { return QFileInfo(DragOutFolder::instance().path()).canonicalFilePath(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        CustomCacheManager::instance()->emptyCache();
    }

    void dragCarriesACopyOfTheCachedImage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addRow("plain") << "/img/big/3/10001/001.jpg" << "001.jpg";
        QTest::addRow("Chinese and a space") << "/img/big/3/10002/%E5%86%99%E7%9C%9F%20one.jpg" << QStringLiteral("写真 one.jpg");
        QTest::addRow("encoded slashes stay in the name") << "/img/big/3/10003/..%2F..%2Fevil.jpg" << "_.._evil.jpg";
        QTest::addRow("hidden-file dot") << "/img/big/3/10004/.profile.jpg" << "profile.jpg";
    }

    void dragCarriesACopyOfTheCachedImage()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        const QByteArray jpeg = TestImages::jpeg(QSize(320, 240), int(qHash(path)));
        const QString url = serve(path, jpeg);

        AlbumImageDragOut dragOut;
        QVERIFY(!dragOut.ready());
        QVERIFY(dragOut.mimeData().isEmpty());
        QVERIFY(prepared(dragOut, url));
        QCOMPARE(dragOut.url(), url);

        // What QML hands the drag: the file's URL in the list's own format.
        const QVariantMap map = dragOut.mimeData();
        QCOMPARE(map.keys(), QStringList{QStringLiteral("text/uri-list")});
        QVERIFY(map.value(QStringLiteral("text/uri-list")).toString().startsWith(QStringLiteral("file:///")));
        QVERIFY(map.value(QStringLiteral("text/uri-list")).toString().endsWith(QStringLiteral("\r\n")));

        const QString file = draggedFile(dragOut);
        QVERIFY2(!file.isEmpty(), qPrintable(map.value(QStringLiteral("text/uri-list")).toString()));
        QCOMPARE(QFileInfo(file).fileName(), name);
        QVERIFY(QFileInfo(file).isFile());
        // Inside the run's drag folder, in a folder of its own.
        QCOMPARE(QFileInfo(QFileInfo(file).canonicalPath()).canonicalPath(), dragFolder());
        // The very bytes the cache holds, which are the server's.
        const QString cached = CustomCacheManager::instance()->cachedFile(url);
        QVERIFY(!cached.isEmpty());
        QCOMPARE(readAll(file), readAll(cached));
        QCOMPARE(readAll(file), jpeg);
        QCOMPARE(dragOut.fileUrl(), QUrl::fromLocalFile(file));
    }

    // Every album names its pages 001.jpg, 002.jpg, ...: two copies of that name are two files.
    void sameNameFromTwoAlbumsGivesTwoFiles()
    {
        const QByteArray first = TestImages::jpeg(QSize(100, 80), 11);
        const QByteArray second = TestImages::jpeg(QSize(100, 80), 12);
        const QString firstUrl = serve(QStringLiteral("/img/big/5/20001/001.jpg"), first);
        const QString secondUrl = serve(QStringLiteral("/img/big/5/20002/001.jpg"), second);
        AlbumImageDragOut a;
        AlbumImageDragOut b;
        QVERIFY(prepared(a, firstUrl));
        QVERIFY(prepared(b, secondUrl));
        QCOMPARE(QFileInfo(a.fileUrl().toLocalFile()).fileName(), QStringLiteral("001.jpg"));
        QCOMPARE(QFileInfo(b.fileUrl().toLocalFile()).fileName(), QStringLiteral("001.jpg"));
        QVERIFY(a.fileUrl() != b.fileUrl());
        QCOMPARE(readAll(a.fileUrl().toLocalFile()), first);
        QCOMPARE(readAll(b.fileUrl().toLocalFile()), second);
    }

    // Dragging the same image again reuses its copy; one removed meanwhile is made again.
    void sameImageReusesItsCopy()
    {
        const QByteArray jpeg = TestImages::jpeg(QSize(90, 60), 21);
        const QString url = serve(QStringLiteral("/img/big/6/30001/002.jpg"), jpeg);
        AlbumImageDragOut first;
        QVERIFY(prepared(first, url));
        AlbumImageDragOut again;
        QVERIFY(prepared(again, url));
        QCOMPARE(again.fileUrl(), first.fileUrl());

        QVERIFY(QFile::remove(first.fileUrl().toLocalFile()));
        AlbumImageDragOut third;
        QVERIFY(prepared(third, url));
        QVERIFY(third.fileUrl() != first.fileUrl());
        QCOMPARE(readAll(third.fileUrl().toLocalFile()), jpeg);
        QCOMPARE(m_server.requestCount(QStringLiteral("/img/big/6/30001/002.jpg")), 1); // the cache served the rest
    }

    // The pointer moved on to another page while the first copy was still coming.
    void laterImageWinsOverOneStillComing()
    {
        const QByteArray slow = TestImages::jpeg(QSize(80, 60), 31);
        const QByteArray quick = TestImages::jpeg(QSize(80, 60), 32);
        const QString slowUrl = serve(QStringLiteral("/img/big/7/40001/001.jpg"), slow, 400);
        const QString quickUrl = serve(QStringLiteral("/img/big/7/40001/002.jpg"), quick);
        AlbumImageDragOut dragOut;
        dragOut.prepare(slowUrl);
        QVERIFY(dragOut.preparing());
        QVERIFY(prepared(dragOut, quickUrl));
        QTest::qWait(700); // the slow copy has completed by now, for nobody
        QCOMPARE(dragOut.url(), quickUrl);
        QCOMPARE(readAll(draggedFile(dragOut)), quick);
    }

    void failedDownloadDragsNothing()
    {
        m_server.on(QStringLiteral("/img/big/missing.jpg"), LoopbackHttpServer::Response::json(404, "{}"));
        AlbumImageDragOut dragOut;
        QSignalSpy failed(&dragOut, &AlbumImageDragOut::failed);
        dragOut.prepare(m_server.url(QStringLiteral("/img/big/missing.jpg")).toString());
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QVERIFY(!dragOut.ready());
        QVERIFY(!dragOut.preparing());
        QVERIFY(dragOut.mimeData().isEmpty());
        QVERIFY(draggedFile(dragOut).isEmpty());
    }

    // The run's folder leaves with everything in it.
    void folderIsRemovedWithItsCopies()
    {
        QTemporaryDir parent;
        QString root;
        QString slot;
        {
            DragOutFolder folder(parent.path());
            root = folder.path();
            QVERIFY(root.startsWith(parent.path() + QStringLiteral("/fotarium-drag-")));
            slot = folder.newSlot();
            QVERIFY(QFileInfo(slot).isDir());
            QFile copy(QDir(slot).filePath(QStringLiteral("001.jpg")));
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write("picture");
            copy.close();
            folder.remember(QStringLiteral("http://x/001.jpg"), copy.fileName());
            QCOMPARE(folder.copyOf(QStringLiteral("http://x/001.jpg")), copy.fileName());
            QVERIFY(folder.newSlot() != slot);
        }
        QVERIFY(!QFileInfo::exists(slot));
        QVERIFY(!QFileInfo::exists(root));
    }

    void cleanupTestCase()
    {
        const QString root = DragOutFolder::instance().path();
        DragOutFolder::instance().remove();
        QVERIFY(!QFileInfo::exists(root));
    }
};

QTEST_GUILESS_MAIN(TestDragOut)
#include "tst_drag_out.moc"
