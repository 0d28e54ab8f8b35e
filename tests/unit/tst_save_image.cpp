// Saving an album image: the safe file name taken from the address, the numbered names that
// keep existing files, exclusive creation (a planted link is never followed), checked writes,
// and the whole save through the image cache from a loopback image server.
#include "album_image_saver.h"
#include "custom_cache_manager.h"
#include "loopback_http_server.h"
#include "test_images.h"
#include "save_file_namer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file. The comparisons
// below all expect bytes, so each one also proves that the file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An existing file is truncated. QFile flushes and closes when f goes out of scope, so a caller
// can read the bytes back in its next statement.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs the private slots in order, feeding a slot such as nameFromUrl() one row at a time
// from the slot with the same name plus _data. The tests that touch files each build their own
// temporary folder, removed at the end of the test, so no file carries over. The image cache, the
// signal handler and the file-size limit belong to the whole process, so a test that changes one
// of them must think of the tests after it.
class TestSaveImage : public QObject
{
    Q_OBJECT

private slots:
    // A row holds an address and the file name it must give. When nothing usable is left of the
    // last segment, the name falls back to image.jpg, so a save always has a name to start from.
    void nameFromUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("http://127.0.0.1:1/img/big");
        QTest::addRow("last segment") << QStringLiteral("a/b/c.jpg") << "c.jpg";
        QTest::addRow("full address") << base + "/3/10001/007.jpg" << "007.jpg";
        QTest::addRow("query and fragment dropped") << base + "/1/2/001.jpg?size=big#top" << "001.jpg";
        QTest::addRow("trailing slash") << QStringLiteral("a/b/") << "image.jpg";
        QTest::addRow("empty") << QString() << "image.jpg";
        QTest::addRow("dot dot") << QStringLiteral("a/..") << "image.jpg";
        QTest::addRow("single dot") << QStringLiteral("a/.") << "image.jpg";
        // Percent decoding has to come before the check for dot names. Checked first, %2e%2e would
        // pass as ordinary text and then turn into the parent folder.
        QTest::addRow("encoded dot dot") << QStringLiteral("a/%2e%2e") << "image.jpg";
        QTest::addRow("encoded dot dot upper case") << QStringLiteral("a/%2E%2E") << "image.jpg";
        // An encoded slash does not split the path, so the last segment is everything after a/. It
        // decodes to ../../etc/passwd, its slashes become underscores, and the leading dots go,
        // which leaves _.._etc_passwd.
        QTest::addRow("encoded slash") << QStringLiteral("a/..%2F..%2Fetc%2Fpasswd") << "_.._etc_passwd";
        QTest::addRow("encoded backslash") << QStringLiteral("a/x%5Cy.jpg") << "x_y.jpg";
        // Replacing the slash alone would give a bare underscore. A segment made up of nothing but
        // a separator counts as empty instead and takes the fallback name.
        QTest::addRow("encoded slash only") << QStringLiteral("a/%2F") << "image.jpg";
        // File-system calls end a path at a NUL, so a name that kept it would be created as plain
        // "evil". Removing the character keeps the extension.
        QTest::addRow("encoded NUL") << QStringLiteral("a/evil%00.jpg") << "evil.jpg";
        QTest::addRow("encoded line feed") << QStringLiteral("a/x%0Ay.jpg") << "xy.jpg";
        QTest::addRow("encoded carriage return and tab") << QStringLiteral("a/x%0D%09y.jpg") << "xy.jpg";
        // E2 80 AE is U+202E, which makes the text after it display from right to left. Left in,
        // abc + gpj.exe would show as abcexe.jpg and pass for a picture.
        QTest::addRow("bidi override") << QStringLiteral("a/abc%E2%80%AEgpj.exe") << "abcgpj.exe";
        QTest::addRow("hidden file") << QStringLiteral("a/.bashrc") << "bashrc";
        QTest::addRow("trailing dots and spaces") << QStringLiteral("a/x.jpg. .") << "x.jpg";
        // %25 is the percent sign, so one decoding gives the literal text %2e%2e. A second pass
        // would turn that into two dots and bring the parent folder back.
        QTest::addRow("decoded once only") << QStringLiteral("a/%252e%252e") << "%2e%2e";
        QTest::addRow("chinese kept") << QStringLiteral("a/%E5%86%99%E7%9C%9F.jpg") << QStringLiteral("写真.jpg");
        // The encoded characters are a colon, an asterisk and a question mark. The last one is
        // part of the name and must not start a query, so the query is cut off before decoding.
        QTest::addRow("reserved characters") << QStringLiteral("a/a%3Ab%2Ac%3Fd.jpg") << "a_b_c_d.jpg";
        // The byte FF never occurs in UTF-8. It disappears from the name rather than leaving a
        // replacement character behind.
        QTest::addRow("broken utf-8 dropped") << QStringLiteral("a/x%FFy.jpg") << "xy.jpg";
    }

    void nameFromUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        const QString name = SaveFileNamer::fromUrl(url);
        QCOMPARE(name, expected);
        QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        QCOMPARE(SaveFileNamer::sanitize(name), name); // cleaning is idempotent
    }

    // The limit counts UTF-8 bytes, not characters. The three stems have 300 characters each but
    // take 300, 900 and 1200 bytes, so a cut made by character count would let the last two
    // through too long.
    void longNamesAreBoundedAndKeepTheirExtension_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addRow("300 latin") << QString(300, QLatin1Char('a'));
        QTest::addRow("300 chinese") << QString(300, QChar(0x5199));
        QTest::addRow("300 emoji") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(300);
    }

    void longNamesAreBoundedAndKeepTheirExtension()
    {
        QFETCH(QString, stem);
        const QString name = SaveFileNamer::fromUrl(QStringLiteral("http://h/img/") + stem + QStringLiteral(".jpg"));
        QVERIFY(name.endsWith(QStringLiteral(".jpg")));
        QVERIFY(name.toUtf8().size() <= SaveFileNamer::kMaxNameBytes);
        // The lower bound stops the cut from throwing away more than it must. A character takes at
        // most 4 bytes, so stopping at a whole one wastes little, and the name has to end within 7
        // bytes of the limit.
        QVERIFY(name.toUtf8().size() > SaveFileNamer::kMaxNameBytes - 8);
        QVERIFY(!name.contains(QChar(0xFFFD))); // no character cut in half
        // Numbered forms still fit a 255-byte file-system limit.
        QVERIFY(SaveFileNamer::numbered(name, SaveFileNamer::kMaxNameBytes).toUtf8().size() < 255);
    }

    // The number n is the attempt: 0 is the plain name, and higher values go in brackets before
    // the last dot, or at the end when there is no dot.
    void numberedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::addRow("first try unchanged") << "c.jpg" << 0 << "c.jpg";
        QTest::addRow("one") << "c.jpg" << 1 << "c (1).jpg";
        QTest::addRow("twelve") << "c.jpg" << 12 << "c (12).jpg";
        QTest::addRow("last dot only") << "a.b.jpg" << 2 << "a.b (2).jpg";
        QTest::addRow("no extension") << "photo" << 1 << "photo (1)";
    }

    void numberedNames()
    {
        QFETCH(QString, name);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(SaveFileNamer::numbered(name, n), expected);
    }

    // Both c.jpg and c (1).jpg are taken, so the attempts 0 and 1 fail and the copy lands on c
    // (2).jpg. The old files are read back as well, since a right result path alone would not show
    // that they were left untouched.
    void copyNeverOverwrites()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("cached"));
        QVERIFY(writeFile(source, "new image"));
        const QString folder = dir.filePath(QStringLiteral("Downloads"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + "/c.jpg", "old"));
        QVERIFY(writeFile(folder + "/c (1).jpg", "older"));

        const AlbumImageSaver::Result result = AlbumImageSaver::copyToFolder(source, folder, QStringLiteral("c.jpg"));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.path, folder + "/c (2).jpg");
        QCOMPARE(readAll(result.path), QByteArray("new image"));
        QCOMPARE(readAll(folder + "/c.jpg"), QByteArray("old"));
        QCOMPARE(readAll(folder + "/c (1).jpg"), QByteArray("older"));
    }

    void plantedLinkIsNeverFollowed()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("cached"));
        QVERIFY(writeFile(source, "image bytes"));
        const QString victim = dir.filePath(QStringLiteral("victim.txt"));
        QVERIFY(writeFile(victim, "precious"));
        const QString folder = dir.filePath(QStringLiteral("Downloads"));
        QVERIFY(QDir().mkpath(folder));
        // A link to an existing file and a dangling one under the names the save would take.
        QVERIFY(QFile::link(victim, folder + "/c.jpg"));
        // A plain existence check follows links and reports a dangling one as absent, so c (1).jpg
        // would look free and opening it would create the target outside the folder. Exclusive
        // creation fails on the link itself, whether or not its target exists, and the next number
        // is tried.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("created-through-link")), folder + "/c (1).jpg"));

        const AlbumImageSaver::Result result = AlbumImageSaver::copyToFolder(source, folder, QStringLiteral("c.jpg"));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.path, folder + "/c (2).jpg");
        QCOMPARE(readAll(victim), QByteArray("precious"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("created-through-link"))));
        QCOMPARE(readAll(result.path), QByteArray("image bytes"));
    }

    void unsafeNameStaysInTheFolder()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("cached"));
        QVERIFY(writeFile(source, "x"));
        const QString folder = dir.filePath(QStringLiteral("Downloads"));
        // The name goes in uncleaned, so copyToFolder() has to clean it itself and cannot count on
        // the caller having used fromUrl(). The folder is deliberately not created beforehand.
        const AlbumImageSaver::Result result = AlbumImageSaver::copyToFolder(source, folder, QStringLiteral("../escape.jpg"));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(QFileInfo(result.path).absolutePath(), QFileInfo(folder).absoluteFilePath()); // folder created on demand
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escape.jpg"))));
    }

    void shortWriteFailsAndLeavesNothing()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("cached"));
        // The source must be written before the limit is lowered, because the limit applies to any
        // file this process writes. At 600 KiB it is well past the 100 KiB allowed for the copy.
        QVERIFY(writeFile(source, QByteArray(600 * 1024, 'j')));
        const QString folder = dir.filePath(QStringLiteral("Downloads"));
        QVERIFY(QDir().mkpath(folder));

        // A file-size limit makes the writes past 100 KiB fail for real (EFBIG).
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        // By default SIGXFSZ ends the process. Once it is ignored, the write call returns an error
        // that the copy can report.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Lowering the soft limit alone leaves the hard limit in place, so an unprivileged process
        // may raise it again afterwards.
        small.rlim_cur = 100 * 1024;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const AlbumImageSaver::Result result = AlbumImageSaver::copyToFolder(source, folder, QStringLiteral("big.jpg"));
        // The limit and the handler are restored before the checks, because a failing QVERIFY
        // returns from the function at once and would leave both in force for the later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!result.ok());
        QVERIFY(result.path.isEmpty());
        // This flag is kept for a failed fetch. Here the image was already on disk and the copy
        // failed, so it stays false.
        QVERIFY(!result.downloadFailed);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    void missingSourceOrUnusableFolderFails()
    {
        QTemporaryDir dir;
        // The target folder exists and is writable, so the missing source is the one thing that
        // can fail here.
        AlbumImageSaver::Result result = AlbumImageSaver::copyToFolder(dir.filePath(QStringLiteral("gone")), dir.path(), QStringLiteral("a.jpg"));
        QVERIFY(!result.ok());
        const QString source = dir.filePath(QStringLiteral("cached"));
        QVERIFY(writeFile(source, "x"));
        // A regular file in the folder's place fails for any user, whereas a folder without write
        // permission would still accept files from root.
        const QString notAFolder = dir.filePath(QStringLiteral("file"));
        QVERIFY(writeFile(notAFolder, "x"));
        result = AlbumImageSaver::copyToFolder(source, notAFolder, QStringLiteral("a.jpg"));
        QVERIFY(!result.ok());
    }

    void saveFetchesThroughTheCacheAndCopiesOffTheUiThread()
    {
        QTemporaryDir dir;
        const QByteArray jpeg = TestImages::jpeg(QSize(500, 400));
        LoopbackHttpServer server;
        QVERIFY(server.isListening());
        server.on(QStringLiteral("/img/big/3/10001/001.jpg"), LoopbackHttpServer::Response::bytes(jpeg, "image/jpeg"));
        // The cache is shared by the whole process. Emptying it makes the first save go to the
        // server, which the request count of 1 further down relies on.
        CustomCacheManager::instance()->emptyCache();
        const QString folder = dir.filePath(QStringLiteral("Downloads"));

        const QString url = server.url(QStringLiteral("/img/big/3/10001/001.jpg")).toString();
        bool done = false;
        AlbumImageSaver::Result got;
        AlbumImageSaver::save(url, folder, [&](const AlbumImageSaver::Result &r) {
            // The result must arrive on the main thread, although the copy runs elsewhere. A
            // failing QCOMPARE returns from the lambda alone, so done stays false and the wait
            // below fails too.
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            got = r;
            done = true;
        });
        QVERIFY(!done); // nothing completes synchronously
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY2(got.ok(), qPrintable(got.error));
        QCOMPARE(got.path, folder + QStringLiteral("/001.jpg"));
        QCOMPARE(readAll(got.path), jpeg);

        // Saving the same image again keeps the first copy.
        done = false;
        // The flag was cleared first, since a value left from the first save would end the wait at
        // once and check the old result.
        AlbumImageSaver::save(url, folder, [&](const AlbumImageSaver::Result &r) { got = r; done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(got.path, folder + QStringLiteral("/001 (1).jpg"));
        QCOMPARE(server.requestCount(QStringLiteral("/img/big/3/10001/001.jpg")), 1); // the second came from the cache

        // A failed download saves nothing and says so.
        done = false;
        // No response was registered for this path, so the download itself fails, unlike the short
        // write above, and downloadFailed has to be set.
        AlbumImageSaver::save(server.url(QStringLiteral("/img/big/missing.jpg")).toString(), folder,
                              [&](const AlbumImageSaver::Result &r) { got = r; done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!got.ok());
        QVERIFY(got.downloadFailed);
        // The two files are 001.jpg and 001 (1).jpg from the saves above, so the failed one added
        // neither a picture nor an empty file.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    }
};

// The guiless main creates a QCoreApplication, which supplies the event loop for the waits and the
// main thread checked above, without needing a display.
QTEST_GUILESS_MAIN(TestSaveImage)
#include "tst_save_image.moc"
