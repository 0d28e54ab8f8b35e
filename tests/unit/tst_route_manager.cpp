// Route table: every name resolves, unknown names do not, "/BigImage" follows the window shape.
#include "app_global.h"
#include "route_manager.h"

#include <QWindow>
#include <QtTest>

// Drives the RouteManager singleton and checks both the route map it builds for a name and the
// stack of names it keeps. That stack outlives each test, so the tests that compare it first reset
// it with pushAndRemoveAll(). Where the navigator matters, lambdas connected to the request
// signals play its part, with a plain QObject as their context. They either answer through
// reportTransition() while the signal is being emitted or record what was asked and in which
// order.
class TestRouteManager : public QObject
{
    Q_OBJECT

private slots:
    void tableHasTheTwentyNamesInOrder()
    {
        const QStringList names = RouteManager::names();
        QCOMPARE(names.size(), 20);
        QCOMPARE(names.first(), QStringLiteral("/"));
        QCOMPARE(names.at(1), QStringLiteral("/AsyncLoadInitDataPage"));
        QCOMPARE(names.last(), QStringLiteral("/ModifyPasswordPage"));
        // An empty map is how an unresolved name shows, so each listed name must give a filled
        // one.
        for (const QString &name : names)
            QVERIFY2(!RouteManager::instance()->onCustomGenerateRoute(name).isEmpty(), qPrintable(name));
    }

    void unknownNameYieldsNoRouteAndLeavesTheStack()
    {
        RouteManager *routes = RouteManager::instance();
        // Gives the stack a known content, whatever an earlier test left in it.
        QVERIFY(routes->pushAndRemoveAll(QStringLiteral("/")));
        QSignalSpy pushes(routes, &RouteManager::pushRequested);
        QVERIFY(routes->onCustomGenerateRoute(QStringLiteral("/NoSuchPage")).isEmpty());
        QVERIFY(!routes->push(QStringLiteral("/NoSuchPage")));
        // replace() refuses unknown names as push() does, and the top entry stays in place.
        QVERIFY(!routes->replace(QStringLiteral("/nosuch")));
        QCOMPARE(pushes.count(), 0);
        QCOMPARE(routes->routeNames(), QStringList{QStringLiteral("/")});
    }

    void bigImagePicksTheViewerByWindowShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("screen");
        QTest::addRow("1800x960") << QSize(1800, 960) << "LandscapeMultBigImage";
        // The boundary case: equal sides count as landscape, so of these rows only the one
        // narrower than it is high gets the portrait viewer.
        QTest::addRow("960x960") << QSize(960, 960) << "LandscapeMultBigImage";
        QTest::addRow("500x960") << QSize(500, 960) << "PortraitBrowseBigImage";
    }

    void bigImagePicksTheViewerByWindowShape()
    {
        QFETCH(QSize, size);
        QFETCH(QString, screen);
        QWindow window;
        // The size is set without showing the window; the choice of viewer needs no visible
        // window.
        window.resize(size);
        AppGlobal::instance()->setWindow(&window);
        const QVariantMap args{{QStringLiteral("imageId"), 7}, {QStringLiteral("type"), 2}};
        const QVariantMap route = RouteManager::instance()->onCustomGenerateRoute(QStringLiteral("/BigImage"), args);
        // Reset before the comparisons, because a failing QCOMPARE returns at once and would leave
        // AppGlobal pointing at a destroyed local window.
        AppGlobal::instance()->setWindow(nullptr);
        QCOMPARE(route.value(QStringLiteral("screen")).toString(), screen);
        QCOMPARE(route.value(QStringLiteral("arguments")).toMap(), args);
    }

    void navigationKeepsTheNameStack()
    {
        RouteManager *routes = RouteManager::instance();
        // No navigator answers in this test, and a request without an answer counts as carried
        // out.
        QVERIFY(routes->pushAndRemoveAll(QStringLiteral("/AsyncLoadInitDataPage")));
        QVERIFY(routes->push(QStringLiteral("/SettingPage")));
        QVERIFY(routes->push(QStringLiteral("/AboutPage")));
        // Only the top name is exchanged: "/AboutPage" goes, "/SettingPage" beneath it stays.
        QVERIFY(routes->replace(QStringLiteral("/DownloadPage")));
        QCOMPARE(routes->routeNames(),
                 (QStringList{"/AsyncLoadInitDataPage", "/SettingPage", "/DownloadPage"}));
        QVERIFY(routes->pop());
        QVERIFY(routes->pushAndRemoveAll(QStringLiteral("/")));
        QCOMPARE(routes->routeNames(), QStringList{QStringLiteral("/")});
        QVERIFY2(!routes->pop(), "the only route cannot be popped");
        QCOMPARE(routes->routeNames().size(), 1);
    }

    void recordsOnlyWhatTheNavigatorCarriedOut_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<QStringList>("expected");
        // Must match the stack that the test builds before its request, since a failed push or
        // replace is expected to leave exactly this.
        const QStringList before{"/", "/SettingPage"};
        for (bool ok : {true, false}) {
            const char *outcome = ok ? "made" : "failed";
            QTest::addRow("push %s", outcome) << "push" << ok
                                              << (ok ? QStringList{"/", "/SettingPage", "/AboutPage"} : before);
            QTest::addRow("replace %s", outcome) << "replace" << ok
                                                 << (ok ? QStringList{"/", "/AboutPage"} : before);
            // The old screens are cleared before the new one is tried.
            QTest::addRow("push removing all %s", outcome) << "pushAndRemoveAll" << ok
                                                           << (ok ? QStringList{"/AboutPage"} : QStringList());
        }
    }

    // A screen that cannot be made leaves the names as the navigator's stack really is.
    void recordsOnlyWhatTheNavigatorCarriedOut()
    {
        QFETCH(QString, op);
        QFETCH(bool, carriedOut);
        QFETCH(QStringList, expected);
        RouteManager *routes = RouteManager::instance();
        QVERIFY(routes->pushAndRemoveAll(QStringLiteral("/")));
        QVERIFY(routes->push(QStringLiteral("/SettingPage")));

        QObject navigator;
        // Sender and context live in the same thread, so this runs inside the emit. The outcome is
        // therefore reported before push() or its siblings return, which lets them return it.
        auto answer = [&] { routes->reportTransition(carriedOut); };
        connect(routes, &RouteManager::pushRequested, &navigator, answer);
        connect(routes, &RouteManager::replaceRequested, &navigator, answer);
        connect(routes, &RouteManager::pushAndRemoveAllRequested, &navigator, answer);
        // Created after the two setup calls, so only the request under test is counted.
        QSignalSpy changed(routes, &RouteManager::routeNamesChanged);
        bool result = false;
        if (op == "push") result = routes->push(QStringLiteral("/AboutPage"));
        if (op == "replace") result = routes->replace(QStringLiteral("/AboutPage"));
        if (op == "pushAndRemoveAll") result = routes->pushAndRemoveAll(QStringLiteral("/AboutPage"));
        QCOMPARE(result, carriedOut);
        QCOMPARE(routes->routeNames(), expected);
        // The change signal must come exactly when the names differ from the starting stack. A
        // failed push or replace stays silent, but a failed pushAndRemoveAll has emptied the stack
        // and must signal.
        QCOMPARE(changed.isEmpty(), routes->routeNames() == QStringList({"/", "/SettingPage"}));
        // With the connections left in place, the "failed" rows would answer the next push with
        // false as well.
        disconnect(routes, nullptr, &navigator, nullptr);
        // The next request without an answer is not taken for a failure.
        QVERIFY(routes->push(QStringLiteral("/DownloadPage")));
    }

    // The window makes its navigator after its first frame: what was asked for before waits,
    // and follows the navigator's first route in the order it was asked.
    void requestsBeforeTheNavigatorWaitForIt()
    {
        RouteManager *routes = RouteManager::instance();
        QVERIFY(routes->pushAndRemoveAll(QStringLiteral("/")));
        // Comes after the reset, so that request is carried out rather than held with the ones
        // below.
        routes->holdUntilNavigator();
        QStringList carriedOut;
        QObject navigator;
        // Makes one slot per kind of request. The kind is captured by value because the parameter
        // is gone by the time a signal arrives; carriedOut is shared by reference.
        const auto record = [&](const QString &kind) {
            return [&, kind](const QVariantMap &route) {
                carriedOut << kind + QLatin1Char(' ') + route.value(QStringLiteral("name")).toString();
            };
        };
        connect(routes, &RouteManager::pushRequested, &navigator, record(QStringLiteral("push")));
        connect(routes, &RouteManager::replaceRequested, &navigator, record(QStringLiteral("replace")));
        connect(routes, &RouteManager::pushAndRemoveAllRequested, &navigator, record(QStringLiteral("all")));
        connect(routes, &RouteManager::popRequested, &navigator, [&] { carriedOut << QStringLiteral("pop"); });

        QVERIFY(routes->push(QStringLiteral("/SettingPage")));
        QVERIFY(routes->push(QStringLiteral("/AboutPage")));
        // Accepted although the recorded stack holds only "/", where a pop is otherwise refused:
        // the two held pushes come before it.
        QVERIFY(routes->pop());
        QVERIFY(routes->replace(QStringLiteral("/DownloadPage")));
        // The name is checked before a request is held, so this one never joins the queue.
        QVERIFY2(!routes->push(QStringLiteral("/NoSuchPage")), "an unknown name still fails at once");
        QVERIFY(carriedOut.isEmpty());
        // Held requests return true but change neither the navigator nor the recorded names.
        QCOMPARE(routes->routeNames(), QStringList{QStringLiteral("/")});

        routes->attachNavigator(QStringLiteral("/AsyncLoadInitDataPage"));
        // The first route arrives as a pushAndRemoveAll, which also drops the old "/". The refused
        // "/NoSuchPage" does not appear.
        QCOMPARE(carriedOut, (QStringList{"all /AsyncLoadInitDataPage", "push /SettingPage", "push /AboutPage", "pop",
                                          "replace /DownloadPage"}));
        // Traced through the replay: the first route, plus "/SettingPage", plus "/AboutPage",
        // which the pop removes; the replace then turns "/SettingPage" into "/DownloadPage".
        QCOMPARE(routes->routeNames(), (QStringList{"/AsyncLoadInitDataPage", "/DownloadPage"}));
        // From then on requests go straight through.
        QVERIFY(routes->push(QStringLiteral("/AboutPage")));
        QCOMPARE(carriedOut.last(), QStringLiteral("push /AboutPage"));
        // The recording lambdas refer to locals of this test, so they must not stay connected to
        // the singleton.
        disconnect(routes, nullptr, &navigator, nullptr);
    }
};

// The QWindow in the viewer test needs a GUI application object, which the guiless main would not
// create.
QTEST_MAIN(TestRouteManager)
#include "tst_route_manager.moc"
