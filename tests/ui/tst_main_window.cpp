// The real start-up: platform services, the start-up sequence and the root window.
#include "qml_warning_guard.h"
#include "app_entry.h"
#include "build_config.h"
#include "platform.h"
#include "platform_registration.h"
#include "qt_window_control.h"
#include "route_manager.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "toast.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("TMPDIR", m_home.filePath(QStringLiteral("tmp")).toUtf8());
        QDir().mkpath(m_home.filePath(QStringLiteral("tmp")));
        // A file from an earlier run must be gone once the application has started.
        QDir().mkpath(m_home.filePath(QStringLiteral("tmp/customCacheKey")));
        QFile old(m_home.filePath(QStringLiteral("tmp/customCacheKey/old-image")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("x");
        old.close();

        registerPlatformServices();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        startApplication(*m_engine);
        // Raised before the window has drawn anything (see toastRaisedDuringStartIsShown).
        Toast::instance()->show(QStringLiteral("开始时的提示"), 60000);
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
    }

    // The toast overlay is made after the window's first frame; a toast raised before then
    // still appears, with its text, once the overlay is there.
    void toastRaisedDuringStartIsShown()
    {
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = m_window->findChild<QQuickItem *>(QStringLiteral("toastText"))) != nullptr);
        // The overlay is built in slices: its text item can be found before its bindings are set.
        QTRY_COMPARE(text->property("text").toString(), QStringLiteral("开始时的提示"));
        QTRY_VERIFY(text->isVisible());
        QTRY_COMPARE(text->parentItem()->parentItem()->opacity(), 1.0);
        Toast::instance()->hide();
        QTRY_VERIFY(!text->isVisible());
    }

    void earlierCacheIsEmptied()
    {
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("tmp/customCacheKey/old-image"))));
    }

    void windowHasTitleSizeAndMinimum()
    {
        QCOMPARE(m_window->title(),
                 QStringLiteral("Fotarium-高清在线写真摄影分享平台-") + QString::fromUtf8(BuildConfig::siteAddress));
        QCOMPARE(m_window->size(), QSize(1800, 960));
        QCOMPARE(m_window->minimumSize(), QSize(500, 960));
        QTRY_VERIFY(m_window->isVisible());
    }

    // On every screen the window fits the room the screen offers: the 500x960 minimum where it
    // fits, else as much as fits, and a window too large for the screen shrinks to it, with its
    // frame on the screen; full screen takes the whole screen. Moving back to a larger screen
    // gives back the minimum asked for and keeps the window's size.
    void windowFitsTheScreen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addRow("1366x768") << 1;
        QTest::addRow("1280x720") << 2;
        QTest::addRow("1920x1080") << 0;
    }
    void windowFitsTheScreen()
    {
        QFETCH(int, screen);
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() < 3)
            QSKIP("needs the three screens of the offscreen platform's test configuration");
        QScreen *target = screens.at(screen);
        const QSize before = m_window->size();
        m_window->setScreen(target);
        QTRY_COMPARE(m_window->screen(), target);
        const QRect area = target->availableGeometry();
        const QMargins frame = m_window->frameMargins();
        const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
        const QSize wanted = before.boundedTo(room);
        // The minimum leaves room for at least a usual frame.
        const QMargins allowed(qMax(frame.left(), QtWindowControl::kFrameAllowance.left()),
                               qMax(frame.top(), QtWindowControl::kFrameAllowance.top()),
                               qMax(frame.right(), QtWindowControl::kFrameAllowance.right()),
                               qMax(frame.bottom(), QtWindowControl::kFrameAllowance.bottom()));
        const QSize minimum = QSize(500, 960).boundedTo(
            QSize(area.width() - allowed.left() - allowed.right(), area.height() - allowed.top() - allowed.bottom()));
        QTRY_COMPARE(m_window->size(), wanted);
        QCOMPARE(m_window->minimumSize(), minimum);
        QTRY_VERIFY2(area.contains(m_window->frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside %5x%6")
                                    .arg(m_window->frameGeometry().x()).arg(m_window->frameGeometry().y())
                                    .arg(m_window->frameGeometry().width()).arg(m_window->frameGeometry().height())
                                    .arg(area.width()).arg(area.height())));
        // The window's content follows its size: the frame's items fill it.
        QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(wanted));

        WindowControl *control = Platform::instance().windowControl();
        QVERIFY(control);
        control->setFullScreen(true);
        QTRY_VERIFY(control->isFullScreen());
        QTRY_COMPARE(m_window->geometry(), target->geometry());
        control->setFullScreen(false);
        QTRY_VERIFY(!control->isFullScreen());
        QTRY_COMPARE(m_window->size(), wanted);
        QVERIFY(area.contains(m_window->frameGeometry()));
    }

    void firstStartIsDarkMandyRed()
    {
        QCOMPARE(SettingUtil::instance()->schemes().at(SettingUtil::instance()->theme()), QStringLiteral("mandyRed"));
        QVERIFY(ThemeProvider::instance()->dark());
        QTRY_COMPARE(m_window->color(), ThemeProvider::instance()->background());
        QVERIFY(m_window->color().lightness() < 60);
    }

    void startsOnTheLoadingScreen()
    {
        // The navigator is made after the window's first frame, which shows the loading screen.
        QTRY_VERIFY(m_window->findChild<QQuickItem *>(QStringLiteral("navigator")));
        auto *navigator = m_window->findChild<QQuickItem *>(QStringLiteral("navigator"));
        QTRY_COMPARE(navigator->property("depth").toInt(), 1);
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{QStringLiteral("/AsyncLoadInitDataPage")});
        // It shows the very screen of that frame, made once.
        auto *firstScreen = m_window->property("firstScreen").value<QQuickItem *>();
        QVERIFY(firstScreen);
        QCOMPARE(navigator->property("currentItem").value<QQuickItem *>(), firstScreen);
        QCOMPARE(firstScreen->property("routeName").toString(), QStringLiteral("/AsyncLoadInitDataPage"));
        QCOMPARE(m_window->findChildren<QQuickItem *>(QStringLiteral("loadDataPage")).size(), 1);
    }

    void pushRemovingAllLeavesOneScreen()
    {
        auto *navigator = m_window->findChild<QQuickItem *>(QStringLiteral("navigator"));
        QVERIFY(RouteManager::instance()->push(QStringLiteral("/AboutPage")));
        QVERIFY(RouteManager::instance()->push(QStringLiteral("/SettingPage")));
        QTRY_COMPARE(navigator->property("depth").toInt(), 3);
        QVERIFY(RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/")));
        QTRY_COMPARE(navigator->property("depth").toInt(), 1);
        // The loading screen the window made goes once the navigator lets it go.
        QTRY_VERIFY(m_window->findChildren<QQuickItem *>(QStringLiteral("loadDataPage")).isEmpty());
        QVERIFY(!RouteManager::instance()->push(QStringLiteral("/Unknown")));
        QCOMPARE(navigator->property("depth").toInt(), 1);
    }

    void themeChangeReachesTheWindow()
    {
        const QColor before = m_window->color();
        SettingUtil::instance()->setBrightness(SettingUtil::AlwaysLight);
        ThemeProvider::instance()->notify();
        // The colour glides to the light background within the 200 ms transition.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->color(), ThemeProvider::instance()->background(), 2000);
        QVERIFY(m_window->color() != before);
        QVERIFY(m_window->color().lightness() > 200);
        SettingUtil::instance()->setBrightness(SettingUtil::AlwaysDark);
        ThemeProvider::instance()->notify();
    }

    void cleanupTestCase()
    {
        m_engine.reset();
    }
};

FOTARIUM_QML_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
