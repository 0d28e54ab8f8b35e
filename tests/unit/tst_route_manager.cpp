// Route table: every name resolves, unknown names do not, "/BigImage" follows the window shape.
#include "app_global.h"
#include "route_manager.h"

#include <QWindow>
#include <QtTest>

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
        for (const QString &name : names)
            QVERIFY2(!RouteManager::instance()->onCustomGenerateRoute(name).isEmpty(), qPrintable(name));
    }

    void unknownNameYieldsNoRouteAndLeavesTheStack()
    {
        RouteManager *routes = RouteManager::instance();
        QVERIFY(routes->pushAndRemoveAll(QStringLiteral("/")));
        QSignalSpy pushes(routes, &RouteManager::pushRequested);
        QVERIFY(routes->onCustomGenerateRoute(QStringLiteral("/NoSuchPage")).isEmpty());
        QVERIFY(!routes->push(QStringLiteral("/NoSuchPage")));
        QVERIFY(!routes->replace(QStringLiteral("/nosuch")));
        QCOMPARE(pushes.count(), 0);
        QCOMPARE(routes->routeNames(), QStringList{QStringLiteral("/")});
    }

    void bigImagePicksTheViewerByWindowShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("screen");
        QTest::addRow("1800x960") << QSize(1800, 960) << "LandscapeMultBigImage";
        QTest::addRow("960x960") << QSize(960, 960) << "LandscapeMultBigImage";
        QTest::addRow("500x960") << QSize(500, 960) << "PortraitBrowseBigImage";
    }

    void bigImagePicksTheViewerByWindowShape()
    {
        QFETCH(QSize, size);
        QFETCH(QString, screen);
        QWindow window;
        window.resize(size);
        AppGlobal::instance()->setWindow(&window);
        const QVariantMap args{{QStringLiteral("imageId"), 7}, {QStringLiteral("type"), 2}};
        const QVariantMap route = RouteManager::instance()->onCustomGenerateRoute(QStringLiteral("/BigImage"), args);
        AppGlobal::instance()->setWindow(nullptr);
        QCOMPARE(route.value(QStringLiteral("screen")).toString(), screen);
        QCOMPARE(route.value(QStringLiteral("arguments")).toMap(), args);
    }

    void navigationKeepsTheNameStack()
    {
        RouteManager *routes = RouteManager::instance();
        QVERIFY(routes->pushAndRemoveAll(QStringLiteral("/AsyncLoadInitDataPage")));
        QVERIFY(routes->push(QStringLiteral("/SettingPage")));
        QVERIFY(routes->push(QStringLiteral("/AboutPage")));
        QVERIFY(routes->replace(QStringLiteral("/DownloadPage")));
        QCOMPARE(routes->routeNames(),
                 (QStringList{"/AsyncLoadInitDataPage", "/SettingPage", "/DownloadPage"}));
        QVERIFY(routes->pop());
        QVERIFY(routes->pushAndRemoveAll(QStringLiteral("/")));
        QCOMPARE(routes->routeNames(), QStringList{QStringLiteral("/")});
        QVERIFY2(!routes->pop(), "the only route cannot be popped");
        QCOMPARE(routes->routeNames().size(), 1);
    }
};

QTEST_MAIN(TestRouteManager)
#include "tst_route_manager.moc"
