// The viewers' controllers without a window, against a loopback "/Image/ImageUrl": the answer
// table, one request per viewer, refusal and failures, the history entry, the landscape page
// arithmetic, paging bounds, scroll clamping and key table, and the portrait auto-play, page
// jumps, thumbnail offset, zoom limit and saving.
#include "album_image_controller.h"
#include "build_config.h"
#include "custom_cache_manager.h"
#include "http_request.h"
#include "landscape_mult_big_image_controller.h"
#include "loopback_http_server.h"
#include "test_images.h"
#include "portrait_browse_big_image_controller.h"
#include "server_info.h"
#include "setting_util.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "toast.h"
#include "user_manager.h"
#include "server_cipher.h"

#include <QDir>
#include <QEasingCurve>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <openssl/evp.h>

namespace {

// Gives the text form that the answer's data field carries, so the parser under test has to
// decrypt it before it can read the path list.
QString encrypt(const QByteArray &plain) { return encryptAsServer(plain); }

// File numbers start at 1 and are padded to three digits: pathsFor(7, 1020, 20) runs from
// /7/1020/001.jpg to /7/1020/020.jpg. Index i in a controller therefore belongs to file i + 1.
// With n at 0 the loop does not run and the list is empty.
QJsonArray pathsFor(int type, int imageId, int n)
{
    QJsonArray paths;
    for (int i = 1; i <= n; ++i)
        paths.append(QStringLiteral("/%1/%2/%3.jpg").arg(type).arg(imageId).arg(i, 3, 10, QLatin1Char('0')));
    return paths;
}

// The answer is JSON within JSON: the path list is serialised, encrypted to a text, and that text
// becomes the data member of the outer object.
QByteArray allowed(const QJsonArray &paths)
{
    return QJsonDocument(QJsonObject{{"allow", true}, {"info", ""},
                                     {"data", encrypt(QJsonDocument(paths).toJson(QJsonDocument::Compact))}})
        .toJson(QJsonDocument::Compact);
}

// n has no effect here. A caller that wants n images must pass 1000 + n as imageId, as open()
// does.
QVariantMap albumRef(int type, int imageId, int n)
{
    // imageId carries the album size for the fixture server.
    Q_UNUSED(n);
    return QVariantMap{{"type", type}, {"imageId", imageId}, {"title", QStringLiteral("测试图集 Vol.%1").arg(imageId)},
                       {"coverUrl", QStringLiteral("/%1/%2/cover.jpg").arg(type).arg(imageId)}};
}

} // namespace

class TestViewerControllers : public QObject
{
    Q_OBJECT

private:
    // Declared before the store, so it is destroyed after it: the store's ini file lies in this
    // directory.
    QTemporaryDir m_dir;
    // Owned here, while SharedPreferencesUtil is given just the raw pointer. The store must stay
    // alive as long as settings are read or written.
    std::unique_ptr<SettingsPreferenceStore> m_store;
    LoopbackHttpServer m_server;

    // Serves "/Image/ImageUrl": imageId 1000 + n answers n paths; the image bases serve a
    // small JPEG for every page of album 1003.
    void serveAlbums()
    {
        // The answer is worked out from the posted body, so one handler fits albums of different
        // sizes: imageId 1020 gets 20 paths and 1000 gets an empty list. A test that wants another
        // answer registers its own handler on the same path.
        m_server.on(QStringLiteral("/Image/ImageUrl"), [](const LoopbackHttpServer::Request &r) {
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            const int type = body.value("type").toInt();
            const int imageId = body.value("imageId").toInt();
            return LoopbackHttpServer::Response::json(200, allowed(pathsFor(type, imageId, imageId - 1000)));
        });
    }

    // An empty account is what the controllers treat as signed out, so signIn(QString()) signs the
    // user out.
    void signIn(const QString &account) { UserManager::instance()->user()->setAccount(account); }

    // Brings a controller to the state where its answer has been dealt with. loaded() does not
    // mean that images arrived: refused and failed answers reach it too, and tests for both open
    // their viewer this way. On a timeout QTRY_VERIFY returns from this helper alone; the calling
    // test is marked as failed but carries on.
    template <typename Controller>
    void open(Controller &c, int n, QVariantMap extra = {})
    {
        QVariantMap args = albumRef(7, 1000 + n, n);
        // insert() replaces an existing key, so extra can override the album's own arguments as
        // well as add to them.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            args.insert(it.key(), it.value());
        // The arguments have to be in place before build(), which sends the request for the album
        // they name.
        c.setArguments(args);
        c.build();
        QTRY_VERIFY(c.loaded());
    }

private slots:
    void initTestCase()
    {
        // The preferences go to an ini file in the temporary directory, and the store is handed
        // over before SettingUtil is initialised.
        m_store = std::make_unique<SettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs.ini")));
        SharedPreferencesUtil::setStore(m_store.get());
        SettingUtil::instance()->init();
        // Checked before baseUrl() is used, because the addresses set below are worth nothing
        // unless the server is listening.
        QVERIFY(m_server.isListening());
        HttpRequest::instance()->setBaseUrl(m_server.baseUrl());
        // The three bases share one server but differ in prefix, so a test can tell from the URL
        // alone whether a full image or a thumbnail was meant.
        ServerInfo::instance()->setImageBases(m_server.baseUrl().toString() + "/img/cover",
                                              m_server.baseUrl().toString() + "/img/big",
                                              m_server.baseUrl().toString() + "/img/thumb");
    }

    void init()
    {
        // Request counts start from zero for each run; the tests that expect exactly one request
        // rely on this.
        m_server.resetRecords();
        // Puts the default handler back, since the refusal and failure tests replace it on the
        // same path.
        serveAlbums();
        signIn(QStringLiteral("viewer_user"));
        // Setting 1 stands for a 3 s auto-play interval and thumbnail type 0 for the drawer. Tests
        // that change either one leave it changed, and this undoes it.
        SettingUtil::instance()->setTime(1);
        SettingUtil::instance()->setThumbnailType(0);
        // The toast is a singleton, so a text left showing by an earlier test would break the
        // checks that nothing is shown.
        Toast::instance()->hide();
    }

    // ---- "/Image/ImageUrl" ----

    void answerTable_data()
    {
        // A row holds a whole answer and what the parser must make of it. Paths are expected for
        // allowed answers alone. In failed rows the info column is a placeholder that
        // answerTable() does not compare.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("info");
        const auto json = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
        // A valid encrypted list, used in failing rows too, so that such a row fails because of
        // the field it names and not because of its data.
        const QString list = encrypt(R"(["/1/2/001.jpg","/1/2/002.jpg"])");
        // The outcomes travel as int, so neither the column nor a mismatch message needs the enum
        // to be known to the meta-type system.
        const int allowedOutcome = int(AlbumImageController::Outcome::Allowed);
        const int refused = int(AlbumImageController::Outcome::Refused);
        const int failed = int(AlbumImageController::Outcome::Failed);
        QTest::addRow("allowed") << json({{"allow", true}, {"info", "ok"}, {"data", list}}) << allowedOutcome
                                 << QStringList{"/1/2/001.jpg", "/1/2/002.jpg"} << "ok";
        // An empty list is a valid answer. It must stay apart from a failure, although both end
        // with no images.
        QTest::addRow("allowed, empty album") << json({{"allow", true}, {"info", ""}, {"data", encrypt("[]")}})
                                              << allowedOutcome << QStringList{} << "";
        // A refusal needs no data member, whereas an allowed answer without one fails further
        // down.
        QTest::addRow("refused") << json({{"allow", false}, {"info", "该图集暂未开放浏览, 请欣赏其他图集"}})
                                 << refused << QStringList{} << "该图集暂未开放浏览, 请欣赏其他图集";
        // Paths sent along with a refusal are dropped, even though they would decrypt correctly.
        QTest::addRow("refused with data") << json({{"allow", false}, {"info", "不"}, {"data", list}})
                                           << refused << QStringList{} << "不";
        // An allow that is missing or is not a JSON boolean means failed, not refused, so the text
        // "true" is not converted.
        QTest::addRow("allow missing") << json({{"info", ""}, {"data", list}}) << failed << QStringList{} << "";
        QTest::addRow("allow a text") << json({{"allow", "true"}, {"info", ""}, {"data", list}}) << failed << QStringList{} << "";
        // info is required as a text whichever way allow goes: it is missing from an allowed
        // answer here and is a number in a refusal in the next row.
        QTest::addRow("info missing") << json({{"allow", true}, {"data", list}}) << failed << QStringList{} << "";
        QTest::addRow("info a number") << json({{"allow", false}, {"info", 3}}) << failed << QStringList{} << "";
        QTest::addRow("data missing") << json({{"allow", true}, {"info", ""}}) << failed << QStringList{} << "";
        QTest::addRow("data an array") << json({{"allow", true}, {"info", ""}, {"data", QJsonArray{"/a.jpg"}}})
                                       << failed << QStringList{} << "";
        // From here on the outer object is well formed and the fault lies deeper: first in the
        // decryption, then in the type of the decrypted value, then in one element of the list.
        QTest::addRow("bad cipher") << json({{"allow", true}, {"info", ""}, {"data", "AAAA"}}) << failed << QStringList{} << "";
        QTest::addRow("not an array") << json({{"allow", true}, {"info", ""}, {"data", encrypt(R"({"a":1})")}})
                                      << failed << QStringList{} << "";
        // One bad element discards the whole list, so the good path in front of it is not returned
        // either.
        QTest::addRow("a path not a text") << json({{"allow", true}, {"info", ""}, {"data", encrypt(R"(["/a.jpg", 2])")}})
                                           << failed << QStringList{} << "";
    }

    void answerTable()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, outcome);
        QFETCH(QStringList, paths);
        QFETCH(QString, info);
        QStringList gotPaths;
        QString gotInfo;
        QString error;
        // The parser is static, so the table runs without a controller or a request.
        const auto got = AlbumImageController::parseImageUrlAnswer(QJsonDocument::fromJson(answer).object(), &gotPaths,
                                                                   &gotInfo, &error);
        QCOMPARE(int(got), outcome);
        // Compared for every outcome: a failed or refused answer must leave no partial list
        // behind.
        QCOMPARE(gotPaths, paths);
        if (outcome != int(AlbumImageController::Outcome::Failed))
            QCOMPARE(gotInfo, info);
        // The error text is filled exactly when the outcome is Failed; a refusal is a proper
        // answer and leaves it empty.
        QCOMPARE(error.isEmpty(), outcome != int(AlbumImageController::Outcome::Failed));
    }

    void asksOnceWithTheRequestKeys()
    {
        LandscapeMultBigImageController c;
        c.setArguments(albumRef(7, 1020, 20));
        // The return value tells whether this call started a request. It is true for the first
        // call, and false while the answer is pending, after it has arrived and while signed out.
        QVERIFY(c.getImageDataFromServerAsync());
        // Redraws while the answer is on its way, and after it, ask nothing more.
        QVERIFY(!c.getImageDataFromServerAsync());
        c.build();
        QTRY_VERIFY(c.loaded());
        QVERIFY(!c.getImageDataFromServerAsync());
        c.build();
        // Gives a stray second request time to reach the server before the count is taken.
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(QStringLiteral("/Image/ImageUrl")), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_server.lastRequest(QStringLiteral("/Image/ImageUrl")).body).object();
        // The whole object is compared, so an extra key fails as well as a missing one. albumRef()
        // sets no fromMem, which makes true the controller's default.
        QCOMPARE(body, (QJsonObject{{"account", "viewer_user"}, {"type", 7}, {"imageId", 1020}, {"fromMem", true}}));
        QCOMPARE(c.imageCount(), 20);
        // Indexes start at 0 and file numbers at 1, so index 0 is 001.jpg and index 19 is 020.jpg.
        // Index 20 is one past the end and gives an empty text.
        QCOMPARE(c.imageUrl(0), m_server.baseUrl().toString() + "/img/big/7/1020/001.jpg");
        QCOMPARE(c.thumbnailUrl(19), m_server.baseUrl().toString() + "/img/thumb/7/1020/020.jpg");
        QCOMPARE(c.imageUrl(20), QString());

        PortraitBrowseBigImageController p;
        // The argument from the caller wins over the default. lastRequest() now returns this
        // second viewer's request.
        open(p, 3, {{"fromMem", false}});
        QCOMPARE(QJsonDocument::fromJson(m_server.lastRequest(QStringLiteral("/Image/ImageUrl")).body).object().value("fromMem"),
                 QJsonValue(false));
    }

    void refusalRaisesTheDialogAndLeavesNoImages()
    {
        // Replaces the default handler for this test. The answer ignores the body, so the 20
        // images asked for below do not matter.
        m_server.on(QStringLiteral("/Image/ImageUrl"), LoopbackHttpServer::Response::json(
            200, R"({"allow":false,"info":"该图集暂未开放浏览, 请欣赏其他图集"})"));
        LandscapeMultBigImageController c;
        // The spy is attached before open(), because the signal is sent while the answer is being
        // handled.
        QSignalSpy refused(&c, &AlbumImageController::refused);
        open(c, 20);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().toString(), QStringLiteral("该图集暂未开放浏览, 请欣赏其他图集"));
        QCOMPARE(c.imageCount(), 0);
        QCOMPARE(c.pageCount(), 0);
        // The indicator prints the current page plus one, so an empty album at page 0 reads "1 /
        // 0".
        QCOMPARE(c.pageIndicator(), QStringLiteral("1 / 0"));
        // Both calls move by a single page; lastPage() goes one page back, not to the end. With no
        // pages at all neither may move the index.
        c.nextPage();
        c.lastPage();
        QCOMPARE(c.currentPage(), 0);
    }

    void failuresAreQuietAndLeaveNoImages_data()
    {
        // The rows fail at successive stages: the HTTP status, the parsing of the outer JSON, and
        // the decryption of the data.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("status 500") << 500 << QByteArray(R"({"code":500})");
        QTest::addRow("not JSON") << 200 << QByteArray("{\"allow\":tr");
        QTest::addRow("bad cipher") << 200 << QByteArray(R"({"allow":true,"info":"","data":"QUJD"})");
    }

    void failuresAreQuietAndLeaveNoImages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server.on(QStringLiteral("/Image/ImageUrl"), LoopbackHttpServer::Response::json(status, body));
        PortraitBrowseBigImageController c;
        QSignalSpy refused(&c, &AlbumImageController::refused);
        open(c, 5);
        // The refused signal raises the dialog, so a failure must not send it. The viewer just
        // ends up empty and no longer loading.
        QCOMPARE(refused.count(), 0);
        QCOMPARE(c.imageCount(), 0);
        QVERIFY(!c.loading());
    }

    void signedOutRecordsTheHistoryAndAsksNothing()
    {
        // The user is signed out before the controller exists, so it starts in that state.
        signIn(QString());
        LandscapeMultBigImageController c;
        QVERIFY(!c.signedIn());
        QVariantMap args = albumRef(9, 1555, 0);
        // A key the viewer has no use for must come back in the history entry, which shows that
        // the arguments are stored whole.
        args.insert(QStringLiteral("extra"), QStringLiteral("kept"));
        c.setArguments(args);
        c.build();
        QVERIFY(!c.getImageDataFromServerAsync());
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(QStringLiteral("/Image/ImageUrl")), 0);
        // The user object is shared, so albums from earlier tests may be in the list too. The
        // entry just recorded is expected at the front.
        const QVariantList history = UserManager::instance()->user()->historyImageList();
        QVERIFY(!history.isEmpty());
        QCOMPARE(history.first().toMap(), args);

        // Signing in while the viewer is open lets the next build load the album.
        QSignalSpy signedIn(&c, &AlbumImageController::signedInChanged);
        // The change of account is announced by the signal; the request itself follows from the
        // build() after it. The single request counted at the end also shows that the signed-out
        // build sent none.
        signIn(QStringLiteral("viewer_user"));
        QCOMPARE(signedIn.count(), 1);
        c.build();
        QTRY_VERIFY(c.loaded());
        QCOMPARE(m_server.requestCount(QStringLiteral("/Image/ImageUrl")), 1);
    }

    // ---- Landscape ----

    void pageArithmetic_data()
    {
        // A page holds eight images. 20 images make 3 pages, with 20 - 16 = 4 on the last. 16 make
        // 2 pages with a full last page, so its count is 8 and not the remainder 0. An empty album
        // has no pages.
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("lastPageCount");
        QTest::addColumn<QList<int>>("shownPerPage");
        QTest::addRow("0") << 0 << 0 << 0 << QList<int>{};
        QTest::addRow("1") << 1 << 1 << 1 << QList<int>{1};
        QTest::addRow("8") << 8 << 1 << 8 << QList<int>{8};
        QTest::addRow("9") << 9 << 2 << 1 << QList<int>{8, 1};
        QTest::addRow("16") << 16 << 2 << 8 << QList<int>{8, 8};
        QTest::addRow("20") << 20 << 3 << 4 << QList<int>{8, 8, 4};
    }

    void pageArithmetic()
    {
        QFETCH(int, images);
        QFETCH(int, pageCount);
        QFETCH(int, lastPageCount);
        QFETCH(QList<int>, shownPerPage);
        // The static functions are checked first, then the same numbers on a controller that got
        // its image count from the server.
        QCOMPARE(LandscapeMultBigImageController::pageCountFor(images), pageCount);
        QCOMPARE(LandscapeMultBigImageController::lastPageCountFor(images), lastPageCount);

        LandscapeMultBigImageController c;
        open(c, images);
        QCOMPARE(c.pageCount(), pageCount);
        QCOMPARE(c.lastPageCount(), lastPageCount);
        QCOMPARE(c.pageIndicator(), QStringLiteral("1 / %1").arg(pageCount));
        // Index of the first image on the current page. For 20 images it takes the values 0, 8 and
        // 16, and ends at 20.
        int first = 0;
        for (int page = 0; page < pageCount; ++page) {
            QCOMPARE(c.currentPage(), page);
            QCOMPARE(c.shouldShowCount(), shownPerPage.at(page));
            const QStringList urls = c.pageImageUrls();
            QCOMPARE(urls.size(), shownPerPage.at(page));
            for (int i = 0; i < urls.size(); ++i) {
                QCOMPARE(c.imageIndexAt(i), first + i);
                QCOMPARE(urls.at(i), c.imageUrl(first + i));
            }
            // The position just past the last shown image has no index. On the third page of 20
            // images, positions 0 to 3 map to 16 to 19 and position 4 gives -1.
            QCOMPARE(c.imageIndexAt(shownPerPage.at(page)), -1);
            first += shownPerPage.at(page);
            // On the last page this leaves the page unchanged, which does no harm because the loop
            // ends there.
            c.nextPage();
        }
        // The pages together cover the album with no image left out or shown twice: 8 + 8 + 4 =
        // 20.
        QCOMPARE(first, images);
    }

    void pagingStaysWithinTheAlbumAndScrollsToTop()
    {
        LandscapeMultBigImageController c;
        // There is no window, so the test supplies the height and scroll range that a view would
        // report.
        c.setViewHeight(1000);
        c.setMaxContentOffset(7000);
        open(c, 20);
        QSignalSpy scrolls(&c, &LandscapeMultBigImageController::scrollRequested);
        QSignalSpy pages(&c, &LandscapeMultBigImageController::currentPageChanged);

        c.lastPage(); // on the first page: stays, no scrolling
        QCOMPARE(c.currentPage(), 0);
        QCOMPARE(scrolls.count(), 0);

        // Moved away from the top first, so that the scroll to 0 after the page turn is a real
        // move.
        c.setContentOffset(2500);
        c.nextPage();
        QCOMPARE(c.currentPage(), 1);
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(scrolls.last().first().toReal(), 0.0);
        c.nextPage();
        QCOMPARE(c.pageIndicator(), QStringLiteral("3 / 3"));
        scrolls.clear();
        c.setContentOffset(1200);
        c.nextPage(); // on the last page: stays, no scrolling
        QCOMPARE(c.currentPage(), 2);
        QCOMPARE(scrolls.count(), 0);
        // Going back also asks for a scroll to the top, just as going forward does.
        c.lastPage();
        QCOMPARE(c.currentPage(), 1);
        QCOMPARE(scrolls.count(), 1);

        c.switchToPage(0);
        QCOMPARE(c.currentPage(), 0);
        // 20 images give pages 0 to 2. A number outside that range is ignored, not moved to the
        // nearest page.
        c.switchToPage(3); // not a page
        c.switchToPage(-1);
        QCOMPARE(c.currentPage(), 0);
        QCOMPARE(pages.count(), 4); // 0->1->2->1->0
    }

    void scrollSteps_data()
    {
        // A step is 0.3 of the view height and the result is kept between 0 and maxOffset. From
        // 6900, 6900 + 288 = 7188 becomes 7000. From 100, 100 - 288 = -188 becomes 0.
        QTest::addColumn<QString>("step");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("maxOffset");
        QTest::addColumn<qreal>("expected");
        // H = 960: a step is 288.
        QTest::addRow("down from the top") << "down" << 0.0 << 7000.0 << 288.0;
        QTest::addRow("down in the middle") << "down" << 1000.0 << 7000.0 << 1288.0;
        QTest::addRow("down stops at the end") << "down" << 6900.0 << 7000.0 << 7000.0;
        QTest::addRow("down at the end") << "down" << 7000.0 << 7000.0 << 7000.0;
        // The content fits the view, so the upper limit is 0 and there is nowhere to go.
        QTest::addRow("down in a short list") << "down" << 0.0 << 0.0 << 0.0;
        QTest::addRow("up at the top") << "up" << 0.0 << 7000.0 << 0.0;
        QTest::addRow("up near the top") << "up" << 100.0 << 7000.0 << 0.0;
        QTest::addRow("up in the middle") << "up" << 1000.0 << 7000.0 << 712.0;
        QTest::addRow("up from an overscroll") << "up" << -40.0 << 7000.0 << 0.0;
        QTest::addRow("top") << "top" << 3000.0 << 7000.0 << 0.0;
    }

    void scrollSteps()
    {
        QFETCH(QString, step);
        QFETCH(qreal, offset);
        QFETCH(qreal, maxOffset);
        QFETCH(qreal, expected);
        LandscapeMultBigImageController c;
        c.setViewHeight(960);
        c.setMaxContentOffset(maxOffset);
        c.setContentOffset(offset);
        QSignalSpy scrolls(&c, &LandscapeMultBigImageController::scrollRequested);
        if (step == "down")
            c.scrollDown();
        else if (step == "up")
            c.scrollUp();
        else
            c.scrollTop();
        // One request is sent even when the position cannot change, such as down at the end.
        // Paging differs here: at either end of the album it sends none.
        QCOMPARE(scrolls.count(), 1);
        // qFuzzyCompare is relative and gives no tolerance against zero, so both sides are raised
        // by one.
        QVERIFY(qFuzzyCompare(scrolls.first().first().toReal() + 1, expected + 1));
        // The controller takes over the new offset itself, without waiting for a view to report
        // it.
        QVERIFY(qFuzzyCompare(c.contentOffset() + 1, expected + 1));
    }

    void keyTable_data()
    {
        // keyTable() starts at offset 500 with a step of 288, so down gives 788 and up gives 212.
        // Left and right turn the page, which scrolls to 0.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("used");
        QTest::addColumn<int>("page");        // after the key, from page 1 of 3
        QTest::addColumn<qreal>("scrolledTo"); // -1: no scroll request
        QTest::addColumn<bool>("closes");
        QTest::addRow("right") << int(Qt::Key_Right) << true << false << true << 2 << 0.0 << false;
        QTest::addRow("left") << int(Qt::Key_Left) << true << false << true << 0 << 0.0 << false;
        QTest::addRow("down") << int(Qt::Key_Down) << true << false << true << 1 << 788.0 << false;
        QTest::addRow("up") << int(Qt::Key_Up) << true << false << true << 1 << 212.0 << false;
        QTest::addRow("escape") << int(Qt::Key_Escape) << true << false << true << 1 << -1.0 << true;
        // Releases and auto-repeats are turned down for the keys that work on a fresh press, and
        // the false result tells the caller that the key was not used. A held arrow therefore
        // makes one step.
        QTest::addRow("right released") << int(Qt::Key_Right) << false << false << false << 1 << -1.0 << false;
        QTest::addRow("right held") << int(Qt::Key_Right) << true << true << false << 1 << -1.0 << false;
        QTest::addRow("down held") << int(Qt::Key_Down) << true << true << false << 1 << -1.0 << false;
        QTest::addRow("escape held") << int(Qt::Key_Escape) << true << true << false << 1 << -1.0 << false;
        QTest::addRow("escape released") << int(Qt::Key_Escape) << false << false << false << 1 << -1.0 << false;
        QTest::addRow("page down ignored") << int(Qt::Key_PageDown) << true << false << false << 1 << -1.0 << false;
        QTest::addRow("space ignored") << int(Qt::Key_Space) << true << false << false << 1 << -1.0 << false;
        QTest::addRow("letter ignored") << int(Qt::Key_A) << true << false << false << 1 << -1.0 << false;
    }

    void keyTable()
    {
        QFETCH(int, key);
        QFETCH(bool, pressed);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, used);
        QFETCH(int, page);
        QFETCH(qreal, scrolledTo);
        QFETCH(bool, closes);
        LandscapeMultBigImageController c;
        c.setViewHeight(960);
        c.setMaxContentOffset(7000);
        open(c, 20);
        // The middle page of three leaves room to turn in both directions. The offset is set
        // afterwards because turning the page moves it to the top.
        c.nextPage();
        c.setContentOffset(500);
        // Attached after the setup, so the scroll request from nextPage() above is not counted.
        QSignalSpy scrolls(&c, &LandscapeMultBigImageController::scrollRequested);
        QSignalSpy close(&c, &LandscapeMultBigImageController::closeRequested);
        QCOMPARE(c.switchPageKeyboardListener(key, pressed, autoRepeat), used);
        QCOMPARE(c.currentPage(), page);
        QCOMPARE(close.count(), closes ? 1 : 0);
        if (scrolledTo < 0) {
            QCOMPARE(scrolls.count(), 0);
        } else {
            QCOMPARE(scrolls.count(), 1);
            QVERIFY(qFuzzyCompare(scrolls.first().first().toReal() + 1, scrolledTo + 1));
        }
    }

    // ---- Portrait ----

    void initPageOpensThere()
    {
        PortraitBrowseBigImageController c;
        // initPage is an index that starts at 0, so 5 is the sixth image.
        open(c, 12, {{"initPage", 5}});
        QCOMPARE(c.currentIndex(), 5);
        QCOMPARE(c.imageCount(), 12);

        PortraitBrowseBigImageController past;
        // An index past the end opens the last image: 9 in an album of three becomes 2.
        open(past, 3, {{"initPage", 9}});
        QCOMPARE(past.currentIndex(), 2);
    }

    void autoPlayIntervalFollowsTheSetting_data()
    {
        // The stored setting is a position in the list of choices and not a number of seconds: 3
        // means 7 s.
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("ms");
        QTest::addRow("2 s") << 0 << 2000;
        QTest::addRow("3 s (default)") << 1 << 3000;
        QTest::addRow("5 s") << 2 << 5000;
        QTest::addRow("7 s") << 3 << 7000;
        QTest::addRow("10 s") << 4 << 10000;
    }

    void autoPlayIntervalFollowsTheSetting()
    {
        QFETCH(int, time);
        QFETCH(int, ms);
        SettingUtil::instance()->setTime(time);
        PortraitBrowseBigImageController c;
        open(c, 4);
        c.startPaly();
        QVERIFY(c.isPlaying());
        QCOMPARE(c.playIntervalMs(), ms);
        // The toast reports both the start and the stop, so each text is checked right after its
        // call.
        QCOMPARE(Toast::instance()->text(), QStringLiteral("开始定时翻页"));
        c.stopPlay();
        QVERIFY(!c.isPlaying());
        QCOMPARE(Toast::instance()->text(), QStringLiteral("结束定时翻页"));
    }

    void autoPlayStepsAndWraps()
    {
        PortraitBrowseBigImageController c;
        open(c, 3);
        QSignalSpy jumps(&c, &PortraitBrowseBigImageController::pageJumpRequested);
        c.startPaly();
        // The tick is called by hand, so the test need not wait for the 3 s timer.
        c.playTick();
        // The second argument is true for a step to the next image and false for the wrap to the
        // first one.
        QCOMPARE(jumps.last(), (QVariantList{1, true}));
        QCOMPARE(c.currentIndex(), 1);
        // The pager reports fractional positions while it moves. 1.2 rounds to page 1, so the next
        // tick goes to 2.
        c.setPagerPosition(1.2); // the pager rounds to the nearest page
        c.playTick();
        QCOMPARE(jumps.last(), (QVariantList{2, true}));
        QCOMPARE(c.currentIndex(), 2);
        c.setPagerPosition(2);
        c.playTick(); // after the last image, straight back to the first
        QCOMPARE(jumps.last(), (QVariantList{0, false}));
        QCOMPARE(c.currentIndex(), 0);
        QVERIFY(c.isPlaying());
    }

    void autoPlayRunsOnItsTimerUntilZoomStopsIt()
    {
        SettingUtil::instance()->setTime(0); // 2 s
        PortraitBrowseBigImageController c;
        open(c, 5);
        QSignalSpy jumps(&c, &PortraitBrowseBigImageController::pageJumpRequested);
        QElapsedTimer clock;
        clock.start();
        c.startPaly();
        QVERIFY(jumps.wait(3000));
        // A coarse timer may fire up to 5 % early; what matters is the 2 s, not 1 s or at once.
        QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(c.currentIndex(), 1);

        // A page jump, a tap and the drawer do not stop it; zooming a page does.
        c.jumpToPage(3);
        c.toggleControls();
        c.switchPage();
        QVERIFY(c.isPlaying());
        Toast::instance()->hide();
        c.onZoomStateChanged(true);
        QVERIFY(!c.isPlaying());
        QCOMPARE(Toast::instance()->text(), QStringLiteral("结束定时翻页"));
        // Stopping with no timer running does nothing.
        Toast::instance()->hide();
        c.stopPlay();
        c.onZoomStateChanged(false);
        QVERIFY(!Toast::instance()->showing());
    }

    void pageJumpsAndTheJumpTarget()
    {
        PortraitBrowseBigImageController c;
        open(c, 6);
        QSignalSpy jumps(&c, &PortraitBrowseBigImageController::pageJumpRequested);
        QSignalSpy drawer(&c, &PortraitBrowseBigImageController::thumbnailDrawerRequested);
        QSignalSpy list(&c, &PortraitBrowseBigImageController::pageListRequested);
        QSignalSpy turns(&c, &PortraitBrowseBigImageController::pageTurnRequested);
        c.jumpToPage(4);
        QCOMPARE(c.currentIndex(), 4);
        QCOMPARE(jumps.last(), (QVariantList{4, false}));
        // Six images have the indexes 0 to 5. The jump is ignored and sends no signal, which the
        // count of one jump below confirms.
        c.jumpToPage(6); // not an image
        QCOMPARE(c.currentIndex(), 4);
        // The thumbnail setting is read at each call: type 0, set by init(), asks for the drawer,
        // and type 1 for the page list.
        c.switchPage();
        SettingUtil::instance()->setThumbnailType(1);
        c.switchPage();
        QCOMPARE(drawer.count(), 1);
        QCOMPARE(list.count(), 1);
        // Keys turn the page on their own curve; past the last image nothing turns.
        c.showNext();
        // The first call went from 4 to 5. This one is past the end and sends nothing, so together
        // with showPrevious() there are two turns.
        c.showNext();
        QCOMPARE(c.currentIndex(), 5);
        c.showPrevious();
        QCOMPARE(turns.size(), 2);
        QCOMPARE(turns.at(0), (QVariantList{5}));
        QCOMPARE(turns.at(1), (QVariantList{4}));
        // Key turns have a signal of their own, so the jump to 4 is still the single entry here.
        QCOMPARE(jumps.size(), 1);
        QVERIFY(!c.controlsHidden());
        c.toggleControls();
        QVERIFY(c.controlsHidden());
    }

    void followingPageIsFetchedAheadOnce()
    {
        // A file cached earlier would satisfy the prefetch without a request, and the count below
        // would then be 0.
        CustomCacheManager::instance()->emptyCache();
        LandscapeMultBigImageController c;
        open(c, 20); // pages of 8, 8 and 4
        // Image bytes are registered for the second page alone, which holds images 9 to 16.
        for (const QString &url : c.followingPageImageUrls())
            m_server.on(QUrl(url).path(), LoopbackHttpServer::Response::bytes(TestImages::jpeg(QSize(30, 20)), "image/jpeg"));
        QCOMPARE(c.followingPageImageUrls().size(), 8);
        QVERIFY(c.followingPageImageUrls().first().endsWith(QStringLiteral("/009.jpg")));

        // The fetch runs in the background, so the loop below waits until each file is in the
        // cache.
        c.prefetchFollowingPage();
        for (const QString &url : c.followingPageImageUrls())
            QTRY_VERIFY(!CustomCacheManager::instance()->cachedFile(url).isEmpty());
        c.prefetchFollowingPage(); // once per page
        const QString ninth = QUrl(c.followingPageImageUrls().first()).path();
        // The second call must not ask again: the ninth image, first on the following page, was
        // requested once.
        QCOMPARE(m_server.requestCount(ninth), 1);

        c.nextPage();
        QCOMPARE(c.followingPageImageUrls().size(), 4);
        c.nextPage();
        QVERIFY(c.followingPageImageUrls().isEmpty()); // nothing after the last page
        // On the last page there is nothing to fetch, and the call has to cope with the empty
        // list.
        c.prefetchFollowingPage();
    }

    void heldPagingKeyTurnsAtMostEveryQuarterSecond()
    {
        PortraitBrowseBigImageController c;
        open(c, 6);
        // The first argument gives the direction and the second marks an auto-repeat. This fresh
        // press turns at once, and the repeats after it are slowed down.
        c.pageKey(true, false);
        QCOMPARE(c.currentIndex(), 1);
        // Repeats arriving every 30 ms for 600 ms: a turn at most every 250 ms, one page each.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> turns;
        int last = c.currentIndex();
        while (clock.elapsed() < 600) {
            c.pageKey(true, true);
            // The index is compared after each repeat, so a repeat that turned two pages at once
            // would fail here.
            if (c.currentIndex() != last) {
                QCOMPARE(c.currentIndex(), last + 1);
                last = c.currentIndex();
                turns << clock.elapsed();
            }
            QTest::qWait(30);
        }
        // With 250 ms between turns, about two fit into 600 ms. One to three are accepted, because
        // waits can run long on a busy machine.
        QVERIFY2(turns.size() >= 1 && turns.size() <= 3, qPrintable(QString::number(turns.size())));
        // The 5 ms cover the difference between the test's clock and the moment the controller
        // measured its step.
        for (qsizetype i = 1; i < turns.size(); ++i)
            QVERIFY(turns[i] - turns[i - 1] >= PortraitBrowseBigImageController::kHeldKeyStepMs - 5);
        // A fresh press always turns at once; backwards too.
        const int before = c.currentIndex();
        // Sent straight after the loop without a pause: a fresh press does not wait for the
        // held-key interval.
        c.pageKey(false, false);
        QCOMPARE(c.currentIndex(), before - 1);
    }

    void thumbnailOffset_data()
    {
        // Thumbnails stand two to a row and a row is 0.21 of the window height, so an index adds
        // half a row and is not rounded to whole rows. Index 3 at height 960 gives 1.5 * 201.6 =
        // 302.4.
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("offset");
        QTest::addRow("first") << 0 << 960.0 << 0.0;
        QTest::addRow("second: half a row") << 1 << 960.0 << 0.5 * 0.21 * 960;
        QTest::addRow("fourth: 1.5 rows") << 3 << 960.0 << 1.5 * 0.21 * 960;
        QTest::addRow("tenth, taller window") << 9 << 1200.0 << 4.5 * 0.21 * 1200;
    }

    void thumbnailOffset()
    {
        QFETCH(int, index);
        QFETCH(qreal, height);
        QFETCH(qreal, offset);
        QVERIFY(qFuzzyCompare(PortraitBrowseBigImageController::thumbnailOffset(index, height), offset + 0.0)
                || (offset == 0 && PortraitBrowseBigImageController::thumbnailOffset(index, height) == 0));
    }

    void coverScaleRatio_data()
    {
        // The ratio is the growth an image needs, once fitted inside the view, to cover it. For
        // 1000 x 1500 in 600 x 960 the height allows 0.64 and the width 0.6, giving about 1.07.
        // For 1400 x 1050 it is about 0.914 / 0.429 = 2.13. An invalid size gives 1, so nothing is
        // divided by it.
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<qreal>("ratio");
        QTest::addRow("same shape") << QSizeF(1000, 1600) << QSizeF(600, 960) << 1.0;
        QTest::addRow("portrait in portrait") << QSizeF(1000, 1500) << QSizeF(600, 960) << (960.0 / 1500) / (600.0 / 1000);
        QTest::addRow("landscape in portrait") << QSizeF(1400, 1050) << QSizeF(600, 960) << (960.0 / 1050) / (600.0 / 1400);
        QTest::addRow("unknown size") << QSizeF() << QSizeF(600, 960) << 1.0;
    }

    void coverScaleRatio()
    {
        QFETCH(QSizeF, image);
        QFETCH(QSizeF, view);
        QFETCH(qreal, ratio);
        QVERIFY(qFuzzyCompare(PortraitBrowseBigImageController::coverScaleRatio(image, view), ratio));
    }

    // A key's turn started some ms in keeps the same motion: the way covered at the start plus
    // the rest's easing over the time left land where the whole turn's easing does, at every
    // moment after the start; nothing is left out or run twice.
    void keyTurnRestKeepsTheMotion_data()
    {
        QTest::addColumn<qreal>("elapsedMs");
        QTest::addRow("from the start") << 0.0;
        QTest::addRow("one frame at 120 Hz") << 1000.0 / 120;
        QTest::addRow("one frame at 60 Hz") << 1000.0 / 60;
        QTest::addRow("a third in") << 250.0 / 3;
    }

    void keyTurnRestKeepsTheMotion()
    {
        QFETCH(qreal, elapsedMs);
        const auto easing = [](qreal x1, qreal y1, qreal x2, qreal y2) {
            QEasingCurve curve(QEasingCurve::BezierSpline);
            curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
            return curve;
        };
        const qreal *whole = PortraitBrowseBigImageController::kKeyTurnCurve;
        const QEasingCurve turn = easing(whole[0], whole[1], whole[2], whole[3]);
        const qreal total = PortraitBrowseBigImageController::kKeyTurnMs;
        const QVariantMap rest = PortraitBrowseBigImageController::keyTurnRest(elapsedMs);
        const qreal covered = rest.value("covered").toReal();
        const qreal duration = rest.value("duration").toReal();
        const QVariantList c = rest.value("curve").toList();
        QCOMPARE(c.size(), 6);
        QCOMPARE(c.at(4).toReal(), 1.0);
        QCOMPARE(c.at(5).toReal(), 1.0);
        QVERIFY(qAbs(duration - (total - elapsedMs)) < 1e-6);
        QVERIFY(qAbs(covered - turn.valueForProgress(elapsedMs / total)) < 1e-3);
        const QEasingCurve after = easing(c.at(0).toReal(), c.at(1).toReal(), c.at(2).toReal(), c.at(3).toReal());
        for (int step = 0; step <= 20; ++step) {
            const qreal t = elapsedMs + (total - elapsedMs) * step / 20;
            const qreal shown = covered + (1 - covered) * after.valueForProgress((t - elapsedMs) / duration);
            QVERIFY2(qAbs(shown - turn.valueForProgress(t / total)) < 2e-3, qPrintable(QString::number(t)));
        }
    }

    // The head start: none without a window; on the software renderer, which draws on the UI
    // thread, one frame of the screen.
    void keyTurnHeadStartFollowsTheRenderLoop()
    {
        QCOMPARE(PortraitBrowseBigImageController::keyTurnHeadStartMs(nullptr), 0.0);
        QQuickWindow window;
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("runs with the software renderer (QT_QUICK_BACKEND=software)");
        const qreal rate = window.screen()->refreshRate();
        QVERIFY(qAbs(PortraitBrowseBigImageController::keyTurnHeadStartMs(&window) - 1000 / (rate >= 1 ? rate : 60)) < 1e-6);
    }

    void saveShowsTheToastOnlyAfterTheCopy()
    {
        const QByteArray jpeg = TestImages::jpeg(QSize(400, 300));
        // Index 1 is file 002.jpg, the one image this test makes available.
        m_server.on(QStringLiteral("/img/big/7/1003/002.jpg"), LoopbackHttpServer::Response::bytes(jpeg, "image/jpeg"));
        // With an empty cache the first save has to fetch the image from the server.
        CustomCacheManager::instance()->emptyCache();
        QTemporaryDir downloads;
        PortraitBrowseBigImageController c;
        c.setDownloadsFolder(downloads.path());
        open(c, 3, {{"initPage", 1}});
        QSignalSpy finished(&c, &PortraitBrowseBigImageController::saveFinished);
        c.save();
        // save() returns before the work is done, and saving() marks the time in between.
        QVERIFY(c.saving());
        QVERIFY(!Toast::instance()->showing()); // nothing claimed before the file is there
        QVERIFY(finished.wait(10000));
        // The signal carries the result and the final path. The file name is the last part of the
        // image's URL.
        QCOMPARE(finished.first(), (QVariantList{true, downloads.filePath("002.jpg")}));
        QCOMPARE(Toast::instance()->text(), QStringLiteral("下载成功, 路径:") + downloads.filePath("002.jpg"));
        QFile saved(downloads.filePath("002.jpg"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved bytes equal the served ones, so the image is copied and not encoded again.
        QCOMPARE(saved.readAll(), jpeg);
        QVERIFY(!c.saving());

        // The next save of the same image keeps the first file.
        c.save();
        QVERIFY(finished.wait(10000));
        // A taken name gets a number in front of the extension, and the signal reports the name
        // really used.
        QCOMPARE(finished.last(), (QVariantList{true, downloads.filePath("002 (1).jpg")}));

        // An image that cannot be downloaded: nothing saved, no toast.
        Toast::instance()->hide();
        // Index 2 is 003.jpg, for which this test registers nothing, so the download fails.
        c.jumpToPage(2);
        c.save();
        QVERIFY(finished.wait(10000));
        // A failed save still sends saveFinished, with false, so whoever waits for it is not left
        // hanging.
        QCOMPARE(finished.last().first().toBool(), false);
        QVERIFY(!Toast::instance()->showing());
        // The two files are the earlier copies; the failed save left no partial file.
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files).size(), 2);
    }

    void saveWithoutImagesDoesNothing()
    {
        // The refusal leaves the viewer with no images, so save() has no current image to work on.
        m_server.on(QStringLiteral("/Image/ImageUrl"), LoopbackHttpServer::Response::json(200, R"({"allow":false,"info":"no"})"));
        QTemporaryDir downloads;
        PortraitBrowseBigImageController c;
        c.setDownloadsFolder(downloads.path());
        open(c, 3);
        QSignalSpy finished(&c, &PortraitBrowseBigImageController::saveFinished);
        c.save();
        QVERIFY(!c.saving());
        // Leaves time for a late signal. Unlike a failed download, a save without images does not
        // send saveFinished at all.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!Toast::instance()->showing());
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files).size(), 0);
    }
};

// Supplies the application object and event loop that the timers and loopback requests need. The
// moc output is included after it because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestViewerControllers)
#include "tst_viewer_controllers.moc"
