// The main frame: F5 and F11 on key press only, the action buttons by window shape, and the
// blocking message when the version is no longer valid.
#include "qml_warning_guard.h"
#include "app_harness.h"
#include "main_bloc.h"
#include "route_manager.h"
#include "upgrade.h"

#include <QtTest>

class TestMainFrame : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;

    QQuickItem *openFrame()
    {
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QQuickItem *frame = m_app.waitForScreen(QStringLiteral("/"));
        if (frame)
            QTest::qWaitFor([&] { return m_app.window()->activeFocusItem() != nullptr; }, 1000);
        return frame;
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        QVERIFY(m_app.start());
        m_app.window()->requestActivate();
    }

    void f11TogglesFullScreen()
    {
        QVERIFY(openFrame());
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
        QSignalSpy states(MainBloc::instance(), &MainBloc::stateChanged);
        m_app.pressKey(Qt::Key_F5);
        m_app.pressKey(Qt::Key_F5, true);
        m_app.pressKey(Qt::Key_F5, true);
        m_app.pressKey(Qt::Key_A);
        QTRY_COMPARE(states.count(), 1);
        QTest::qWait(50);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().first().value<MainState>().kind, int(MainBloc::RefreshState));
    }

    void actionButtonsFollowTheWindowShape()
    {
        QVERIFY(openFrame());
        m_app.resize(900, 960);
        QTRY_VERIFY(!m_app.find(QStringLiteral("action_group")));
        QVERIFY(m_app.find(QStringLiteral("endDrawerButton"))->property("visible").toBool());

        m_app.resize(1000, 960);
        QTRY_VERIFY(m_app.find(QStringLiteral("action_group")));
        const QStringList expected{"模特大全", "所有分类", "搜索", "反馈", "全屏或按F11", "下载", "永久发布页"};
        const QStringList icons{"group", "grid", "search", "note_edit", "fullscreen", "download", "web"};
        for (int i = 0; i < icons.size(); ++i)
            QCOMPARE(m_app.find(QStringLiteral("action_") + icons[i])->property("text").toString(), expected[i]);
        QVERIFY(!m_app.find(QStringLiteral("endDrawerButton"))->property("visible").toBool());
        m_app.resize(1800, 960);
    }

    void invalidVersionShowsOnlyTheBlockingMessage()
    {
        Upgrade::instance()->setServerVersion(QStringLiteral("1.1.0"));
        QQuickItem *frame = openFrame();
        QVERIFY(frame);
        QObject *message = m_app.find(QStringLiteral("blockingMessage"));
        QVERIFY(message);
        QVERIFY(message->property("visible").toBool());
        QVERIFY(message->property("text").toString().startsWith(QStringLiteral("该版本已经停止使用! 请在")));
        QVERIFY(message->property("text").toString().endsWith(QStringLiteral("下载最新的版本。。。")));
        QVERIFY(!m_app.find(QStringLiteral("mainPages"))->property("visible").toBool());
        QSignalSpy states(MainBloc::instance(), &MainBloc::stateChanged);
        m_app.pressKey(Qt::Key_F5);
        QTest::qWait(50);
        QCOMPARE(states.count(), 0);
        Upgrade::instance()->reset();
    }
};

FOTARIUM_QML_TEST_MAIN(TestMainFrame)
#include "tst_main_frame.moc"
