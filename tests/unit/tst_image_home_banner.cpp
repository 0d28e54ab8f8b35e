// The home banner: the statistics card's lines, the slides from ServerInfo, the taps and the
// carousel's advance.
#include "banner_slide_model.h"
#include "image_home_banner_controller.h"
#include "route_manager.h"
#include "server_info.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// "image_data" as ServerInfo holds it after reading the JSON answer.
QVariantMap imageData(const QByteArray &json)
{
    // Text that does not parse to a JSON object ends up as an empty map, so a typing error in a
    // row shows as wrong lines further on and not as a parse error here.
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// Entry i gets imageId 20000 + i, and the same number goes into its cover path, so a test can tell
// from the values which entry it was given. Zero gives an empty list.
QVariantList banner(int n)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(QJsonObject{{"type", 5}, {"imageId", 20000 + i}, {"title", QStringLiteral("横幅 %1").arg(i)},
                                {"coverUrl", QStringLiteral("/5/%1/cover.jpg").arg(20000 + i)}});
    return list.toVariantList();
}

} // namespace

// The ServerInfo and RouteManager singletons outlive each test function and nothing here resets
// them, so a test that depends on the banner sets it before it builds its controller.
class TestImageHomeBanner : public QObject
{
    Q_OBJECT

private slots:
    void statisticsLines_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("lines");
        // The size is shown with one decimal, rounded: 12.345 becomes 12.3, 1.26 becomes 1.3 and
        // 3.96 becomes 4.0. The model count line is the same in every row, as no JSON field feeds
        // it.
        QTest::addRow("size with more decimals")
            << QByteArray(R"({"cover_count":3000,"image_count":102345,"size":12.345,"update_time":"2024-06-01"})")
            << QStringList{"共有3000套写真", "8000+位模特", "102345张高清图片", "全部容量12.3GB", "更新时间:2024-06-01"};
        QTest::addRow("integer size")
            << QByteArray(R"({"cover_count":3000,"image_count":5,"size":12,"update_time":"2024-06-01"})")
            << QStringList{"共有3000套写真", "8000+位模特", "5张高清图片", "全部容量12.0GB", "更新时间:2024-06-01"};
        // An absent update time and a null one must give the same result: the bare label with
        // nothing after it.
        QTest::addRow("missing update time")
            << QByteArray(R"({"cover_count":1,"image_count":2,"size":0.05})")
            << QStringList{"共有1套写真", "8000+位模特", "2张高清图片", "全部容量0.1GB", "更新时间:"};
        QTest::addRow("null update time")
            << QByteArray(R"({"cover_count":1,"image_count":2,"size":1.26,"update_time":null})")
            << QStringList{"共有1套写真", "8000+位模特", "2张高清图片", "全部容量1.3GB", "更新时间:"};
        // Counts are put into the line as they come, so text such as "3k" must survive and not
        // turn into 0.
        QTest::addRow("counts as text") << QByteArray(R"({"cover_count":"3k","image_count":"9w","size":3.96})")
                                        << QStringList{"共有3k套写真", "8000+位模特", "9w张高清图片", "全部容量4.0GB", "更新时间:"};
    }

    void statisticsLines()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, lines);
        QCOMPARE(ImageHomeBannerController::statisticsLines(imageData(json)), lines);
    }

    void slidesComeFromServerInfo()
    {
        ServerInfo::instance()->setImageData(imageData(R"({"cover_count":7,"image_count":8,"size":1})"));
        ServerInfo::instance()->setImageBanner(banner(2));
        ImageHomeBannerController controller;
        // The tester stays attached to the model until the test ends, so it also checks the
        // signals sent by the rebuild in initData() below.
        QAbstractItemModelTester tester(controller.slides(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        BannerSlideModel *slides = controller.slides();
        // The statistics card takes row 0 and banner i takes row i + 1: two banners give three
        // rows, and row 2 is banner 1 with imageId 20001.
        QCOMPARE(slides->rowCount(), 3);
        QCOMPARE(slides->index(0).data(BannerSlideModel::IsStatisticsRole).toBool(), true);
        QCOMPARE(slides->index(0).data(BannerSlideModel::LinesRole).toStringList().first(), QStringLiteral("共有7套写真"));
        QCOMPARE(slides->index(2).data(BannerSlideModel::TitleRole).toString(), QStringLiteral("横幅 1"));
        QCOMPARE(slides->index(2).data(BannerSlideModel::CoverUrlRole).toString(), QStringLiteral("/5/20001/cover.jpg"));

        // Drawn again after the server information changed: rebuilt.
        ServerInfo::instance()->setImageBanner(banner(4));
        // The slides pointer was fetched before this call and is read again after it, so the
        // rebuild has to refill the same model: 4 banners + 1 card = 5 rows.
        controller.initData();
        QCOMPARE(slides->rowCount(), 5);
    }

    void tapsOpenBannerAlbumsOnly()
    {
        ServerInfo::instance()->setImageBanner(banner(2));
        ImageHomeBannerController controller;
        QSignalSpy pushes(RouteManager::instance(), &RouteManager::pushRequested);
        QVERIFY(!controller.openCard(0)); // the statistics card
        // Rows run from 0 to 2 here, so 3 is the first index past the end; it must be refused
        // without pushing a route.
        QVERIFY(!controller.openCard(3));
        QCOMPARE(pushes.count(), 0);
        QVERIFY(controller.openCard(2));
        QCOMPARE(pushes.count(), 1);
        const QVariantMap route = pushes.first().first().toMap();
        QCOMPARE(route.value("name").toString(), QStringLiteral("/BigImage"));
        // The whole map is compared, so an extra argument fails the test just as a missing one
        // does.
        const QVariantMap expected{{"type", 5}, {"imageId", 20001}, {"title", QStringLiteral("横幅 1")},
                                   {"coverUrl", QStringLiteral("/5/20001/cover.jpg")}};
        QCOMPARE(route.value("arguments").toMap(), expected);
    }

    void emptyBannerHoldsOnlyTheStatisticsCard()
    {
        ServerInfo::instance()->setImageBanner({});
        ImageHomeBannerController controller;
        QCOMPARE(controller.slides()->rowCount(), 1);
        // With a single card the carousel has nowhere to go, so the index must stay at 0 and not
        // run past the end.
        controller.next();
        QCOMPARE(controller.currentIndex(), 0);
        QSignalSpy pushes(RouteManager::instance(), &RouteManager::pushRequested);
        QVERIFY(!controller.openCard(0));
        QCOMPARE(pushes.count(), 0);
    }

    void carouselAdvancesEveryFiveSecondsAndWraps()
    {
        ServerInfo::instance()->setImageBanner(banner(2));
        ImageHomeBannerController controller;
        QElapsedTimer clock;
        clock.start();
        // The limit of 6000 ms leaves a second of slack over the period. The lower bound below is
        // 4950 and not 5000 because the clock starts after the controller exists and timers are
        // not exact.
        QTRY_COMPARE_WITH_TIMEOUT(controller.currentIndex(), 1, 6000);
        QVERIFY2(clock.elapsed() >= 4950, qPrintable(QString::number(clock.elapsed())));
        controller.next();
        QCOMPARE(controller.currentIndex(), 2);
        // Three cards have indexes 0 to 2, so the step after 2 wraps to the statistics card.
        controller.next();
        QCOMPARE(controller.currentIndex(), 0);

        // Paused (hidden or held by the user): no advance.
        controller.setAutoPlay(false);
        // The wait is longer than one five-second period, so a timer still running would have
        // moved the index to 1 by now.
        QTest::qWait(5300);
        QCOMPARE(controller.currentIndex(), 0);
    }
};

// The tests need an event loop for timers and signals but no windows, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestImageHomeBanner)
#include "tst_image_home_banner.moc"
