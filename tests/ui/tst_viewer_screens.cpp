// Both album viewers end to end against fotarium-server in the whole application: the
// landscape viewer in a wide window (pages of eight, keys, buttons, the zoom view), the
// portrait viewer in a tall one (page number, neighbour ready, auto-play, saving into the
// Downloads folder), the refusal dialog of a restricted album, and a signed-out user.
//
// With FOTARIUM_SCREENSHOT_DIR=<folder> the tests also write screenshots there.
#include "qml_warning_guard.h"
#include "aes_encrypt.h"
#include "album_image_controller.h"
#include "album_image_drag_out.h"
#include "app_harness.h"
#include "contrast_audit.h"
#include "recording_url_opener.h"
#include "custom_cache_manager.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "landscape_mult_big_image_controller.h"
#include "load_data_page_controller.h"
#include "platform.h"
#include "portrait_browse_big_image_controller.h"
#include "route_manager.h"
#include "server_info.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "toast.h"
#include "user_manager.h"
#include "zoom_image_controller.h"
#include "screenshots.h"

#include <QAccessible>
#include <QDir>
#include <QJsonArray>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

namespace {

// The same name is registered on the server, set on the local user and sent with the image path
// requests, so the three have to agree.
constexpr const char *kAccount = "viewer_e2e";

} // namespace


// initTestCase() starts the server and the application once and picks the albums; init() then
// brings the screen, the account and the settings back to one starting point before each case.
// Expected page numbers are computed from the image count the server reported, not written down.
class TestViewerScreens : public QObject
{
    Q_OBJECT

public slots:
    // Where the thumbnail grid stands the moment its drawer reports itself open.
    void noteThumbnailOffset()
    {
        // An item view may move its content origin away from 0, so only the difference between
        // `contentY` and `originY` is a real scroll distance. This is a public slot because Qt
        // Test runs the private ones as test functions. It needs `m_thumbnailGrid` to be set.
        m_thumbnailOffsetAtOpened = m_thumbnailGrid->property("contentY").toReal() - m_thumbnailGrid->property("originY").toReal();
    }

private:
    AppHarness m_app;
    FotariumServer m_server;
    QVariantMap m_album;       // the newest album
    // The number of image paths the server lists for `m_album`. The page indicators of both
    // viewers are checked against it.
    int m_albumImages = 0;
    // Borrowed from the open viewer and set by the thumbnail case just before it connects the slot
    // above; it is of no use once that viewer is gone.
    QQuickItem *m_thumbnailGrid = nullptr;
    // -1 means that the drawer has not reported itself open yet. Real offsets start at 0, so the
    // two cannot be confused.
    qreal m_thumbnailOffsetAtOpened = -1;
    QElapsedTimer m_clock;     // timestamps of hand-made pointer events
    QVariantMap m_restricted;  // an album of the "Limit" categories

    static QJsonObject post(const QString &path, const QJsonObject &body) { return AppHarness::post(path, body); }

    QVariantMap firstAlbum(const QJsonObject &page)
    {
        // Decoding can fail and the list can be empty; both give an empty map, which callers
        // detect with isEmpty().
        const auto list = AesEncrypt::decryptJson(page.value("data").toObject().value("list").toString());
        if (!list || !list->isArray() || list->toArray().isEmpty())
            return {};
        const QJsonObject album = list->toArray().first().toObject();
        // The ids are stored as int and not as JSON doubles. The same map is passed to the viewer
        // and later compared with the history entry.
        return QVariantMap{{"type", album.value("type").toInt()}, {"imageId", album.value("imageId").toInt()},
                           {"title", album.value("title").toString()}, {"coverUrl", album.value("coverUrl").toString()}};
    }

    QQuickItem *openAlbum(const QVariantMap &album, QSize window)
    {
        // The settings screen is put underneath first, which removes an earlier viewer and leaves
        // something to return to when the new one closes.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/SettingPage"));
        m_app.waitForScreen(QStringLiteral("/SettingPage"));
        // The size is set before the viewer is pushed, because the window's shape decides whether
        // the landscape or the portrait viewer appears.
        m_app.resize(window.width(), window.height());
        RouteManager::instance()->push(QStringLiteral("/BigImage"), album);
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/BigImage"));
        // Key presses go to the item with the focus, so the helper gives the viewer up to a second
        // to take it. The outcome is ignored on purpose: cases that use no keys need not fail over
        // it.
        if (screen)
            (void)QTest::qWaitFor([&] { return m_app.window()->activeFocusItem() != nullptr; }, 1000);
        return screen;
    }

    QString text(const QString &objectName)
    {
        QObject *o = m_app.find(objectName);
        // A missing item yields a readable marker instead of a crash. Inside QTRY_COMPARE the
        // comparison simply goes on until the item exists, and a final failure names the object
        // that was not found.
        return o ? o->property("text").toString() : QStringLiteral("<no %1>").arg(objectName);
    }

    void click(QObject *object)
    {
        auto *item = qobject_cast<QQuickItem *>(object);
        // Lookups return plain QObjects, and a null or non-visual one ends here as a recorded
        // failure. Only this helper returns then; the calling test continues.
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    static bool imageReady(QObject *view)
    {
        // "albumImage" Image inside an AlbumImageView: status 1 is Image.Ready.
        return view && view->property("status").toInt() == 1;
    }

    // What a screen reader reads for an item.
    static QString accessibleName(QObject *item)
    {
        // An item without an accessible interface gives an empty name, which then fails against
        // the expected label.
        QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    }

    void screenshot(const QString &name)
    {
        Screenshots::save(m_app.window(), name);
    }

    void setDark(bool dark)
    {
        // The setting takes 2 for dark and 1 for light. The theme is notified afterwards, as
        // storing the value is a separate step.
        SettingUtil::instance()->setBrightness(dark ? 2 : 1);
        ThemeProvider::instance()->notify();
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // Runs for the whole test, so the events built by hand in dragWith() and releaseAt() carry
        // increasing time stamps across several gestures.
        m_clock.start();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // As with a screen reader running: controls publish their names.
        QAccessible::setActive(true);
        QVERIFY(m_app.start(m_server.baseUrl()));
        // Focus and key events need an active window, which is not a given when a test starts its
        // own.
        m_app.window()->requestActivate();
        // Let the start-up loading screen finish its sequence before the viewers are opened.
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(loader);
        // The loader first has to reach an outcome, a server list or an error text, and then stop.
        // Either outcome will do, because the test sets the image addresses itself right after.
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList() || !loader->errorText().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!loader->running(), 15000);
        const QString base = m_server.baseUrl();
        // Covers, full pictures and thumbnails are all fetched from the local test server.
        ServerInfo::instance()->setImageBases(base + "/img/cover", base + "/img/big", base + "/img/thumb");

        const QJsonObject registered = post("/UserRegister", {{"email", "viewer@example.com"}, {"account", kAccount},
                                                              {"password", "secret123"}, {"nickName", "看图"}, {"sex", 0}});
        QVERIFY(registered.value("RegisterResult").toBool());
        // Setting the account name is enough to count as signed in for the viewers; the last case
        // empties it to get the opposite state.
        UserManager::instance()->user()->setAccount(QString::fromLatin1(kAccount));

        m_album = firstAlbum(post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 1}}));
        // Type 901 supplies the album that the refusal cases open. Both albums are checked for
        // being found, so a change in the server's data fails here and not in the middle of a
        // case.
        m_restricted = firstAlbum(post("/Image/AllCategory", {{"type", 901}, {"startIndex", 0}, {"requestCount", 1}}));
        QVERIFY(!m_album.isEmpty() && !m_restricted.isEmpty());
        const QJsonObject urls = post("/Image/ImageUrl", {{"account", kAccount}, {"type", m_album.value("type").toInt()},
                                                          {"imageId", m_album.value("imageId").toInt()}, {"fromMem", true}});
        m_albumImages = int(AesEncrypt::decryptJson(urls.value("data").toString())->toArray().size());
        // Eight images fill one landscape page, and they cover the portrait cases, which go as far
        // as the sixth image.
        QVERIFY(m_albumImages >= 8);
    }

    void init()
    {
        // Close the last case's viewer first: signing in again would make it ask for its album.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/SettingPage"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/SettingPage")));
        // Removed screens are deleted with deleteLater(). Delivering those deletions now makes
        // sure the old viewer is really gone before the account changes on the next line;
        // otherwise it could still react to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserManager::instance()->user()->setAccount(QString::fromLatin1(kAccount));
        // Cases change the play interval, the paging direction, the page list type and the theme.
        // Setting all of them here makes each case independent of the order in which they run.
        SettingUtil::instance()->setTime(1);
        SettingUtil::instance()->setPortraitSwitchDirection(0);
        SettingUtil::instance()->setThumbnailType(0);
        setDark(false);
    }

    // Both viewers: the icon-only buttons and the images a tap acts on carry names a screen
    // reader reads.
    void viewerControlsHaveAccessibleNames_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("firstImage");
        // Each entry is an object name and the expected label joined by "=", so one list of
        // strings describes all buttons of a layout.
        QTest::addRow("landscape") << QSize(1800, 960)
                                   << QStringList{"backButton=返回", "scrollTopButton=回顶部", "switchPageButton=跳转页面",
                                                  "collectButton=添加收藏", "saveAlbumButton=下载整套", "homeButton=回主页", "previousPageButton=上一页",
                                                  "nextPageButton=下一页"}
                                   << "landscapeItem_0";
        QTest::addRow("portrait") << QSize(600, 960)
                                  << QStringList{"backButton=返回", "saveButton=保存图片", "saveAlbumButton=下载整套", "playButton=定时",
                                                 "collectButton=添加收藏", "switchPageButton=跳转页面"}
                                  << "portraitPage_0";
    }

    void viewerControlsHaveAccessibleNames()
    {
        QFETCH(QSize, window);
        QFETCH(QStringList, buttons);
        QFETCH(QString, firstImage);
        QQuickItem *screen = openAlbum(m_album, window);
        QVERIFY(screen);
        for (const QString &pair : std::as_const(buttons)) {
            // The part before the first "=" is the object name and the part after it the label:
            // "backButton=返回" is looked up as "backButton" and has to read "返回".
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            QTRY_VERIFY(m_app.find(name, screen));
            QCOMPARE(accessibleName(m_app.find(name, screen)), pair.section(QLatin1Char('='), 1));
        }
        // The image item appears only after the paths have arrived from the server, hence the
        // longer wait than for the buttons. The spoken number counts from 1 although the object
        // name counts from 0.
        QTRY_VERIFY_WITH_TIMEOUT(m_app.find(firstImage, screen), 10000);
        QCOMPARE(accessibleName(m_app.find(firstImage, screen)), QStringLiteral("第1张图片"));
    }

    // The viewers' title, page counter and buttons sit on a translucent strip: their texts read
    // over the brightest (white) and the darkest (black) photographs, in both themes.
    void textsOverPhotographsStayReadable_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("firstImage");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            QTest::addRow("landscape %s", dark ? "dark" : "light") << QSize(1800, 960) << "landscapeItem_0" << dark;
            QTest::addRow("portrait %s", dark ? "dark" : "light") << QSize(600, 960) << "portraitPage_0" << dark;
        }
    }
    void textsOverPhotographsStayReadable()
    {
        QFETCH(QSize, window);
        QFETCH(QString, firstImage);
        QFETCH(bool, dark);
        setDark(dark);
        QQuickItem *screen = openAlbum(m_album, window);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_app.find(firstImage, screen), 10000);
        // The audit judges what is on the screen at that moment, so the picture has to be decoded
        // and the title filled in first. An empty title would not be judged at all.
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(firstImage, screen))), 10000);
        QTRY_VERIFY(!m_app.find(QStringLiteral("albumTitle"), screen)->property("text").toString().isEmpty());
        QTest::qWait(400); // the theme's glide
        // The real photograph is replaced by a plain colour for the judgement. White and black are
        // the two ends between which a picture's brightness can lie.
        for (const QColor &photo : {QColor(Qt::white), QColor(Qt::black)}) {
            int judged = 0;
            QList<ContrastAudit::Finding> faint = ContrastAudit::auditOverPictures(m_app.window(), photo, ContrastAudit::kMinimumRatio, &judged);
            // The audit covers the whole window. Findings without an item, or with an item outside
            // this viewer, are dropped, so that the case speaks only for the viewer's own texts.
            faint.erase(std::remove_if(faint.begin(), faint.end(), [screen](const ContrastAudit::Finding &f) {
                            return !f.item || !screen->isAncestorOf(f.item);
                        }), faint.end());
            QVERIFY(judged > 0);
            QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("over %1 photographs:\n%2").arg(photo.name(), ContrastAudit::describe(faint))));
        }
    }

    void landscapeViewerPagesByKeysAndButtons()
    {
        QQuickItem *screen = openAlbum(m_album, QSize(1800, 960));
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QStringLiteral("landscapeMultBigImage"));
        auto *c = m_app.findController<LandscapeMultBigImageController>(screen);
        QVERIFY(c);
        // Rounds up to whole pages of eight: 16 images give 23 / 8 = 2 pages, and 17 give 24 / 8 =
        // 3.
        const int pages = (m_albumImages + 7) / 8;
        QTRY_COMPARE(text("pageIndicator"), QStringLiteral("1 / %1").arg(pages));
        QCOMPARE(text("albumTitle"), m_album.value("title").toString());
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("landscapeItem_0")))), 10000);
        // The first image is drawn at the window's height.
        auto *first = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("landscapeImage"), m_app.find(QStringLiteral("landscapeItem_0"))));
        // The image fills the height of the window, 960 px, and not merely the space left beside
        // the title strip.
        QCOMPARE(first->height(), 960.0);
        screenshot(QStringLiteral("viewer-landscape-light.png"));

        auto *list = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("imageList")));
        QVERIFY(list);
        m_app.pressKey(Qt::Key_Down);
        // One press scrolls by three tenths of the window height, 0.3 * 960 = 288 px. The list's
        // own position is checked here, the controller's idea of it in the next step.
        QTRY_COMPARE(list->property("contentY").toReal() - list->property("originY").toReal(), 0.3 * 960);
        // The second argument marks the key as auto-repeated. The short wait after it gives a
        // wrong second scroll time to begin before the offset is compared.
        m_app.pressKey(Qt::Key_Down, true); // held: nothing more
        QTest::qWait(30);
        QCOMPARE(c->contentOffset(), 0.3 * 960);
        m_app.pressKey(Qt::Key_Up);
        QTRY_COMPARE(c->contentOffset(), 0.0);

        m_app.pressKey(Qt::Key_Right);
        QTRY_COMPARE(text("pageIndicator"), QStringLiteral("2 / %1").arg(pages));
        m_app.pressKey(Qt::Key_Left);
        // The first press returns to page 1 and the second has nowhere to go, so the indicator
        // must neither wrap round to the last page nor fall below 1.
        m_app.pressKey(Qt::Key_Left); // the first page stays
        QTRY_COMPARE(text("pageIndicator"), QStringLiteral("1 / %1").arg(pages));

        // A click on a button leaves the keys with the viewer.
        click(m_app.find(QStringLiteral("nextPageButton")));
        QTRY_COMPARE(text("pageIndicator"), QStringLiteral("2 / %1").arg(pages));
        m_app.pressKey(Qt::Key_Down);
        QTRY_COMPARE(c->contentOffset(), 0.3 * 960);
        click(m_app.find(QStringLiteral("scrollTopButton")));
        QTRY_COMPARE(c->contentOffset(), 0.0);
        m_app.pressKey(Qt::Key_Right); // to the third page, or stays on the last
        // Page indices count from 0 and the viewer stands on index 1 here. With three or more
        // pages the key leads to index 2; with two pages min(2, 1) keeps it at 1.
        const int afterRight = std::min(2, pages - 1);
        QTRY_COMPARE(c->currentPage(), afterRight);
        click(m_app.find(QStringLiteral("previousPageButton")));
        QTRY_COMPARE(c->currentPage(), afterRight - 1);

        // The page list jumps and scrolls back to the top.
        m_app.pressKey(Qt::Key_Down);
        click(m_app.find(QStringLiteral("switchPageButton")));
        QTRY_VERIFY(m_app.find(QStringLiteral("pageListEntry_0")));
        // The entry exists before the drawer has finished sliding in. Clicking earlier could miss
        // it, because the click position is computed from where the entry stands at that moment.
        QTRY_VERIFY(m_app.find(QStringLiteral("pageListDrawer"))->property("opened").toBool());
        QCOMPARE(m_app.find(QStringLiteral("pageListEntry_0"))->property("text").toString(), QStringLiteral("第1页"));
        click(m_app.find(QStringLiteral("pageListEntry_0")));
        QTRY_COMPARE(text("pageIndicator"), QStringLiteral("1 / %1").arg(pages));
        QTRY_COMPARE(c->contentOffset(), 0.0);
        QTRY_VERIFY(!m_app.find(QStringLiteral("pageListDrawer"))->property("visible").toBool());
        m_app.pressKey(Qt::Key_Right); // keys still reach the viewer after the drawer
        QTRY_COMPARE(c->currentPage(), 1);

        // Other keys do nothing; Escape closes the viewer.
        m_app.pressKey(Qt::Key_A);
        m_app.pressKey(Qt::Key_PageDown);
        // Compared at once and on the controller. The page must be the same as before the two
        // foreign keys.
        QCOMPARE(c->currentPage(), 1);
        // The depth is taken just before Escape, so the check also proves that the earlier keys
        // closed nothing and that Escape removes exactly one screen.
        const int depth = m_app.stackDepth();
        m_app.pressKey(Qt::Key_Escape);
        QTRY_COMPARE(m_app.stackDepth(), depth - 1);
    }

    // Leaving the viewer while its zoom view is open (the home button, a link, a new album)
    // closes the zoom view with it and nothing complains.
    void leavingWithTheZoomViewOpen()
    {
        QQuickItem *screen = openAlbum(m_album, QSize(1800, 960));
        QVERIFY(screen);
        QObject *item = nullptr;
        QTRY_VERIFY((item = m_app.find(QStringLiteral("landscapeItem_0"))));
        click(m_app.find(QStringLiteral("landscapeImage"), item));
        QObject *zoom = nullptr;
        QTRY_VERIFY((zoom = m_app.find(QStringLiteral("zoomImage"))));
        // The popup has to be fully open before the screen below it is removed, as this case is
        // about leaving in the opened state and not during the transition.
        QTRY_VERIFY(zoom->property("opened").toBool());
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/SettingPage"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/SettingPage")));
        // The lookup returning nothing means that the popup object no longer exists, which is more
        // than being hidden.
        QTRY_VERIFY(!m_app.find(QStringLiteral("zoomImage")));
    }

    void tappingAnImageOpensTheZoomViewAndComesBack()
    {
        QQuickItem *screen = openAlbum(m_album, QSize(1800, 960));
        QVERIFY(screen);
        auto *c = m_app.findController<LandscapeMultBigImageController>(screen);
        // The page count is known only after the paths have arrived; without waiting for it,
        // nextPage() would have no second page to go to.
        QTRY_COMPARE(c->pageCount(), (m_albumImages + 7) / 8);
        c->nextPage();
        m_app.pressKey(Qt::Key_Down);
        // The viewer is deliberately left on the second page and scrolled down by 288 px. That is
        // the position it has to show again once the zoom view has closed.
        QTRY_COMPARE(c->contentOffset(), 0.3 * 960);
        QObject *item = nullptr;
        QTRY_VERIFY((item = m_app.find(QStringLiteral("landscapeItem_0"))));
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), item)), 10000);
        click(m_app.find(QStringLiteral("landscapeImage"), item));

        QObject *zoom = nullptr;
        QTRY_VERIFY((zoom = m_app.find(QStringLiteral("zoomImage"))));
        QTRY_VERIFY(zoom->property("opened").toBool());
        auto *z = zoom->findChild<ZoomImageController *>();
        QVERIFY(z);
        QCOMPARE(z->scale(), 2.0);
        // At 2x the layer is 3600 x 1920 in a view of 1800 x 960. Centring it gives (1800 - 3600)
        // / 2 = -900 and (960 - 1920) / 2 = -480.
        QCOMPARE(z->offset(), QPointF(-900, -480));
        QCOMPARE(z->viewSize(), QSizeF(1800, 960));
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("zoomLayer")))), 10000);
        // The layer shows the image's page at 2x: the layer is drawn twice as large, centred.
        auto *layer = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("zoomLayer")));
        QCOMPARE(layer->scale(), 2.0);
        QCOMPARE(layer->position(), QPointF(-900, -480));
        screenshot(QStringLiteral("viewer-zoom-light.png"));

        // A double click: 1x, the whole image.
        const QPoint middle(900, 480);
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, middle);
        // The second click follows after 30 ms, near enough to the first to count as a double tap.
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, middle, 30);
        QTRY_COMPARE(z->scale(), 1.0);
        QCOMPARE(z->offset(), QPointF(0, 0));
        // A single tap closes the view, but only once the double-tap time has run out. Waiting
        // longer than that time shows that neither of the two clicks was also taken as a single
        // one.
        QTest::qWait(z->doubleTapMs() + 100);
        QVERIFY(m_app.find(QStringLiteral("zoomImage"))); // a double tap does not close

        // A single click closes it; the viewer is where it was, and keys reach it again.
        QSignalSpy closing(z, &ZoomImageController::closeRequested);
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, middle);
        // QSignalSpy::wait() reports only signals that arrive after it is called. This therefore
        // also requires that the close request comes later than the click, when no second click
        // has followed.
        QVERIFY(closing.wait(2000));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app.find(QStringLiteral("zoomImage")), 3000);
        QCOMPARE(c->currentPage(), 1);
        QCOMPARE(c->contentOffset(), 0.3 * 960);
        m_app.pressKey(Qt::Key_Up);
        QTRY_COMPARE(c->contentOffset(), 0.0);

        // The back button closes a second opening, which starts at 2x again.
        click(m_app.find(QStringLiteral("landscapeImage"), m_app.find(QStringLiteral("landscapeItem_0"))));
        // The popup and its controller from the first opening are gone, so `z` must not be used
        // any more and both are looked up again.
        QTRY_VERIFY((zoom = m_app.find(QStringLiteral("zoomImage"))));
        QCOMPARE(zoom->findChild<ZoomImageController *>()->scale(), 2.0);
        QTRY_VERIFY(zoom->property("opened").toBool());
        click(m_app.find(QStringLiteral("zoomBackButton"), zoom));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app.find(QStringLiteral("zoomImage")), 3000);
        QCOMPARE(c->currentPage(), 1);
    }

    // The window changes size while the zoom view is open: the view follows, and the image
    // layer still covers all of it.
    void zoomViewFollowsAResizedWindow_data()
    {
        QTest::addColumn<QSize>("resized");
        // One row shrinks the width only, the other enlarges both dimensions, so the view has to
        // follow in both directions.
        QTest::addRow("narrower") << QSize(1200, 960);
        QTest::addRow("larger") << QSize(2200, 1200);
    }

    void zoomViewFollowsAResizedWindow()
    {
        QFETCH(QSize, resized);
        QQuickItem *screen = openAlbum(m_album, QSize(1800, 960));
        QVERIFY(screen);
        QObject *item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = m_app.find(QStringLiteral("landscapeItem_0"))), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), item)), 10000);
        click(m_app.find(QStringLiteral("landscapeImage"), item));
        QObject *zoom = nullptr;
        QTRY_VERIFY((zoom = m_app.find(QStringLiteral("zoomImage"))));
        QTRY_VERIFY(zoom->property("opened").toBool());
        auto *z = zoom->findChild<ZoomImageController *>();
        QVERIFY(z);
        QCOMPARE(z->viewSize(), QSizeF(1800, 960));

        m_app.resize(resized.width(), resized.height());
        // The size of the view follows the window with a delay, so it is retried; once it is
        // right, the layer and the popup's content are expected to match without further waiting.
        QTRY_COMPARE(z->viewSize(), QSizeF(resized));
        auto *layer = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("zoomLayer")));
        QVERIFY(layer);
        QCOMPARE(layer->size(), QSizeF(resized));
        // Drawn at offset + scale * p: its edges stay at or beyond the view's edges.
        QVERIFY(layer->x() <= 0 && layer->y() <= 0);
        // The drawn right edge is the position plus the scaled width. Centred at 2x in a 1200 px
        // window this is -600 + 2400 = 1800, well beyond 1200. A smaller result would leave a bare
        // strip beside the picture.
        QVERIFY(layer->x() + layer->width() * layer->scale() >= resized.width());
        QVERIFY(layer->y() + layer->height() * layer->scale() >= resized.height());
        auto *popup = qobject_cast<QQuickItem *>(zoom->property("contentItem").value<QObject *>());
        QVERIFY(popup);
        QCOMPARE(popup->size(), QSizeF(resized));

        click(m_app.find(QStringLiteral("zoomBackButton"), zoom));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app.find(QStringLiteral("zoomImage")), 3000);
        m_app.resize(1800, 960);
    }

    // The viewer looks for the moment to fetch the next page ahead only until it has done so,
    // and not while a main frame ("回主页") covers it.
    void prefetchCheckStopsWhenDoneOrCovered()
    {
        // An album of at least three pages (more than 16 images) among the newest.
        QVariantMap album;
        const QJsonObject newest = post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 40}});
        const auto list = AesEncrypt::decryptJson(newest.value("data").toObject().value("list").toString());
        QVERIFY(list && list->isArray());
        for (const QJsonValue &value : list->toArray()) {
            const QJsonObject entry = value.toObject();
            // The list of newest albums does not say how many images each has, so the paths are
            // requested album by album until one is long enough.
            const QJsonObject urls = post("/Image/ImageUrl", {{"account", kAccount}, {"type", entry.value("type").toInt()},
                                                              {"imageId", entry.value("imageId").toInt()}, {"fromMem", true}});
            const auto paths = AesEncrypt::decryptJson(urls.value("data").toString());
            // Pages hold eight images, so 17 is the smallest count that makes a third page. The
            // first album that qualifies ends the search.
            if (paths && paths->isArray() && paths->toArray().size() > 16) {
                album = QVariantMap{{"type", entry.value("type").toInt()}, {"imageId", entry.value("imageId").toInt()},
                                    {"title", entry.value("title").toString()}, {"coverUrl", entry.value("coverUrl").toString()}};
                break;
            }
        }
        QVERIFY(!album.isEmpty());
        QQuickItem *screen = openAlbum(album, QSize(1800, 960));
        QVERIFY(screen);
        auto *c = m_app.findController<LandscapeMultBigImageController>(screen);
        QVERIFY(c);
        QTRY_VERIFY_WITH_TIMEOUT(c->pageCount() > 1, 10000);
        QObject *check = m_app.find(QStringLiteral("prefetchCheck"), screen);
        QVERIFY(check);
        // On the first page the check runs until the second page has been fetched ahead, and only
        // then may its timer stop. The long timeout covers the loading of the pictures.
        QTRY_VERIFY_WITH_TIMEOUT(c->followingPagePrefetched(), 20000);
        QTRY_VERIFY(!check->property("running").toBool());

        // The next page: watching again until its follower is fetched.
        QVERIFY2(c->pageCount() > 2, "the album needs three pages for this test");
        c->nextPage();
        {
            // Turning the page makes the next one the page to fetch, so the check has to run again
            // at once. The main frame is pushed straight afterwards, while that fetch is still
            // open.
            QVERIFY(check->property("running").toBool());
            RouteManager::instance()->push(QStringLiteral("/"));
            QTRY_VERIFY_WITH_TIMEOUT(!screen->isVisible(), 5000);
            QVERIFY(!check->property("running").toBool());
            // The stopped timer must be due to the covering screen and not to a finished fetch.
            // This line separates the two reasons.
            QVERIFY(!c->followingPagePrefetched());
            RouteManager::instance()->pop();
            QTRY_VERIFY_WITH_TIMEOUT(screen->isVisible(), 5000);
            // Back in view, the check has to resume by itself, fetch the third page and stop for
            // the second time.
            QTRY_VERIFY_WITH_TIMEOUT(c->followingPagePrefetched(), 20000);
            QTRY_VERIFY(!check->property("running").toBool());
        }
    }

    void copyPutsTheImageOrItsAddressOnTheClipboard_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("address");
        QTest::addRow("portrait, image") << QSize(600, 960) << false;
        QTest::addRow("portrait, address") << QSize(600, 960) << true;
        QTest::addRow("landscape, image") << QSize(1800, 960) << false;
        QTest::addRow("landscape, address") << QSize(1800, 960) << true;
    }

    // Ctrl+C copies the full picture in view (pixels as the image server sent them), Ctrl+Shift+C
    // its address; a toast says so.
    void copyPutsTheImageOrItsAddressOnTheClipboard()
    {
        QFETCH(QSize, window);
        QFETCH(bool, address);
        QQuickItem *screen = openAlbum(m_album, window);
        QVERIFY(screen);
        // Asked for by the type that both viewers' controllers share, so one test body serves the
        // two layouts.
        auto *c = m_app.findController<AlbumImageController>(screen);
        QVERIFY(c);
        QTRY_VERIFY_WITH_TIMEOUT(c->loaded(), 10000);
        const QString url = c->imageUrl(0);
        QVERIFY(!url.isEmpty());
        // Clipboard and toast are cleared first, so content left by the previous row cannot
        // satisfy the checks below.
        QGuiApplication::clipboard()->clear();
        Toast::instance()->hide();
        QTest::keyClick(m_app.window(), Qt::Key_C, address ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        if (address) {
            // The address is plain text that is at hand immediately, so this branch needs no long
            // wait and ends here.
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), url);
            QCOMPARE(Toast::instance()->text(), QStringLiteral("图片地址已复制"));
            return;
        }
        // The picture may have to be fetched and decoded before it can be copied, hence up to 10
        // seconds. The toast is compared only after the image has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->image().isNull(), 10000);
        QCOMPARE(Toast::instance()->text(), QStringLiteral("图片已复制"));
        // The same picture the image server hands out, at its full size.
        std::optional<QString> file;
        // The callback may run later, so the path is kept in an optional: an empty optional means
        // that it has not been called, while an empty path would still count as an answer.
        CustomCacheManager::instance()->getSingleFile(url, this, [&](const QString &path, const QString &) { file = path; });
        QTRY_VERIFY(file.has_value());
        const QImage served(*file);
        QVERIFY(!served.isNull());
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), served.size());
        // QImage's comparison also looks at the pixel format, and the clipboard may hand back
        // another one than the file was decoded to. Both are converted to RGB32 so that only the
        // pixels decide.
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), served.convertToFormat(QImage::Format_RGB32));
    }

    // A pointer drag with modifiers on every event, as a mouse with a held key sends it.
    void dragWith(Qt::KeyboardModifiers modifiers, QPoint from, QPoint to)
    {
        // Presses and moves but does not release, so a caller can look at the state while the
        // button is still held and then call releaseAt(). It stands among the private slots, yet
        // Qt Test does not run it as a case because it takes parameters.
        QQuickWindow *window = m_app.window();
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, window->mapToGlobal(at), button, buttons, modifiers);
            // An event built by hand has no useful time stamp, while gesture recognition uses the
            // time between events. The shared clock supplies it.
            event.setTimestamp(m_clock.elapsed());
            QGuiApplication::sendEvent(window, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(15);
            // The points lie evenly on the line between the ends: with a path of (-60, -500), step
            // 6 of 12 is at (-30, -250). A move carries no button of its own, only the set of
            // those held down.
            send(QEvent::MouseMove, QPointF(from) + QPointF(to - from) * (qreal(i) / steps), Qt::NoButton, Qt::LeftButton);
        }
    }

    void releaseAt(QPoint at, Qt::KeyboardModifiers modifiers)
    {
        QQuickWindow *window = m_app.window();
        // For a release the set of held buttons is the one after the event, so it is empty while
        // the released button is named separately.
        QMouseEvent event(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
        event.setTimestamp(m_clock.elapsed());
        QGuiApplication::sendEvent(window, &event);
    }

    void ctrlDragTakesTheImageOutAndLeavesPagingAlone_data()
    {
        QTest::addColumn<bool>("zoomView");
        QTest::addRow("portrait viewer") << false;
        QTest::addRow("zoom view") << true;
    }

    // Ctrl + drag prepares the shown picture as a file for the drag (and starts it) while the
    // pager or the zoom layer stays where it is; the same drag without Ctrl still pages or pans.
    void ctrlDragTakesTheImageOutAndLeavesPagingAlone()
    {
        QFETCH(bool, zoomView);
        QQuickItem *screen = openAlbum(m_album, zoomView ? QSize(1800, 960) : QSize(600, 960));
        QVERIFY(screen);
        auto *c = m_app.findController<AlbumImageController>(screen);
        QTRY_VERIFY_WITH_TIMEOUT(c->loaded(), 10000);
        QString shown = c->imageUrl(0);
        QObject *area = nullptr;
        ZoomImageController *z = nullptr;
        if (zoomView) {
            QObject *item = nullptr;
            QTRY_VERIFY((item = m_app.find(QStringLiteral("landscapeItem_0"))));
            QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), item)), 10000);
            click(m_app.find(QStringLiteral("landscapeImage"), item));
            QObject *zoom = nullptr;
            QTRY_VERIFY((zoom = m_app.find(QStringLiteral("zoomImage"))));
            QTRY_VERIFY(zoom->property("opened").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("zoomLayer")))), 10000);
            // The zoom view may show another picture than image 0, so the address is taken from
            // the view itself.
            shown = zoom->property("imageUrl").toString();
            z = zoom->findChild<ZoomImageController *>();
            area = m_app.find(QStringLiteral("zoomDragOut"), zoom);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("portraitPage_0")))), 10000);
            area = m_app.find(QStringLiteral("pageDragOut"), m_app.find(QStringLiteral("portraitPage_0")));
        }
        QVERIFY(area);
        auto *dragOut = area->findChild<AlbumImageDragOut *>();
        QVERIFY(dragOut);
        auto *pager = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("pager")));
        // Gives the position of either view as a point, so the same comparison works for both: the
        // layer's pan offset, or the pager's scroll distance in y with x fixed at 0. The
        // controller `z` is used only in the zoom row, where it has been set.
        auto where = [&] {
            return zoomView ? z->offset() : QPointF(0, pager->property("contentY").toReal() - pager->property("originY").toReal());
        };
        const QPointF before = where();

        const QPoint from(zoomView ? 900 : 300, 750);
        // The pointer travels 500 px upwards, more than half of the 960 px window, and 60 px
        // sideways. Without Ctrl that is clearly enough to turn a page or pan the layer.
        const QPoint to(from.x() - 60, from.y() - 500);
        dragWith(Qt::ControlModifier, from, to);
        // The three waits follow the order of the work: the address is taken over, the file copy
        // is finished, and then the drag starts. The button stays pressed all the while, as
        // releaseAt() comes only afterwards.
        QTRY_COMPARE(dragOut->url(), shown);
        QTRY_VERIFY_WITH_TIMEOUT(dragOut->ready(), 10000);
        // The system drag starts once the copy exists, while the button is still held.
        QTRY_COMPARE(area->property("dragsStarted").toInt(), 1);
        releaseAt(to, Qt::ControlModifier);
        QCOMPARE(where(), before);
        if (!zoomView)
            QCOMPARE(text("pageNumber"), QStringLiteral("1 / %1").arg(m_albumImages));
        // The file the drag carries is the picture shown, as the image server sent it.
        const std::unique_ptr<QMimeData> data(dragOut->createMimeData());
        QCOMPARE(data->urls().size(), 1);
        QFile dragged(data->urls().first().toLocalFile());
        QVERIFY(dragged.open(QIODevice::ReadOnly));
        QFile cached(CustomCacheManager::instance()->cachedFile(shown));
        QVERIFY(cached.open(QIODevice::ReadOnly));
        // Comparing the bytes with the cached file proves that the picture is passed on as
        // received, not decoded and encoded again. The file name has to be the one from the
        // address, since that is the name it gets where it is dropped.
        QCOMPARE(dragged.readAll(), cached.readAll());
        QCOMPARE(QFileInfo(dragged).fileName(), QUrl(shown).fileName());

        // Without Ctrl the same gesture moves the pager or the layer, and prepares nothing new.
        QSignalSpy prepared(dragOut, &AlbumImageDragOut::changed);
        dragWith(Qt::NoModifier, from, to);
        releaseAt(to, Qt::NoModifier);
        if (zoomView)
            QTRY_VERIFY(where() != before);
        else
            QTRY_COMPARE_WITH_TIMEOUT(text("pageNumber"), QStringLiteral("2 / %1").arg(m_albumImages), 5000);
        QCOMPARE(prepared.count(), 0);
        QCOMPARE(area->property("dragsStarted").toInt(), 1);
        if (zoomView) {
            // The zoom view is closed within the case, so it does not stay open over the viewer
            // that init() is about to remove.
            click(m_app.find(QStringLiteral("zoomBackButton")));
            QTRY_VERIFY_WITH_TIMEOUT(!m_app.find(QStringLiteral("zoomImage")), 3000);
        }
    }

    // The thumbnail grid is scrolled to the current image 50 ms after the drawer starts to
    // open, so it already stands there while the drawer slides in: by the time the drawer
    // is fully open nothing moves any more.
    void thumbnailDrawerStandsAtTheImageWhileItSlidesIn()
    {
        // An album long enough for the grid to scroll to its last image.
        QVariantMap album;
        int images = 0;
        const QJsonObject newest = post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 30}});
        const auto list = AesEncrypt::decryptJson(newest.value("data").toObject().value("list").toString());
        QVERIFY(list && list->isArray());
        for (const QJsonValue entry : list->toArray()) {
            const QJsonObject a = entry.toObject();
            const QJsonObject urls = post("/Image/ImageUrl", {{"account", kAccount}, {"type", a.value("type").toInt()},
                                                              {"imageId", a.value("imageId").toInt()}, {"fromMem", true}});
            images = int(AesEncrypt::decryptJson(urls.value("data").toString())->toArray().size());
            // With fewer images the grid might not be long enough to scroll. If no album
            // qualifies, `album` stays empty and the check after the loop says so.
            if (images >= 24) {
                album = QVariantMap{{"type", a.value("type").toInt()}, {"imageId", a.value("imageId").toInt()},
                                    {"title", a.value("title").toString()}, {"coverUrl", a.value("coverUrl").toString()}};
                break;
            }
        }
        QVERIFY2(!album.isEmpty(), "no album of 24 images or more among the newest");
        QQuickItem *screen = openAlbum(album, QSize(600, 960));
        QVERIFY(screen);
        auto *c = m_app.findController<PortraitBrowseBigImageController>(screen);
        QTRY_COMPARE(c->imageCount(), images);
        // Four from the end: with 24 images this is index 20. The grid has to scroll a long way
        // for it and may reach its lower end before the wanted offset.
        const int index = images - 4;
        c->jumpToPage(index);
        QTRY_COMPARE(c->currentIndex(), index);

        QObject *drawer = m_app.find(QStringLiteral("thumbnailDrawer"));
        m_thumbnailGrid = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("thumbnailGrid")));
        QVERIFY(drawer && m_thumbnailGrid);
        // Connected by signal and slot names, because the drawer is a QML object whose class has
        // no public header. The slot runs during the signal itself and so catches the offset at
        // the very moment of opening.
        QVERIFY(connect(drawer, SIGNAL(opened()), this, SLOT(noteThumbnailOffset())));
        m_thumbnailOffsetAtOpened = -1;
        click(m_app.find(QStringLiteral("switchPageButton")));
        QTRY_VERIFY(m_thumbnailOffsetAtOpened >= 0);
        // The grid cannot scroll beyond its content. With 2000 px of content in a grid 800 px high
        // the limit is 1200, so a wanted offset of 1500 becomes 1200.
        const qreal expected = qMin(c->thumbnailOffset(index, 960),
                                    m_thumbnailGrid->property("contentHeight").toReal() - m_thumbnailGrid->height());
        // Guards the comparison itself: if the expected offset were close to 0, a grid that had
        // not been scrolled at all would pass too.
        QVERIFY(expected > 200);
        QCOMPARE(m_thumbnailOffsetAtOpened, expected);
        QTest::qWait(100);
        // The second reading, 100 ms later, has to be the same. A scroll that was still running
        // when the drawer opened would show as a difference.
        QCOMPARE(m_thumbnailGrid->property("contentY").toReal() - m_thumbnailGrid->property("originY").toReal(), expected);
        // The connection ends before the viewer is left, so no later opening overwrites the member
        // through a grid pointer that is no longer valid.
        disconnect(drawer, SIGNAL(opened()), this, SLOT(noteThumbnailOffset()));
        RouteManager::instance()->pop();
    }

    void portraitViewerShowsImagesPlaysAndSaves()
    {
        QQuickItem *screen = openAlbum(m_album, QSize(600, 960));
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QStringLiteral("portraitBrowseBigImage"));
        auto *c = m_app.findController<PortraitBrowseBigImageController>(screen);
        QVERIFY(c);
        QTRY_COMPARE(text("pageNumber"), QStringLiteral("1 / %1").arg(m_albumImages));
        QCOMPARE(text("albumTitle"), m_album.value("title").toString());
        // The shown image and its neighbour are decoded before any page turn.
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("portraitPage_0")))), 10000);
        // The second page is ready although the pager has not moved, which is what makes the first
        // turn free of a blank picture.
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("portraitPage_1")))), 10000);
        screenshot(QStringLiteral("viewer-portrait-light.png"));

        // A tap hides the controls and shows the progress bar; another brings them back.
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 500));
        QTRY_VERIFY(c->controlsHidden());
        // Hiding the controls and showing the progress bar are one change of state, so after the
        // wait on the controller the three items are checked without further waiting.
        QVERIFY(m_app.find(QStringLiteral("progressBar"))->property("visible").toBool());
        QVERIFY(!m_app.find(QStringLiteral("pageNumber"))->property("visible").toBool());
        QVERIFY(!m_app.find(QStringLiteral("titleArea"))->property("visible").toBool());
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 500));
        QTRY_VERIFY(!c->controlsHidden());

        // Auto-play at 2 s turns to the next image, sliding.
        SettingUtil::instance()->setTime(0);
        click(m_app.find(QStringLiteral("playButton")));
        QTRY_VERIFY(c->isPlaying());
        QCOMPARE(Toast::instance()->text(), QStringLiteral("开始定时翻页"));
        QCOMPARE(m_app.find(QStringLiteral("playButton"))->property("text").toString(), QStringLiteral("停止"));
        // The first turn is due after 2 seconds and the second after 4, so the timeout allows one
        // turn and a margin.
        QTRY_COMPARE_WITH_TIMEOUT(text("pageNumber"), QStringLiteral("2 / %1").arg(m_albumImages), 4000);
        auto *pager = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("pager")));
        // One page is one window height, so the second image stands at 960. The value is retried
        // because the turn slides.
        QTRY_COMPARE(pager->property("contentY").toReal() - pager->property("originY").toReal(), 960.0);
        click(m_app.find(QStringLiteral("playButton")));
        QTRY_VERIFY(!c->isPlaying());
        QCOMPARE(Toast::instance()->text(), QStringLiteral("结束定时翻页"));

        // The thumbnail drawer jumps without animation.
        click(m_app.find(QStringLiteral("switchPageButton")));
        QTRY_VERIFY(m_app.find(QStringLiteral("thumbnailDrawer"))->property("opened").toBool());
        QTRY_VERIFY(m_app.find(QStringLiteral("thumbnail_3")));
        screenshot(QStringLiteral("viewer-portrait-thumbnails-light.png"));
        click(m_app.find(QStringLiteral("thumbnail_3")));
        QTRY_COMPARE(text("pageNumber"), QStringLiteral("4 / %1").arg(m_albumImages));
        // The fourth image stands at 3 * 960 = 2880. This is compared without a retry right after
        // the number has changed: a sliding jump would still be on its way and fail.
        QCOMPARE(pager->property("contentY").toReal() - pager->property("originY").toReal(), 3 * 960.0);
        QTRY_VERIFY(!m_app.find(QStringLiteral("thumbnailDrawer"))->property("visible").toBool());

        // Saving writes the shown image into the Downloads folder, named after its address.
        const QString downloads = QDir(m_app.home()).filePath(QStringLiteral("Downloads"));
        QCOMPARE(c->downloadsFolder(), downloads);
        Toast::instance()->hide();
        // The spy is created before the click, so a save that finishes quickly is recorded too.
        // The earlier toast is hidden for a similar reason: its text must not be mistaken for the
        // new message.
        QSignalSpy saved(c, &PortraitBrowseBigImageController::saveFinished);
        click(m_app.find(QStringLiteral("saveButton")));
        QVERIFY(saved.wait(10000));
        // The fourth image is on show since the jump, and its address ends in this file name. The
        // folder lies below the home directory that the harness provides.
        const QString file = QDir(downloads).filePath(QStringLiteral("004.jpg"));
        QCOMPARE(saved.first(), (QVariantList{true, file}));
        QCOMPARE(Toast::instance()->text(), QStringLiteral("下载成功, 路径:") + file);
        QFile image(file);
        QVERIFY(image.open(QIODevice::ReadOnly));
        // FF D8 is the marker every JPEG file begins with, so the file holds a picture and not,
        // say, an error text stored under its name.
        QVERIFY(image.read(2) == QByteArray("\xFF\xD8"));
        QVERIFY(image.size() > 1000);

        // The toast offers to open the folder, through the platform's URL opener.
        QCOMPARE(Toast::instance()->actionText(), QStringLiteral("打开文件夹"));
        auto opener = std::make_unique<RecordingUrlOpener>();
        // The platform takes over the opener, so a plain pointer is kept for reading the record.
        // It may be used only until the opener is replaced at the end of the case.
        RecordingUrlOpener *recorder = opener.get();
        Platform::instance().setUrlOpener(std::move(opener));
        QQuickItem *action = nullptr;
        QTRY_VERIFY((action = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("toastAction")))) && action->isVisible());
        Screenshots::save(m_app.window(), QStringLiteral("viewer-portrait-saved-light.png"), 300);
        click(action);
        // The folder is opened, not the file. Exactly one address may be recorded, so a click that
        // triggers the action twice would fail.
        QTRY_COMPARE(recorder->opened, QList<QUrl>{QUrl::fromLocalFile(downloads)});
        QVERIFY(!Toast::instance()->showing());
        // Takes the recorder out again, so that later cases do not run with it; `recorder` must
        // not be used from here on.
        Platform::instance().setUrlOpener(nullptr);
    }

    // Ctrl + wheel over the window's centre, as a person zooms the shown page.
    void ctrlWheel(int steps)
    {
        const QPointF at(m_app.window()->width() / 2.0, m_app.window()->height() / 2.0);
        // 120 units of angle are one notch of an ordinary wheel, so two steps send 240. The event
        // goes directly to the window with Ctrl set, independent of the real keyboard.
        QWheelEvent wheel(at, m_app.window()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_app.window(), &wheel);
    }

    // Auto-play started while the shown page is zoomed turns on past the first turn: putting
    // the left page back to its fitted size is no zoom of the person's. A zoom during play
    // still stops it.
    void autoPlayFromAZoomedPageKeepsTurning()
    {
        QQuickItem *screen = openAlbum(m_album, QSize(600, 960));
        QVERIFY(screen);
        auto *c = m_app.findController<PortraitBrowseBigImageController>(screen);
        QVERIFY(c);
        QTRY_COMPARE(text("pageNumber"), QStringLiteral("1 / %1").arg(m_albumImages));
        QObject *first = m_app.find(QStringLiteral("portraitPage_0"));
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), first)), 10000);
        // The page can be enlarged only once its picture's size is known and leaves room above the
        // fitted size. A wheel turn before that would have no effect.
        QTRY_VERIFY(first->property("maxScale").toReal() > 1.01);
        ctrlWheel(2);
        QTRY_VERIFY(first->property("zoomed").toBool());
        QVERIFY(!c->isPlaying());

        SettingUtil::instance()->setTime(0); // 2 s
        click(m_app.find(QStringLiteral("playButton")));
        QTRY_VERIFY(c->isPlaying());
        // Created after playing has begun, so it counts only later changes. Its count of 0 further
        // down shows that playing was not stopped and restarted between the two turns, which
        // isPlaying() alone could not tell.
        QSignalSpy playing(c, &PortraitBrowseBigImageController::isPlayingChanged);
        QTRY_COMPARE_WITH_TIMEOUT(c->currentIndex(), 1, 4000);
        // The reset of the page that was left is awaited before the playing state is checked,
        // because this reset is the event that must not stop the play.
        QTRY_VERIFY(!first->property("zoomed").toBool()); // the left page is back to its fitted size
        QVERIFY2(c->isPlaying(), "the first turn stopped auto-play");
        QCOMPARE(Toast::instance()->text(), QStringLiteral("开始定时翻页"));
        // One turn is not enough as proof: only the second one shows that the timer went on after
        // the first page had been reset.
        QTRY_COMPARE_WITH_TIMEOUT(c->currentIndex(), 2, 4000);
        QVERIFY(c->isPlaying());
        QCOMPARE(playing.count(), 0);

        // Zooming the page shown now is a person's zoom: it stops auto-play.
        QObject *third = m_app.find(QStringLiteral("portraitPage_2"));
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), third)), 10000);
        // The wheel event is aimed at the window's centre, so the pager has to be at rest with the
        // third page under that point. Only then is the zoom one of the shown page.
        QTRY_VERIFY(!m_app.find(QStringLiteral("pager"))->property("moving").toBool());
        QTest::qWait(400); // the turn's slide has ended
        ctrlWheel(2);
        QTRY_VERIFY(third->property("zoomed").toBool());
        QTRY_VERIFY(!c->isPlaying());
        QCOMPARE(Toast::instance()->text(), QStringLiteral("结束定时翻页"));
    }

    void portraitPageListAndHorizontalPager()
    {
        // Type 1 brings up the list of page names instead of the thumbnails, and direction 1 turns
        // the pager horizontal. Both are set before the viewer opens; init() puts them back for
        // the next case.
        SettingUtil::instance()->setThumbnailType(1);
        SettingUtil::instance()->setPortraitSwitchDirection(1);
        setDark(true);
        QVariantMap album = m_album;
        // The start page counts from 0, so 5 appears as "6". It is added to a copy, because
        // `m_album` is later compared whole with a history entry.
        album.insert(QStringLiteral("initPage"), 5);
        QQuickItem *screen = openAlbum(album, QSize(600, 960));
        QVERIFY(screen);
        auto *c = m_app.findController<PortraitBrowseBigImageController>(screen);
        QTRY_COMPARE(text("pageNumber"), QStringLiteral("6 / %1").arg(m_albumImages));
        auto *pager = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("pager")));
        QCOMPARE(pager->property("orientation").toInt(), int(Qt::Horizontal));
        // In the horizontal pager a page is as wide as the window, so the sixth image stands at 5
        // * 600 = 3000, measured in x instead of y.
        QTRY_COMPARE(pager->property("contentX").toReal() - pager->property("originX").toReal(), 5 * 600.0);
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("portraitPage_5")))), 10000);
        screenshot(QStringLiteral("viewer-portrait-dark.png"));

        click(m_app.find(QStringLiteral("switchPageButton")));
        QTRY_VERIFY(m_app.find(QStringLiteral("pageListDrawer"))->property("opened").toBool());
        QCOMPARE(m_app.find(QStringLiteral("pageListEntry_0"))->property("text").toString(), QStringLiteral("第1页"));
        screenshot(QStringLiteral("viewer-portrait-pagelist-dark.png"));
        // The entry with index 1 is the second page; the indicator shows 2 while the controller
        // reports 1.
        click(m_app.find(QStringLiteral("pageListEntry_1")));
        QTRY_COMPARE(text("pageNumber"), QStringLiteral("2 / %1").arg(m_albumImages));
        QCOMPARE(c->currentIndex(), 1);
        QTRY_VERIFY(!m_app.find(QStringLiteral("pageListDrawer"))->property("visible").toBool());
        m_app.pressKey(Qt::Key_Right);
        QTRY_COMPARE(c->currentIndex(), 2);
        m_app.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(m_app.waitForScreen(QStringLiteral("/SettingPage")));
    }

    void landscapeDarkScreenshot()
    {
        // The case only takes pictures of the dark theme and holds no checks of its own that
        // others lack, so without a screenshot folder it is skipped.
        if (!Screenshots::requested())
            QSKIP("screenshots only on request");
        setDark(true);
        QQuickItem *screen = openAlbum(m_album, QSize(1800, 960));
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("landscapeItem_0")))), 10000);
        screenshot(QStringLiteral("viewer-landscape-dark.png"));
        click(m_app.find(QStringLiteral("landscapeImage"), m_app.find(QStringLiteral("landscapeItem_0"))));
        QTRY_VERIFY(m_app.find(QStringLiteral("zoomImage")));
        QTRY_VERIFY_WITH_TIMEOUT(imageReady(m_app.find(QStringLiteral("albumImage"), m_app.find(QStringLiteral("zoomLayer")))), 10000);
        screenshot(QStringLiteral("viewer-zoom-dark.png"));
        click(m_app.find(QStringLiteral("zoomBackButton")));
        QTRY_VERIFY(!m_app.find(QStringLiteral("zoomImage")));
    }

    // The image paths' request failed on the network: the viewer says why and offers "重试",
    // which asks again and shows the album; the back control stays usable meanwhile.
    void failedPathRequestIsRetried_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("landscape") << QSize(1800, 960);
        QTest::addRow("portrait") << QSize(600, 960);
    }

    void failedPathRequestIsRetried()
    {
        QFETCH(QSize, window);
        // The steps of openAlbum() are written out here because the server address has to change
        // in between: after the settings screen is up and before the viewer sends its request.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/SettingPage"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/SettingPage")));
        m_app.resize(window.width(), window.height());
        // The working address is kept so that it can be put back before the retry.
        const QUrl server = HttpRequest::instance()->baseUrl();
        HttpRequest::instance()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9"))); // nobody listens
        RouteManager::instance()->push(QStringLiteral("/BigImage"), m_album);
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/BigImage"));
        QVERIFY(screen);
        auto *c = screen->findChild<AlbumImageController *>();
        QVERIFY(c);
        QQuickItem *errorPage = nullptr;
        // The error page is looked up again on each attempt, and it has to be visible, not merely
        // present. The timeout leaves room for the connection attempt to fail.
        QTRY_VERIFY_WITH_TIMEOUT((errorPage = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("loadErrorPage"), screen)))
                                     && errorPage->isVisible(), 15000);
        QVERIFY(errorPage->property("text").toString().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(c->imageCount(), 0);
        QVERIFY(AppHarness::isShown(qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("backButton"), screen))));
        screenshot(QStringLiteral("viewer-load-error-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
        // The retry asks the server once more.
        HttpRequest::instance()->setBaseUrl(server);
        // Requests are counted in the server's log. The count taken before the click is subtracted
        // later, so requests of earlier cases do not matter and the retry must have sent exactly
        // one.
        const int asked = int(m_server.log().count("POST /Image/ImageUrl "));
        auto *retry = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("loadRetryButton"), screen));
        QVERIFY(AppHarness::isShown(retry));
        click(retry);
        QTRY_COMPARE_WITH_TIMEOUT(c->imageCount(), m_albumImages, 10000);
        // With the images there, the error page and the stored error text both have to be gone. A
        // further retry is refused with false, as no failed load is left.
        QVERIFY(!errorPage->isVisible());
        QCOMPARE(c->loadError(), QString());
        QCOMPARE(int(m_server.log().count("POST /Image/ImageUrl ")) - asked, 1);
        QVERIFY(!c->retryLoad()); // nothing more to retry
    }

    void restrictedAlbumShowsTheRefusal_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("landscape") << QSize(1800, 960);
        QTest::addRow("portrait") << QSize(600, 960);
    }

    void restrictedAlbumShowsTheRefusal()
    {
        QFETCH(QSize, window);
        QQuickItem *screen = openAlbum(m_restricted, window);
        QVERIFY(screen);
        QObject *dialog = nullptr;
        // The dialog appears only after the server's answer, so it is retried. Searching below
        // `screen` keeps a dialog of another viewer from being found.
        QTRY_VERIFY((dialog = m_app.find(QStringLiteral("refusalDialog"), screen)));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("提示"));
        QCOMPARE(m_app.find(QStringLiteral("refusalInfo"))->property("text").toString(),
                 QStringLiteral("该图集暂未开放浏览, 请欣赏其他图集"));
        QCOMPARE(m_app.find(QStringLiteral("refusalOk"))->property("text").toString(), QStringLiteral("确定"));
        // The window's shape tells which viewer is open, and each has its own counter item. Both
        // show "1 / 0", because the refused album brings no images while the page number still
        // starts at 1.
        if (window.width() > window.height()) {
            QCOMPARE(text("pageIndicator"), QStringLiteral("1 / 0"));
            screenshot(QStringLiteral("viewer-refused-light.png"));
        } else {
            QCOMPARE(text("pageNumber"), QStringLiteral("1 / 0"));
        }
        // "确定" by a click, or by Enter (the dialog's default button), which leaves the viewer open.
        const int depth = m_app.stackDepth();
        // Each row confirms the dialog in its own way, so the click and the Enter key are both
        // covered without a further table column.
        if (window.width() > window.height())
            click(m_app.find(QStringLiteral("refusalOk")));
        else
            QTest::keyClick(m_app.window(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The same depth as before means that Enter or the click closed only the dialog and was
        // not also taken by the viewer below it.
        QCOMPARE(m_app.stackDepth(), depth);
        // The title area still works.
        click(m_app.find(QStringLiteral("backButton"), screen));
        QTRY_COMPARE(m_app.stackDepth(), depth - 1);
    }

    void signedOutSeesTheLoginScreenAndTheAlbumIsInTheHistory_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("landscape") << QSize(1800, 960);
        QTest::addRow("portrait") << QSize(600, 960);
    }

    void signedOutSeesTheLoginScreenAndTheAlbumIsInTheHistory()
    {
        QFETCH(QSize, window);
        // The account has to be empty before the viewer opens, since the choice between login and
        // album is what the case checks. init() signs the user in again before the next one.
        UserManager::instance()->user()->setAccount(QString());
        // The log so far is kept so that only the part added by this case is searched afterwards;
        // earlier cases have requested image paths many times.
        const QByteArray before = m_server.log();
        QQuickItem *screen = openAlbum(m_album, window);
        QVERIFY(screen);
        QObject *login = m_app.find(QStringLiteral("signedOutLogin"), screen);
        QVERIFY(login);
        // The login screen sits in a loader. Its `item` is set only when the screen has really
        // been created, which says more than the source address alone.
        QTRY_VERIFY(login->property("item").value<QObject *>());
        QVERIFY(login->property("source").toString().endsWith(QStringLiteral("/LoginPage.qml"))
                || login->property("source").toString().endsWith(QStringLiteral("/PlaceholderPage.qml")));
        // The album's part of the screen has a different name in each layout, so the window's
        // shape selects the one to check. It has to exist and be hidden.
        QVERIFY(!m_app.find(window.width() > window.height() ? QStringLiteral("keyHandler") : QStringLiteral("viewerBody"), screen)
                     ->property("visible").toBool());
        const QVariantList history = UserManager::instance()->user()->historyImageList();
        QVERIFY(!history.isEmpty());
        // The newest entry comes first. The whole map is compared, so type, id, title and cover
        // address all have to be stored unchanged, even though no image was shown.
        QCOMPARE(history.first().toMap(), m_album);
        // A request sent by mistake would reach the log only after a moment. The short wait gives
        // it the chance to appear before the log is searched.
        QTest::qWait(100);
        const QByteArray since = m_server.log().mid(before.size());
        QVERIFY2(!since.contains("/Image/ImageUrl"), since.constData());
    }

    void cleanupTestCase()
    {
        UserManager::instance()->user()->setAccount(QString());
    }
};

FOTARIUM_QML_TEST_MAIN(TestViewerScreens)
#include "tst_viewer_screens.moc"
