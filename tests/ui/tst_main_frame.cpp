// The main frame: F5 and F11 on key press only, the action buttons by window shape, the names
// a screen reader reads in the app bar, and the blocking message when the version is no
// longer valid (nothing else: no drawer, no home feed). The application server is a loopback
// fixture that answers nothing useful, so every request the frame makes is counted.
#include "qml_warning_guard.h"
#include "accessible_reading.h"
#include "app_harness.h"
#include "loopback_http_server.h"
#include "main_bloc.h"
#include "route_manager.h"
#include "upgrade.h"
#include "user.h"
#include "user_manager.h"

#include <QScopeGuard>
#include <QtTest>

// Opens the main frame in the application's window and checks what it shows, opens and requests
// for different window shapes and server versions. Each case calls openFrame(), which puts a new
// frame in place of all routes. The version given to Upgrade decides whether the frame is blocked,
// so it is set before the frame is opened and reset afterwards. The window is shared as well: 1800
// by 960 is the size to which cases that change it return. Requests are counted at the loopback
// server, refreshes by a spy on MainBloc.
class TestMainFrame : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    // Needs no start call: it listens once constructed, which initTestCase() verifies before using
    // its address.
    LoopbackHttpServer m_stand;

    // Returns null if the frame does not come. It then waits up to a second for an item to take
    // the focus, since key presses are delivered to the focused item. That result is ignored,
    // because cases that press no key can do without it.
    QQuickItem *openFrame()
    {
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QQuickItem *frame = m_app.waitForScreen(QStringLiteral("/"));
        if (frame)
            QTest::qWaitFor([&] { return m_app.window()->activeFocusItem() != nullptr; }, 1000);
        return frame;
    }

    // A finger drawn from the window's edge towards its middle, as a person opens a drawer.
    void dragFromEdge(Qt::Edge edge) const
    {
        // Static, so all drags of the run share one touch device instead of registering a new one
        // each time.
        static QPointingDevice *finger = QTest::createTouchDevice();
        QWindow *window = m_app.window();
        const int y = window->height() / 2;
        // Starts just inside the window and covers 400 pixels in ten steps. In a window 900 wide,
        // the drag from the right edge runs from 898 to 498.
        const int start = edge == Qt::LeftEdge ? 1 : window->width() - 2;
        const int step = edge == Qt::LeftEdge ? 40 : -40;
        QTest::touchEvent(window, finger).press(0, QPoint(start, y), window);
        // The pauses and small steps make this a movement over time, which a drag needs; a single
        // jump from start to end would not resemble a finger.
        for (int i = 1; i <= 10; ++i) {
            QTest::qWait(10);
            QTest::touchEvent(window, finger).move(0, QPoint(start + step * i, y), window);
        }
        QTest::touchEvent(window, finger).release(0, QPoint(start + step * 10, y), window);
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        AccessibleReading::activate();
        QVERIFY(m_stand.isListening());
        QVERIFY(m_app.start(m_stand.baseUrl().toString()));
        // The cases send keys, and a window has to be active for its items to hold the active
        // focus.
        m_app.window()->requestActivate();
    }

    void f11TogglesFullScreen()
    {
        QVERIFY(openFrame());
        // The key toggles, so the result of the first press means something only from a known
        // starting state. The last press returns the window to that state for the following cases.
        QVERIFY(!m_app.window()->windowStates().testFlag(Qt::WindowFullScreen));
        m_app.pressKey(Qt::Key_F11);
        QTRY_VERIFY(m_app.window()->windowStates().testFlag(Qt::WindowFullScreen));
        m_app.pressKey(Qt::Key_F11, true); // a held key changes nothing
        QVERIFY(m_app.window()->windowStates().testFlag(Qt::WindowFullScreen));
        m_app.pressKey(Qt::Key_F11);
        QTRY_VERIFY(!m_app.window()->windowStates().testFlag(Qt::WindowFullScreen));
    }

    void f5SendsOneRefreshPerPress()
    {
        QVERIFY(openFrame());
        // Created once the frame stands, so state changes made while it was being built are not
        // counted.
        QSignalSpy states(MainBloc::instance(), &MainBloc::stateChanged);
        m_app.pressKey(Qt::Key_F5);
        m_app.pressKey(Qt::Key_F5, true);
        m_app.pressKey(Qt::Key_F5, true);
        m_app.pressKey(Qt::Key_A);
        // Compared twice: the first waits for the one refresh, the second, after a pause, would
        // catch another caused by the repeats or by the letter key.
        QTRY_COMPARE(states.count(), 1);
        QTest::qWait(50);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().first().value<MainState>().kind, int(MainBloc::RefreshState));
    }

    void actionButtonsFollowTheWindowShape()
    {
        QVERIFY(openFrame());
        m_app.resize(900, 960);
        // The first action button stands for the whole row here. At 900 by 960 it must be missing
        // altogether, whereas the drawer button exists in both shapes and only changes its
        // visibility.
        QTRY_VERIFY(!m_app.find(QStringLiteral("action_group")));
        QVERIFY(m_app.find(QStringLiteral("endDrawerButton"))->property("visible").toBool());

        m_app.resize(1000, 960);
        QTRY_VERIFY(m_app.find(QStringLiteral("action_group")));
        const QStringList expected{"模特大全", "所有分类", "搜索", "反馈", "全屏或按F11", "下载", "永久发布页"};
        const QStringList icons{"group", "grid", "search", "note_edit", "fullscreen", "download", "web"};
        // The two lists run in parallel: the icon gives the object name and the entry at the same
        // index the text, so "search" at index 2 belongs to "搜索".
        for (int i = 0; i < icons.size(); ++i)
            QCOMPARE(m_app.find(QStringLiteral("action_") + icons[i])->property("text").toString(), expected[i]);
        QVERIFY(!m_app.find(QStringLiteral("endDrawerButton"))->property("visible").toBool());
        m_app.resize(1800, 960);
    }

    void invalidVersionShowsOnlyTheBlockingMessage()
    {
        // Set before the frame is opened, so the frame is blocked from its first moment.
        Upgrade::instance()->setServerVersion(QStringLiteral("1.1.0"));
        QQuickItem *frame = openFrame();
        QVERIFY(frame);
        QObject *message = m_app.find(QStringLiteral("blockingMessage"));
        QVERIFY(message);
        QVERIFY(message->property("visible").toBool());
        // Only the beginning and the end are compared; what stands between them is left open.
        QVERIFY(message->property("text").toString().startsWith(QStringLiteral("该版本已经停止使用! 请在")));
        QVERIFY(message->property("text").toString().endsWith(QStringLiteral("下载最新的版本。。。")));
        QVERIFY(!m_app.find(QStringLiteral("mainPages"))->property("visible").toBool());
        QSignalSpy states(MainBloc::instance(), &MainBloc::stateChanged);
        m_app.pressKey(Qt::Key_F5);
        QTest::qWait(50);
        QCOMPARE(states.count(), 0);
        Upgrade::instance()->reset();
    }

    // Behind the blocking message nothing is built: no home page, so no feed asks the server,
    // no app bar, no drawer to open, no e-mail prompt (for a signed-in user without an e-mail
    // address, who gets one in a valid frame).
    void blockedFrameBuildsNothingBehindTheMessage()
    {
        UserManager::instance()->user()->setAccount(QStringLiteral("noemail"));
        UserManager::instance()->user()->setEmail(QString());
        const auto signOut = qScopeGuard([] { UserManager::instance()->resetUser(); });
        // Confirms the precondition: this user would be prompted, so a prompt that stays hidden
        // below is due to the blocked version and not to the user.
        QVERIFY(UserManager::instance()->needsEmailBinding());
        Upgrade::instance()->setServerVersion(QStringLiteral("2.0.0"));
        // Earlier frames have sent requests too, so the count starts again just before the blocked
        // frame opens.
        m_stand.resetRecords();
        QQuickItem *frame = openFrame();
        QVERIFY(frame);
        // Nothing can be waited for when nothing should happen, so half a second is allowed for a
        // stray request to arrive.
        QTest::qWait(500);
        QCOMPARE(m_stand.totalRequestCount(), 0);
        // The home page must not exist at all, while the app bar, the drawers and the prompt exist
        // but are hidden or do not react.
        QVERIFY(!m_app.find(QStringLiteral("imagePage"), frame));
        QVERIFY(!m_app.find(QStringLiteral("appBar"), frame)->property("visible").toBool());
        QCOMPARE(m_app.find(QStringLiteral("customDrawer"), frame)->property("interactive").toBool(), false);
        QCOMPARE(m_app.find(QStringLiteral("endDrawerPanel"), frame)->property("interactive").toBool(), false);
        QCOMPARE(m_app.find(QStringLiteral("bindEmailPrompt"), frame)->property("visible").toBool(), false);
        Upgrade::instance()->reset();

        // The same frame with a valid version asks for its feeds.
        frame = openFrame();
        QVERIFY(frame);
        // The counter-check: with the same user and the same server, requests and the prompt now
        // do come, so their absence above was the work of the version.
        QTRY_VERIFY(m_stand.totalRequestCount() > 0);
        QVERIFY(m_app.find(QStringLiteral("imagePage"), frame));
        QObject *prompt = m_app.find(QStringLiteral("bindEmailPrompt"), frame);
        QTRY_VERIFY(prompt->property("visible").toBool());
        // Looked up below the prompt, because other panels have a close button of the same name.
        QMetaObject::invokeMethod(m_app.find(QStringLiteral("panelCloseButton"), prompt), "clicked");
        QTRY_VERIFY(!prompt->property("visible").toBool());
    }

    void edgeDragOpensADrawerOnlyWhenTheVersionIsValid_data()
    {
        QTest::addColumn<QString>("serverVersion");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QString>("drawer");
        QTest::addColumn<bool>("opens");
        const QSize wide(1800, 960);
        const QSize tall(900, 960);
        QTest::addRow("valid, user centre") << "1.0.0" << wide << int(Qt::LeftEdge) << "customDrawer" << true;
        QTest::addRow("valid, end drawer") << "1.0.0" << tall << int(Qt::RightEdge) << "endDrawerPanel" << true;
        // The blocked rows repeat window, edge and drawer of the valid ones and differ only in the
        // version. The valid rows thus show that the gesture itself works.
        QTest::addRow("blocked, user centre") << "1.1.0" << wide << int(Qt::LeftEdge) << "customDrawer" << false;
        QTest::addRow("blocked, end drawer") << "1.1.0" << tall << int(Qt::RightEdge) << "endDrawerPanel" << false;
    }

    void edgeDragOpensADrawerOnlyWhenTheVersionIsValid()
    {
        QFETCH(QString, serverVersion);
        QFETCH(QSize, window);
        QFETCH(int, edge);
        QFETCH(QString, drawer);
        QFETCH(bool, opens);
        Upgrade::instance()->setServerVersion(serverVersion);
        const auto restore = qScopeGuard([this] {
            Upgrade::instance()->reset();
            m_app.resize(1800, 960);
        });
        m_app.resize(window.width(), window.height());
        QQuickItem *frame = openFrame();
        QVERIFY(frame);
        QObject *panel = m_app.find(drawer, frame);
        QVERIFY(panel);
        // The position runs from 0, closed, to 1, fully open. Starting anywhere else would make
        // the result of the drag meaningless.
        QCOMPARE(panel->property("position").toReal(), 0.0);
        dragFromEdge(Qt::Edge(edge));
        if (opens) {
            QTRY_COMPARE(panel->property("position").toReal(), 1.0);
            QMetaObject::invokeMethod(panel, "close");
            QTRY_COMPARE(panel->property("position").toReal(), 0.0);
        } else {
            // A drawer that wrongly began to open needs time to show it, so the position is read
            // after a fixed pause.
            QTest::qWait(300);
            QCOMPARE(panel->property("position").toReal(), 0.0);
            QVERIFY(!panel->property("visible").toBool());
        }
    }

    // The title stands in the middle of the bar, however many buttons each end holds, and
    // never under one of them: where the room beside seven buttons is too small for the
    // middle, it moves just clear of them.
    void titleIsCentredOnTheBar_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("centred");
        QTest::addRow("wide, seven buttons at the end") << QSize(1800, 960) << true;
        QTest::addRow("just wide enough for them") << QSize(960, 960) << false;
        QTest::addRow("tall, one button at each end") << QSize(900, 960) << true;
        QTest::addRow("narrowest") << QSize(500, 960) << true;
    }

    void titleIsCentredOnTheBar()
    {
        QFETCH(QSize, window);
        QFETCH(bool, centred);
        const auto restore = qScopeGuard([this] { m_app.resize(1800, 960); });
        m_app.resize(window.width(), window.height());
        QQuickItem *frame = openFrame();
        QVERIFY(frame);
        auto *bar = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("appBar"), frame));
        auto *title = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("titleButton"), frame));
        QVERIFY(bar && title);
        // A square window counts as wide. The 960 by 960 row therefore has all seven buttons in
        // the least width that shows them, and there the title has to give way.
        const bool wide = window.width() >= window.height();
        QTRY_COMPARE(m_app.find(QStringLiteral("action_group"), frame) != nullptr, wide);
        QTRY_COMPARE(bar->width(), qreal(window.width()));
        // A function rather than a value, so each retry measures again while the layout settles. A
        // title 200 wide at 800 has its centre at 900, the middle of a bar 1800 wide.
        const auto centre = [&] { return title->mapToItem(bar, QPointF(title->width() / 2, 0)).x(); };
        if (centred) {
            QTRY_VERIFY2(qAbs(centre() - bar->width() / 2) <= 1,
                         qPrintable(QStringLiteral("title centre at %1 in a bar %2 wide").arg(centre()).arg(bar->width())));
        } else {
            // Up to the first of the buttons at the end (less the row's spacing).
            auto *first = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("action_group"), frame));
            // The distance from the title's right edge to the first button's left edge. A title
            // ending at 400 before a button at 406 gives 6 and passes; an overlap gives a negative
            // number and fails.
            const auto gap = [&] {
                return first->mapToItem(bar, QPointF(0, 0)).x() - title->mapToItem(bar, QPointF(title->width(), 0)).x();
            };
            QTRY_VERIFY2(gap() >= 0 && gap() <= 8, qPrintable(QString::number(gap())));
            QVERIFY(centre() < bar->width() / 2);
        }
        const QRectF titleBox = title->mapRectToItem(bar, QRectF(0, 0, title->width(), title->height()));
        QCOMPARE(title->width(), title->implicitWidth()); // nothing cut
        QStringList buttons{QStringLiteral("userCentreButton"), QStringLiteral("endDrawerButton")};
        for (const char *icon : {"group", "grid", "search", "note_edit", "fullscreen", "download", "web"})
            buttons << QStringLiteral("action_") + QLatin1String(icon);
        for (const QString &name : buttons) {
            auto *button = qobject_cast<QQuickItem *>(m_app.find(name, frame));
            // One list of names serves both window shapes, so buttons missing or hidden in the
            // current one are passed over.
            if (!button || !button->isVisible())
                continue;
            const QRectF box = button->mapRectToItem(bar, QRectF(0, 0, button->width(), button->height()));
            // Both boxes are in the bar's coordinates. Boxes that merely touch do not intersect,
            // which agrees with the gap of 0 allowed above.
            QVERIFY2(!titleBox.intersects(box), qPrintable(name));
        }
    }

    // The end drawer belongs to windows higher than wide: widening the window with the drawer
    // open closes it, and narrowing it again does not bring it back by itself.
    void endDrawerClosesWhenTheWindowTurnsWide()
    {
        const auto restore = qScopeGuard([this] { m_app.resize(1800, 960); });
        m_app.resize(900, 960);
        QQuickItem *frame = openFrame();
        QVERIFY(frame);
        QObject *panel = m_app.find(QStringLiteral("endDrawerPanel"), frame);
        QVERIFY(panel);
        QTRY_VERIFY(m_app.find(QStringLiteral("endDrawerButton"), frame)->property("visible").toBool());
        QVERIFY(m_app.click(qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("endDrawerButton"), frame))));
        QTRY_COMPARE(panel->property("position").toReal(), 1.0);

        m_app.resize(1800, 960);
        QTRY_VERIFY(!panel->property("visible").toBool());
        // Being hidden is not enough: the drawer must also stop reacting, or a drag from the edge
        // could open it in the wide window.
        QCOMPARE(panel->property("interactive").toBool(), false);
        m_app.resize(900, 960);
        // Longer than an instant on purpose, so a drawer that came back by itself would have time
        // to appear.
        QTest::qWait(400);
        QVERIFY(!panel->property("visible").toBool());
    }

    // Every app-bar button, icon-only ones included, has a name a screen reader reads.
    void appBarButtonsHaveAccessibleNames()
    {
        // The action buttons exist only in a wide window, so the size is set before they are
        // looked up.
        m_app.resize(1800, 960);
        QQuickItem *frame = openFrame();
        QVERIFY(frame);
        const QList<QPair<QString, QString>> buttons{
            {"userCentreButton", "用户中心"}, {"action_group", "模特大全"}, {"action_grid", "所有分类"},
            {"action_search", "搜索"}, {"action_note_edit", "反馈"}, {"action_fullscreen", "全屏或按F11"},
            {"action_download", "下载"}, {"action_web", "永久发布页"}};
        for (const auto &[objectName, name] : buttons) {
            QObject *button = m_app.find(objectName, frame);
            QVERIFY2(button, qPrintable(objectName));
            QCOMPARE(AccessibleReading::name(button), name);
            QCOMPARE(AccessibleReading::role(button), QAccessible::Button);
        }
        // Only the beginning of the title is fixed here.
        QVERIFY(AccessibleReading::name(m_app.find(QStringLiteral("titleButton"), frame)).startsWith(QStringLiteral("Fotarium")));
        // The drawer button shows only in a window higher than wide. The frame stays open through
        // the change of size, so its visibility is waited for.
        m_app.resize(900, 960);
        QObject *more = m_app.find(QStringLiteral("endDrawerButton"), frame);
        QTRY_VERIFY(more->property("visible").toBool());
        QCOMPARE(AccessibleReading::name(more), QStringLiteral("更多"));
        m_app.resize(1800, 960);
    }
};

FOTARIUM_QML_TEST_MAIN(TestMainFrame)
#include "tst_main_frame.moc"
