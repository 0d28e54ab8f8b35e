// The keys a person presses, screen by screen, against the whole application and
// fotarium-server: each row opens a screen, puts the keyboard focus somewhere on it (the keys
// are the application's, so they must not depend on where the focus is), presses a key as the
// keyboard does (through the window system's path, shortcuts first) and checks its effect.
#include "qml_warning_guard.h"
#include "aes_encrypt.h"
#include "app_harness.h"
#include "fotarium_server.h"
#include "landscape_mult_big_image_controller.h"
#include "load_data_page_controller.h"
#include "main_app_controller.h"
#include "portrait_browse_big_image_controller.h"
#include "refresh_provider.h"
#include "route_manager.h"
#include "server_info.h"
#include "theme_provider.h"
#include "toast.h"
#include "user.h"
#include "user_manager.h"
#include "zoom_image_controller.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

// Runs the keyboard checks against one application and one server that live for the whole run, so
// the route, window size, full screen state, toast and user carry over from one check to the next.
// The setup slot starts the server, walks past the loading screen, registers a user and stores an
// album. Each data row then goes through the same path: open a screen, set the focus, read a
// probe, press the key, read the probe again, and undo what would leak into later rows. The
// remaining slots check refreshing, the mouse's back button, Tab order and the focus ring.
class TestKeyboard : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    // The arguments given to the /BigImage route. The setup slot fills them in, and every viewer
    // or zoom row depends on them.
    QVariantMap m_album;

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // keyClick sends the press and the release. The short wait then runs the event loop so
        // that immediate effects can settle; effects that take longer are polled by the callers.
        QTest::keyClick(m_app.window(), key, modifiers);
        QTest::qWait(20);
    }

    // Looked up by object name on each call, and null when nothing is found, which is why the
    // probe tests the pointer before reading it.
    QObject *sheet() const { return m_app.find(QStringLiteral("shortcutsSheet")); }

    // Opens `screen` on top of the main frame: "main", "about" (a plain pushed screen),
    // "landscape" and "portrait" (the viewers, by the window's shape) or "zoom" (the landscape
    // viewer's zoom view).
    QQuickItem *open(const QString &screen)
    {
        // Going back to the main frame first drops whatever an earlier row left pushed, so that
        // every row starts from the same place.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QQuickItem *top = m_app.waitForScreen(QStringLiteral("/"));
        const bool tall = screen == QLatin1String("portrait");
        // The size is set before a viewer is pushed, because the window's shape decides which
        // viewer appears: 500x960 is taller than wide, 1800x960 is wider than tall. The other
        // screens get the wide size too, so a portrait row leaves no trace.
        m_app.resize(tall ? 500 : 1800, 960);
        if (screen == QLatin1String("main"))
            return top;
        if (screen == QLatin1String("about")) {
            RouteManager::instance()->push(QStringLiteral("/AboutPage"));
            return m_app.waitForScreen(QStringLiteral("/AboutPage"));
        }
        RouteManager::instance()->push(QStringLiteral("/BigImage"), m_album);
        top = m_app.waitForScreen(QStringLiteral("/BigImage"), 8000);
        if (!top)
            return nullptr;
        // The lookup for the viewer that is not on screen gives null and skips its wait. Without
        // waiting for images, a page key could arrive while there is nothing to turn.
        if (auto *landscape = m_app.findController<LandscapeMultBigImageController>(top))
            if (!QTest::qWaitFor([&] { return landscape->imageCount() > 0; }, 8000))
                return nullptr;
        if (auto *portrait = m_app.findController<PortraitBrowseBigImageController>(top))
            if (!QTest::qWaitFor([&] { return portrait->imageCount() > 0; }, 8000))
                return nullptr;
        if (screen == QLatin1String("zoom")) {
            auto *landscape = m_app.findController<LandscapeMultBigImageController>(top);
            if (!landscape || landscape->pageImageUrls().isEmpty())
                return nullptr;
            // openZoom is called by name because it is a QML function, and its untyped parameter
            // has to be passed as a QVariant. The result of the call is not read; the appearance
            // of the zoom controller is the proof that it worked.
            QMetaObject::invokeMethod(top, "openZoom", Q_ARG(QVariant, QVariant(landscape->pageImageUrls().first())));
            if (!QTest::qWaitFor([&] { return m_app.find(QStringLiteral("zoomController")) != nullptr; }, 3000))
                return nullptr;
            // The controller can be found before the entry has finished, so waiting for it alone
            // would let a key arrive midway.
            QTest::qWait(250); // the view's entry
        }
        return top;
    }

    // The quantity a row's key changes.
    QVariant probe(const QString &what, QQuickItem *screen) const
    {
        // An invalid QVariant means there is nothing to read, and key() stops on that before
        // pressing anything. Booleans and numbers are returned as they are and become text only in
        // the comparison, so true matches "true" and 250 matches "250".
        if (what == QLatin1String("route"))
            return RouteManager::instance()->currentRoute();
        // Only the main frame's row asks for this. The controller is used without a null test, so
        // a row for another screen needs one that can be found from that screen.
        if (what == QLatin1String("fullScreen"))
            return m_app.findController<MainAppController>(screen)->fullScreen();
        if (what == QLatin1String("page")) {
            auto *viewer = m_app.findController<LandscapeMultBigImageController>(screen);
            // Leaving the viewer makes the value invalid, and an invalid value reads as 0 through
            // toInt(). A check for page 0 therefore relies on the route comparison in key() to
            // show that the viewer is still open.
            return viewer && RouteManager::instance()->currentRoute() == QLatin1String("/BigImage") ? QVariant(viewer->currentPage()) : QVariant();
        }
        if (what == QLatin1String("image")) {
            auto *viewer = m_app.findController<PortraitBrowseBigImageController>(screen);
            return viewer && RouteManager::instance()->currentRoute() == QLatin1String("/BigImage") ? QVariant(viewer->currentIndex()) : QVariant();
        }
        if (what == QLatin1String("sheet"))
            return sheet() && sheet()->property("visible").toBool();
        // Four characters are enough to recognise the message whatever follows it. The word "none"
        // keeps the value valid when no toast is showing, so that the row can start.
        if (what == QLatin1String("toast"))
            return Toast::instance()->showing() ? Toast::instance()->text().left(4) : QStringLiteral("none");
        // This has to come before the cast below: once the zoom view is closed the answer must be
        // false, not the invalid value that a missing controller gives there.
        if (what == QLatin1String("noticeOrZoom"))
            return m_app.find(QStringLiteral("zoomController")) != nullptr;
        if (auto *zoom = qobject_cast<ZoomImageController *>(m_app.find(QStringLiteral("zoomController")))) {
            // The scale is compared as a whole percentage, which avoids comparing floating point
            // text: a scale of 2.5 gives 250 and 1.6 gives 160.
            if (what == QLatin1String("zoomScale"))
                return qRound(zoom->scale() * 100);
            // Offsets are rounded to whole units, so a tiny drift does not count as panning.
            if (what == QLatin1String("zoomX"))
                return qRound(zoom->offset().x());
            if (what == QLatin1String("zoomY"))
                return qRound(zoom->offset().y());
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // A skip in this slot skips all the test functions, not just the setup.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        // The server has to be running first, because the application is started with its address.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        // Qt matches shortcuts only in the active window, so no key is pressed before the window
        // has become active.
        m_app.window()->requestActivate();
        QTRY_VERIFY(m_app.window()->isActive());

        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        QVERIFY(loading);
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList(), 20000);
        // Escape closes the server's notice.
        QTRY_VERIFY(loader->noticeOpen());
        // The controller's flag and the visible panel are separate things. Waiting for both keeps
        // Escape from arriving before there is a panel on screen to close.
        QTRY_VERIFY(m_app.find(QStringLiteral("noticePanel")) && m_app.find(QStringLiteral("noticePanel"))->property("visible").toBool());
        press(Qt::Key_Escape);
        QTRY_VERIFY(!loader->noticeOpen());
        // Escape must close the notice without also leaving the loading screen.
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/AsyncLoadInitDataPage"));

        const QVariantList servers = ServerInfo::instance()->imageServers();
        int enabled = 0;
        // Finds the index of the first server marked as enabled: flags of false, true, true give
        // 1. An entry without the flag counts as disabled.
        while (enabled < servers.size() && !servers[enabled].toMap().value("enable").toBool())
            ++enabled;
        QVERIFY(loader->chooseImageServer(enabled));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));

        const QJsonObject registered = AppHarness::post("/UserRegister", {{"email", "keys@example.com"}, {"account", "keyboarder"},
                                                                         {"password", "keys1234"}, {"nickName", "键盘"}, {"sex", 0}});
        QVERIFY(registered.value("RegisterResult").toBool());
        // The registration was posted by the test itself, not through the application's own
        // screens, so the account and email are put on the shared user object by hand.
        UserManager::instance()->user()->setAccount(QStringLiteral("keyboarder"));
        UserManager::instance()->user()->setEmail(QStringLiteral("keys@example.com"));

        // The album with the most pictures, so that the wide viewer has pages to turn.
        const QJsonObject page = AppHarness::post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 30}});
        // The list arrives as an encrypted string inside "data". Decryption, type and size are
        // checked in that order before the first entry is read.
        const auto list = AesEncrypt::decryptJson(page.value("data").toObject().value("list").toString());
        QVERIFY(list && list->isArray() && !list->toArray().isEmpty());
        const QJsonObject album = list->toArray().first().toObject();
        m_album = {{"type", album.value("type").toInt()}, {"imageId", album.value("imageId").toInt()},
                   {"title", album.value("title").toString()}, {"coverUrl", album.value("coverUrl").toString()}};
    }

    void key_data()
    {
        // Keys and modifiers travel through the table as plain integers and are cast back just
        // before the press. Besides the values named below, "last" stands for the final page or
        // image and also makes the row press Home.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected"); // the probe's value after, or "+1"/"-1"/"changed"/"same"

        const int none = 0;
        const int alt = Qt::AltModifier;
        QTest::addRow("main: F11 full screen") << "main" << int(Qt::Key_F11) << none << "fullScreen" << "true";
        QTest::addRow("main: Escape stays") << "main" << int(Qt::Key_Escape) << none << "route" << "/";
        QTest::addRow("main: Alt+Left stays") << "main" << int(Qt::Key_Left) << alt << "route" << "/";
        QTest::addRow("main: F1 sheet") << "main" << int(Qt::Key_F1) << none << "sheet" << "true";
        QTest::addRow("about: Escape leaves") << "about" << int(Qt::Key_Escape) << none << "route" << "/";
        QTest::addRow("about: Alt+Left leaves") << "about" << int(Qt::Key_Left) << alt << "route" << "/";
        QTest::addRow("about: F1 sheet") << "about" << int(Qt::Key_F1) << none << "sheet" << "true";
        QTest::addRow("about: F5 not here") << "about" << int(Qt::Key_F5) << none << "route" << "/AboutPage";
        QTest::addRow("wide viewer: Page Down") << "landscape" << int(Qt::Key_PageDown) << none << "page" << "+1";
        QTest::addRow("wide viewer: Space") << "landscape" << int(Qt::Key_Space) << none << "page" << "+1";
        QTest::addRow("wide viewer: End") << "landscape" << int(Qt::Key_End) << none << "page" << "last";
        QTest::addRow("wide viewer: Escape leaves") << "landscape" << int(Qt::Key_Escape) << none << "route" << "/";
        QTest::addRow("tall viewer: End") << "portrait" << int(Qt::Key_End) << none << "image" << "last";
        QTest::addRow("tall viewer: Page Down") << "portrait" << int(Qt::Key_PageDown) << none << "image" << "+1";
        QTest::addRow("tall viewer: Ctrl+S saves") << "portrait" << int(Qt::Key_S) << int(Qt::ControlModifier) << "toast" << "下载成功";
        QTest::addRow("tall viewer: Alt+Left leaves") << "portrait" << int(Qt::Key_Left) << alt << "route" << "/";
        QTest::addRow("zoom: + zooms in") << "zoom" << int(Qt::Key_Plus) << none << "zoomScale" << "250";
        QTest::addRow("zoom: - zooms out") << "zoom" << int(Qt::Key_Minus) << none << "zoomScale" << "160";
        QTest::addRow("zoom: Ctrl+S saves") << "zoom" << int(Qt::Key_S) << int(Qt::ControlModifier) << "toast" << "下载成功";
        QTest::addRow("zoom: Left pans") << "zoom" << int(Qt::Key_Left) << none << "zoomX" << "changed";
        QTest::addRow("zoom: Up pans") << "zoom" << int(Qt::Key_Up) << none << "zoomY" << "changed";
        // The zoom view is not a route of its own, so this row passes only if the zoom controller
        // is gone and the route is still /BigImage.
        QTest::addRow("zoom: Escape closes it only") << "zoom" << int(Qt::Key_Escape) << none << "noticeOrZoom" << "false";
        QTest::addRow("zoom: F1 sheet") << "zoom" << int(Qt::Key_F1) << none << "sheet" << "true";
    }

    void key()
    {
        QFETCH(QString, screen);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, what);
        QFETCH(QString, expected);

        QQuickItem *top = open(screen);
        QVERIFY2(top, qPrintable(screen + " did not open"));
        // The focus on a control of the screen, not on a key handler (but for Space, which
        // presses a button that has the focus).
        // In the zoom view, on its own back button.
        if (key == Qt::Key_Space)
            top->forceActiveFocus();
        else if (auto *zoomBack = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("zoomBackButton"))))
            zoomBack->forceActiveFocus(Qt::TabFocusReason);
        else if (auto *back = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("backButton"), top)))
            back->forceActiveFocus(Qt::TabFocusReason);
        // A toast left by an earlier row could still be showing, and two rows expect the same
        // text. Hiding it first means that only a new toast can satisfy them.
        Toast::instance()->hide();
        const QVariant before = probe(what, top);
        QVERIFY2(before.isValid(), qPrintable("nothing to read for " + what));

        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        if (expected == QLatin1String("+1")) {
            // Polled, because the page or image may change some time after the key.
            QTRY_COMPARE(probe(what, top).toInt(), before.toInt() + 1);
        } else if (expected == QLatin1String("last")) {
            // The wide viewer counts pages and the tall one counts images. Both positions start at
            // 0, so with 5 pages End must reach 4.
            const int count = what == QLatin1String("page")
                ? m_app.findController<LandscapeMultBigImageController>(top)->pageCount()
                : m_app.findController<PortraitBrowseBigImageController>(top)->imageCount();
            // With a single page, End and Home would both read 0 and the row would pass without
            // anything moving.
            QVERIFY(count > 1);
            QTRY_COMPARE(probe(what, top).toInt(), count - 1);
            // Home comes back to the first.
            press(Qt::Key_Home);
            QTRY_COMPARE(probe(what, top).toInt(), 0);
        } else if (expected == QLatin1String("changed")) {
            QTRY_VERIFY(probe(what, top) != before);
        } else {
            QTRY_COMPARE(probe(what, top).toString(), expected);
        }
        // Catches a key that does its work but also leaves the screen. Rows that probe the route
        // use their expected value; the others must still be where they were opened.
        QCOMPARE(RouteManager::instance()->currentRoute(), what == QLatin1String("route") ? expected
                 : (screen == QLatin1String("main") ? QStringLiteral("/")
                 : screen == QLatin1String("about") ? QStringLiteral("/AboutPage") : QStringLiteral("/BigImage")));

        // Undo what lasts beyond the row.
        if (what == QLatin1String("sheet")) {
            QVERIFY(sheet()->property("title").toString().startsWith(QStringLiteral("快捷键")));
            // The sheet reports which screen it describes: "main" for the main frame, "zoomView"
            // for the zoom view and an empty string for the about page.
            QVERIFY(sheet()->property("kind").toString() == (screen == QLatin1String("main") ? QStringLiteral("main")
                    : screen == QLatin1String("zoom") ? QStringLiteral("zoomView") : QString()));
            press(Qt::Key_Escape); // closes the sheet, and only it
            QTRY_VERIFY(!sheet()->property("visible").toBool());
            QCOMPARE(RouteManager::instance()->currentRoute(), screen == QLatin1String("main") ? QStringLiteral("/")
                     : screen == QLatin1String("about") ? QStringLiteral("/AboutPage") : QStringLiteral("/BigImage"));
        }
        if (what == QLatin1String("fullScreen")) {
            // Full screen belongs to the window and would outlast the return to the main frame, so
            // a second F11 switches it off.
            press(Qt::Key_F11);
            QTRY_COMPARE(probe(what, top).toBool(), false);
        }
        // The view may already be gone, as after the Escape row. The wait that follows matters
        // because the next row finds the zoom controller and its back button by name, and would
        // otherwise pick up the old ones.
        if (auto *zoom = m_app.find(QStringLiteral("zoomImage")))
            QMetaObject::invokeMethod(zoom, "close");
        QTRY_VERIFY(!m_app.find(QStringLiteral("zoomController")));
    }

    // F5 on the main frame refreshes once per press, wherever the focus is (here on the
    // title's button; a held key does not repeat).
    void refreshWhereverTheFocusIs()
    {
        QQuickItem *top = open(QStringLiteral("main"));
        QVERIFY(top);
        auto *title = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("titleButton"), top));
        QVERIFY(title);
        title->forceActiveFocus(Qt::TabFocusReason);
        // The spy is created after the screen is open and the focus is set, so anything notified
        // while opening is not counted.
        QSignalSpy refreshed(RefreshProvider::instance(), &RefreshProvider::notified);
        press(Qt::Key_F5);
        QTRY_COMPARE(refreshed.size(), 1);
        // The last argument marks the event as an auto-repeat, which is how a held key reports
        // itself.
        QTest::simulateEvent(m_app.window(), true, Qt::Key_F5, Qt::NoModifier, QString(), true);
        QTest::simulateEvent(m_app.window(), false, Qt::Key_F5, Qt::NoModifier, QString(), true);
        // A signal that must not come cannot be polled for, so a fixed wait gives it time to show
        // up before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(refreshed.size(), 1);
    }

    // The mouse's back button leaves a pushed screen as Escape does, never the main frame.
    void mouseBackButtonLeaves()
    {
        open(QStringLiteral("about"));
        const QPoint centre(m_app.window()->width() / 2, m_app.window()->height() / 2);
        QTest::mouseClick(m_app.window(), Qt::BackButton, {}, centre);
        QTRY_COMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/"));
        // This second click lands on the main frame, where nothing may change, hence the fixed
        // wait instead of polling.
        QTest::mouseClick(m_app.window(), Qt::BackButton, {}, centre);
        QTest::qWait(100);
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/"));
    }

    // Tab walks the login screen's controls in reading order, from the top down, and comes
    // round again; Shift+Tab walks back.
    void tabReachesEveryControlInReadingOrder()
    {
        // Does by hand what open() does for its own screens, since that has no case for the login
        // page.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        m_app.resize(1800, 960);
        RouteManager::instance()->push(QStringLiteral("/LoginPage"));
        QQuickItem *login = m_app.waitForScreen(QStringLiteral("/LoginPage"));
        QVERIFY(login);
        // Serves both as the order to compare with and as the set of names that named()
        // recognises, so a focus stop outside the list is passed over without being reported.
        const QStringList expected{"accountModeTab", "emailModeTab", "accountOrEmailField", "passwordField",
                                   "passwordLoginButton", "registerButton", "forgetPasswordButton"};
        auto *first = qobject_cast<QQuickItem *>(m_app.find(expected.first(), login));
        QVERIFY(first);
        QTRY_VERIFY(AppHarness::isShown(first));
        first->forceActiveFocus(Qt::TabFocusReason);
        // The item with the focus, or the named control it belongs to (a field's inner input).
        const auto named = [&] {
            // Climbs from the focused item through its parents until a listed name turns up. The
            // result is empty when nothing has the focus or no ancestor is listed.
            for (QQuickItem *i = m_app.window()->activeFocusItem(); i; i = i->parentItem()) {
                if (expected.contains(i->objectName()))
                    return i->objectName();
            }
            return QString();
        };
        QStringList reached{named()};
        qreal lastY = -1;
        // The limit leaves room for stops that are passed over, and ends the loop if the focus
        // gets stuck.
        for (int i = 0; i < 20 && reached.size() < expected.size(); ++i) {
            press(Qt::Key_Tab);
            const QString name = named();
            // Two stops in a row inside the same control count as one.
            if (name.isEmpty() || name == reached.last())
                continue;
            reached << name;
            auto *item = qobject_cast<QQuickItem *>(m_app.find(name, login));
            const qreal y = item->mapToScene(QPointF(0, 0)).y();
            // Controls side by side share a height, so an equal position is allowed, with one unit
            // of slack for rounding: after 300, 299.5 passes and 298 fails.
            QVERIFY2(y + 1 >= lastY, qPrintable(name + " comes before a control above it"));
            lastY = y;
        }
        // Also fails when a control was never reached, because the list is then too short.
        QCOMPARE(reached, expected);
        // Qt reports Shift+Tab as Backtab with the Shift modifier. From the last of seven names,
        // one step back is index 5, "registerButton".
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(named(), expected.at(expected.size() - 2));
    }

    // Tab puts a ring in the theme colour round the control it reaches; a click's focus none.
    void focusRingFollowsTheKeyboard()
    {
        QQuickItem *top = open(QStringLiteral("about"));
        QVERIFY(top);
        auto *frame = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("focusRingFrame")));
        QVERIFY(frame);
        auto *back = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("backButton"), top));
        QVERIFY(back);
        // The reason passed here is the one a click gives, and it is what separates this focus
        // from one set by Tab.
        back->forceActiveFocus(Qt::MouseFocusReason);
        QTest::qWait(50);
        QVERIFY(!frame->isVisible());
        // Tab and Shift+Tab move between the screen's controls; the ring follows.
        press(Qt::Key_Tab);
        QQuickItem *reached = m_app.window()->activeFocusItem();
        // Which control comes next is left open; it only has to be a different one, or the ring
        // would prove nothing about following the focus.
        QVERIFY(reached && reached != back);
        QTRY_VERIFY(frame->isVisible());
        const auto surrounds = [&](QQuickItem *target) {
            // The frame and the control can have different parents, so both rectangles are mapped
            // to the scene before they are compared. The ring may be larger than the control: one
            // at (98, 48) sized 44x34 surrounds a button at (100, 50) sized 40x30.
            const QRectF ring = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
            const QRectF area = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
            return ring.contains(area);
        };
        // Polled, since the ring can become visible before it has reached its final place and
        // size.
        QTRY_VERIFY(surrounds(reached));
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(m_app.window()->activeFocusItem(), back);
        QTRY_VERIFY(surrounds(back));
        // The border is a grouped QML property, so it is read as an object first and its colour is
        // taken from that.
        QCOMPARE(frame->property("border").value<QObject *>()->property("color").value<QColor>(),
                 ThemeProvider::instance()->primaryText());
    }
};

// The class with Q_OBJECT is declared in a source file, not a header, so its generated moc code
// has to be included at the end, after the class is complete.
FOTARIUM_QML_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
