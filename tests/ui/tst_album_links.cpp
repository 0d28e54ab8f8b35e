// Album links in the whole application against fotarium-server: a link given while the client
// is still starting opens its album once the main frame is up; a link handed to the running
// client opens the album over whatever shows, in the viewer the window's shape picks, and a
// restricted album meets the usual refusal; a refused link shows why and changes nothing.
#include "qml_warning_guard.h"
#include "aes_encrypt.h"
#include "album_image_controller.h"
#include "album_link.h"
#include "album_link_opener.h"
#include "app_harness.h"
#include "fotarium_server.h"
#include "landscape_mult_big_image_controller.h"
#include "load_data_page_controller.h"
#include "portrait_browse_big_image_controller.h"
#include "route_manager.h"
#include "server_info.h"
#include "toast.h"
#include "user_manager.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

// Lets the error enum be a column of the refused-link table: addColumn and QFETCH carry their
// values through QMetaType.
Q_DECLARE_METATYPE(AlbumLink::Error)

namespace {

constexpr const char *kAccount = "link_e2e";

} // namespace

// The tests share one server and one running application, so their order matters. The first needs
// the loading screen still up and also sets the account that the later ones go on using; each
// later test first goes back to the main frame. The expected albums are asked from the same server
// in initTestCase instead of being written into the tests.
class TestAlbumLinks : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    QVariantMap m_album;
    QVariantMap m_restricted;
    // Number of image addresses the server lists for m_album; the viewer must reach the same
    // count.
    int m_albumImages = 0;

    // Reads the first album out of an API answer, whose list is itself an encrypted JSON string
    // inside "data". A list that can't be decrypted, isn't an array or has no entries gives an
    // empty map, which initTestCase checks with isEmpty().
    QVariantMap firstAlbum(const QJsonObject &page) const
    {
        const auto list = AesEncrypt::decryptJson(page.value("data").toObject().value("list").toString());
        if (!list || !list->isArray() || list->toArray().isEmpty())
            return {};
        const QJsonObject album = list->toArray().first().toObject();
        return QVariantMap{{"type", album.value("type").toInt()}, {"imageId", album.value("imageId").toInt()}};
    }

    static QString url(const QVariantMap &album)
    {
        return QStringLiteral("fotarium://album/%1/%2").arg(album.value("type").toInt()).arg(album.value("imageId").toInt());
    }

    // Finds the controller of whichever viewer was opened, landscape first and then portrait, and
    // returns it as the common base so that one set of checks serves both. Null when there is no
    // screen or it holds neither controller.
    static AlbumImageController *viewerController(QQuickItem *screen)
    {
        if (!screen)
            return nullptr;
        if (auto *landscape = screen->findChild<LandscapeMultBigImageController *>())
            return landscape;
        return screen->findChild<PortraitBrowseBigImageController *>();
    }

    // Pops until one route is left and checks that it is the main frame. A QVERIFY that fails in
    // here marks the test as failed but returns from this helper alone, so the calling test still
    // runs on.
    void backToTheMainFrame()
    {
        while (RouteManager::instance()->routeNames().size() > 1)
            RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        // Deletes now what is waiting after deleteLater, so that a later search in the application
        // doesn't find leftovers of the popped screens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // QSKIP inside initTestCase skips all the tests of the class, not just this function.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        // The server comes first because the application is started with its address.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        m_app.resize(1800, 960);
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        QVERIFY(loading);

        // This registers the account on the server; the client isn't signed in by it. The first
        // test does that later by setting the same account name on the user.
        const QJsonObject registered = AppHarness::post("/UserRegister", {{"email", "link@example.com"}, {"account", kAccount},
                                                                          {"password", "secret123"}, {"nickName", "链接"}, {"sex", 0}});
        QVERIFY(registered.value("RegisterResult").toBool());
        m_album = firstAlbum(AppHarness::post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 1}}));
        // An album of type 901 is the one the viewer is expected to refuse in
        // restrictedAlbumFromALinkIsRefusedAsUsual.
        m_restricted = firstAlbum(AppHarness::post("/Image/AllCategory", {{"type", 901}, {"startIndex", 0}, {"requestCount", 1}}));
        QVERIFY(!m_album.isEmpty() && !m_restricted.isEmpty());
        const QJsonObject urls = AppHarness::post("/Image/ImageUrl", {{"account", kAccount}, {"type", m_album.value("type").toInt()},
                                                                      {"imageId", m_album.value("imageId").toInt()}, {"fromMem", true}});
        m_albumImages = int(AesEncrypt::decryptJson(urls.value("data").toString())->toArray().size());
        // With zero here, the later comparisons of the image count would also pass for a viewer
        // that had loaded nothing.
        QVERIFY(m_albumImages > 0);
    }

    // Given while the loading screen still works, the link waits for the main frame, then the
    // album opens over it.
    void linkGivenAtStartOpensOnceTheMainFrameIsUp()
    {
        // request() returns true for a link that can't open yet; it is then kept in pending()
        // until the main frame is up.
        QVERIFY(AlbumLinkOpener::instance()->request(url(m_album)));
        QVERIFY(AlbumLinkOpener::instance()->pending().has_value());
        // Runs the event loop for a while, so that a link opening too early would show in the
        // route checked next.
        QTest::qWait(200);
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/AsyncLoadInitDataPage"));

        auto *loader = m_app.findController<LoadDataPageController>(m_app.currentScreen());
        QVERIFY(loader);
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList(), 15000);
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/AsyncLoadInitDataPage"));
        // Signed in once start-up has restored (here: found no) remembered login.
        UserManager::instance()->user()->setAccount(QString::fromLatin1(kAccount));
        loader->setNoticeOpen(false);
        // Looks for the first enabled server: with the first disabled and the second enabled,
        // index 1 is chosen. If none is enabled, the index ends equal to the size of the list.
        const QVariantList servers = ServerInfo::instance()->imageServers();
        int enabled = 0;
        while (enabled < servers.size() && !servers[enabled].toMap().value("enable").toBool())
            ++enabled;
        QVERIFY(loader->chooseImageServer(enabled));

        // The link isn't requested again: choosing the server ends the loading, and the waiting
        // link must then open by itself.
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/BigImage"), 10000);
        QVERIFY(screen);
        // The loading screen must be gone from the stack and the main frame must lie under the
        // viewer, so that going back doesn't lead to start-up again.
        QCOMPARE(RouteManager::instance()->routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/BigImage")}));
        QVERIFY(!AlbumLinkOpener::instance()->pending().has_value());
        AlbumImageController *controller = viewerController(screen);
        QVERIFY(controller);
        QCOMPARE(controller->albumType(), m_album.value("type").toInt());
        QCOMPARE(controller->imageId(), m_album.value("imageId").toInt());
        // The addresses of the images arrive after the screen is up, so the count is waited for,
        // unlike the type and id above.
        QTRY_COMPARE_WITH_TIMEOUT(controller->imageCount(), m_albumImages, 10000);
    }

    // The rows cover both ways to write a link and both window shapes; the shape decides which
    // viewer is expected.
    void linkToTheRunningClientOpensTheAlbum_data()
    {
        QTest::addColumn<bool>("terminalForm");
        QTest::addColumn<QSize>("window");
        QTest::addRow("url, wide window") << false << QSize(1800, 960);
        QTest::addRow("url, tall window") << false << QSize(600, 960);
        QTest::addRow("terminal form, wide window") << true << QSize(1800, 960);
    }

    void linkToTheRunningClientOpensTheAlbum()
    {
        QFETCH(bool, terminalForm);
        QFETCH(QSize, window);
        backToTheMainFrame();
        m_app.resize(window.width(), window.height());
        // Over another screen, as when the user was somewhere else in the client.
        RouteManager::instance()->push(QStringLiteral("/SettingPage"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/SettingPage")));
        const QString link = terminalForm ? QStringLiteral("%1:%2").arg(m_album.value("type").toInt()).arg(m_album.value("imageId").toInt())
                                          : url(m_album);
        // The spy is connected before the request, so it also counts a signal sent while request()
        // is still running.
        QSignalSpy opened(AlbumLinkOpener::instance(), &AlbumLinkOpener::opened);
        QVERIFY(AlbumLinkOpener::instance()->request(link));
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/BigImage"));
        QVERIFY(screen);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(RouteManager::instance()->routeNames(),
                 (QStringList{QStringLiteral("/"), QStringLiteral("/SettingPage"), QStringLiteral("/BigImage")}));
        AlbumImageController *controller = viewerController(screen);
        QVERIFY(controller);
        const bool wide = window.width() > window.height();
        // Checks both directions at once: 1800x960 needs the landscape controller, while at
        // 600x960 the cast must give null.
        QCOMPARE(qobject_cast<LandscapeMultBigImageController *>(controller) != nullptr, wide);
        QCOMPARE(controller->albumType(), m_album.value("type").toInt());
        QCOMPARE(controller->imageId(), m_album.value("imageId").toInt());
        QTRY_COMPARE_WITH_TIMEOUT(controller->imageCount(), m_albumImages, 10000);
        // Back leads to where the user was.
        RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/SettingPage")));
    }

    // A link chooses the album and nothing more: the server's refusal applies as to a cover.
    void restrictedAlbumFromALinkIsRefusedAsUsual()
    {
        backToTheMainFrame();
        // The link itself is well formed, so request() accepts it and the viewer opens; the
        // refusal shows inside that screen.
        QVERIFY(AlbumLinkOpener::instance()->request(url(m_restricted)));
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/BigImage"));
        QVERIFY(screen);
        QObject *dialog = nullptr;
        // The assignment sits inside the condition so that the dialog is looked up again on each
        // try until it exists.
        QTRY_VERIFY((dialog = m_app.find(QStringLiteral("refusalDialog"), screen)));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(viewerController(screen)->imageCount(), 0);
    }

    // Each row breaks a different part of the link and names the error whose message the toast
    // must show. QTest turns the char literals into QString, which matches the column's type.
    void refusedLinkShowsWhyAndChangesNothing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<AlbumLink::Error>("error");
        QTest::addRow("malformed") << "fotarium://album/3" << AlbumLink::Error::Malformed;
        QTest::addRow("other scheme") << "https://example.com/album/3/4" << AlbumLink::Error::OtherScheme;
        QTest::addRow("bad type") << "fotarium://album/0/4" << AlbumLink::Error::BadType;
        QTest::addRow("bad id") << "fotarium://album/3/4;rm" << AlbumLink::Error::BadImageId;
        QTest::addRow("empty --album") << "" << AlbumLink::Error::Empty;
    }

    void refusedLinkShowsWhyAndChangesNothing()
    {
        QFETCH(QString, link);
        QFETCH(AlbumLink::Error, error);
        backToTheMainFrame();
        // Hides a toast left by an earlier row, so that the one checked below must come from this
        // request.
        Toast::instance()->hide();
        const QStringList routes = RouteManager::instance()->routeNames();
        // The log so far; its length later marks where the lines caused by this request begin.
        const QByteArray before = m_server.log();
        QSignalSpy opened(AlbumLinkOpener::instance(), &AlbumLinkOpener::opened);

        QVERIFY(!AlbumLinkOpener::instance()->request(link));
        QVERIFY(Toast::instance()->showing());
        QCOMPARE(Toast::instance()->text(), AlbumLink::message(error));
        // The toast is on the screen, as a person sees it.
        QObject *toast = m_app.find(QStringLiteral("toastText"));
        QVERIFY(toast);
        QTRY_COMPARE(toast->property("text").toString(), AlbumLink::message(error));
        QTRY_VERIFY(AppHarness::isShown(qobject_cast<QQuickItem *>(toast)));

        // The checks below are about things that must not happen, so time is given for a wrongly
        // started opening to show.
        QTest::qWait(300);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(RouteManager::instance()->routeNames(), routes);
        QVERIFY(!AlbumLinkOpener::instance()->pending().has_value());
        // No call of the API: covers of the screen behind may still be arriving.
        const QList<QByteArray> since = m_server.log().mid(before.size()).split('\n');
        for (const QByteArray &line : since)
            QVERIFY2(line.isEmpty() || line.contains(" GET /img/"), line.constData());
    }

    // Undoes the sign-in made in the first test, since the user object belongs to a singleton and
    // not to this class.
    void cleanupTestCase()
    {
        UserManager::instance()->user()->setAccount(QString());
    }
};

FOTARIUM_QML_TEST_MAIN(TestAlbumLinks)
#include "tst_album_links.moc"
