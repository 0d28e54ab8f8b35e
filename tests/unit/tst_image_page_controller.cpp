// The home page's rules: the tab list from ServerInfo, tab changes and the floating buttons,
// the notice's first 10 seconds, which feed obeys refresh and go-to-top (against the real
// fotarium-server), and the recommendation feed's two decodings (against a loopback server).
#include "app_global.h"
#include "build_config.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "image_home_random_commend_page_controller.h"
#include "image_most_new_page_controller.h"
#include "image_page_controller.h"
#include "image_random_page_controller.h"
#include "loopback_http_server.h"
#include "main_bloc.h"
#include "server_info.h"
#include "server_cipher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <openssl/evp.h>

namespace {

// The result goes into an answer's "data" field, so the client has to decrypt it as it would a
// reply of the real server.
QString encrypt(const QByteArray &plain) { return encryptAsServer(plain); }

// Builds an answer with "data" as its only field. The text from encrypt() becomes a JSON string
// there, which is the first layer the feed has to take off.
QByteArray answerWithData(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

// Records every load a list starts (each one passes through Loading).
void recordLoads(AlbumListModel *model, QList<int> *log)
{
    // The model is also the connection's context, so the connection ends with the model. Tests
    // read only the log's size: one entry per change into Loading.
    QObject::connect(model, &AlbumListModel::statusChanged, model, [model, log] {
        if (model->status() == AlbumListModel::Loading)
            log->append(1);
    });
}

// Runs the event loop until the list is Ready. A list that already is Ready passes at once, so
// call this only after the new load has entered Loading. A load ending in Error uses up the whole
// timeout and gives false.
bool waitReady(AlbumListModel *model, int timeoutMs = 10000)
{
    return QTest::qWaitFor([model] { return model->status() == AlbumListModel::Ready; }, timeoutMs);
}

} // namespace

// The controllers under test talk through process-wide singletons: ServerInfo for the tab list and
// notice, AppGlobal for the tab in front, MainBloc for events, HttpRequest for the server address.
// What one test sets there is still set in the next, so each test must set what it depends on.
class TestImagePageController : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and each data row. Without the clearing,
        // the tab list or notice text of an earlier row would reach the next one; the "absent" row
        // depends on a list that was never set.
        ServerInfo::instance()->clear();
    }

    void tabs_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("types");
        QTest::addRow("absent") << QByteArray() << QStringList{"推荐", "最新"} << QList<int>{};
        QTest::addRow("empty") << QByteArray("[]") << QStringList{"推荐", "最新"} << QList<int>{};
        // The server's types follow the two fixed tabs, so type 12 sits at tab 2 and type 3 at tab
        // 3. The number 42 must come out as the text "42" and not drop the tab.
        QTest::addRow("two types, one title not a text")
            << QByteArray(R"([{"type":12,"title":"星影社"},{"type":3,"title":42}])")
            << QStringList{"推荐", "最新", "星影社", "42"} << QList<int>{12, 3};
    }

    void tabs()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, types);
        // The "absent" row leaves ServerInfo untouched, while "[]" stores an empty list; both must
        // give just the two fixed tabs. The list has to be set before the controller is built, as
        // the tabs are made from it then.
        if (!list.isEmpty())
            ServerInfo::instance()->setHomeShowTypeList(QJsonDocument::fromJson(list).array().toVariantList());
        ImagePageController controller;
        HomeTabListModel *tabs = controller.tabs();
        QCOMPARE(tabs->rowCount(), titles.size());
        for (int i = 0; i < titles.size(); ++i) {
            const QModelIndex tab = tabs->index(i);
            QCOMPARE(tab.data(HomeTabListModel::TitleRole).toString(), titles[i]);
            const QVariantMap arguments = tab.data(HomeTabListModel::ArgumentsRole).toMap();
            QCOMPARE(arguments.value("index").toInt(), i);
            // Only the two fixed tabs are kept alive. They also carry no "type" argument, while
            // tab i from 2 on carries types[i - 2]: tab 3 is checked against types[1], which is 3
            // in the last row.
            QCOMPARE(tab.data(HomeTabListModel::KeepAliveRole).toBool(), i < 2);
            if (i >= 2)
                QCOMPARE(arguments.value("type").toInt(), types[i - 2]);
            else
                QVERIFY(!arguments.contains("type"));
        }
        QCOMPARE(tabs->index(0).data(HomeTabListModel::FeedRole).toInt(), int(HomeTabListModel::CommendFeed));
        QCOMPARE(tabs->index(1).data(HomeTabListModel::FeedRole).toInt(), int(HomeTabListModel::NewestFeed));

        // Fixed for the page's life.
        ServerInfo::instance()->setHomeShowTypeList(QJsonDocument::fromJson(R"([{"type":1,"title":"x"}])").array().toVariantList());
        // The one-type list just stored would make three tabs in a new controller, but this one
        // must keep its count.
        QCOMPARE(tabs->rowCount(), titles.size());
    }

    void tabChangeMovesTheButtons_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("refreshShown");
        QTest::addColumn<bool>("goTopShown");
        QTest::addRow("type feed") << 2 << true << true;
        QTest::addRow("newest") << 1 << false << true;
        QTest::addRow("recommendations") << 0 << true << false;
    }

    void tabChangeMovesTheButtons()
    {
        QFETCH(int, tab);
        QFETCH(bool, refreshShown);
        QFETCH(bool, goTopShown);
        // One server type gives three tabs, so index 2 used by the rows exists.
        ServerInfo::instance()->setHomeShowTypeList(QJsonDocument::fromJson(R"([{"type":1,"title":"x"}])").array().toVariantList());
        ImagePageController controller;
        // AppGlobal is not cleared between rows, and the row before may have left it on another
        // tab, so this also checks that a new page starts from 0.
        QCOMPARE(AppGlobal::instance()->homeTabIndex(), 0);
        QVERIFY(controller.refreshButtonVisible());
        QVERIFY(!controller.goTopButtonVisible());
        if (tab == 0)
            controller.onTabChanged(2); // away first, so that 0 is a change

        QSignalSpy states(MainBloc::instance(), &MainBloc::stateChanged);
        controller.onTabChanged(tab);
        QCOMPARE(AppGlobal::instance()->homeTabIndex(), tab);
        // wait() counts only signals that arrive while it runs, so the state has to be delivered
        // by the event loop after onTabChanged() has returned. The buttons are read after it
        // because they follow that state.
        QVERIFY(states.wait(1000));
        QCOMPARE(states.last().first().value<MainState>().kind, int(MainBloc::HomeBtnShowState));
        QCOMPARE(controller.refreshButtonVisible(), refreshShown);
        QCOMPARE(controller.goTopButtonVisible(), goTopShown);

        // The buttons send their events.
        states.clear();
        controller.refresh();
        controller.goToTop();
        // One state per button, in the order the buttons were pressed; a merged or doubled event
        // would break the count.
        QTRY_COMPARE(states.count(), 2);
        QCOMPARE(states.at(0).first().value<MainState>().kind, int(MainBloc::RefreshState));
        QCOMPARE(states.at(1).first().value<MainState>().kind, int(MainBloc::GoToTopState));
    }

    // "回主页" pushes a second main frame over the first; going back must leave the first frame
    // on its own tab: its buttons and the go-to-top/refresh events act on that tab's feed.
    void stackedFramesKeepTheirOwnTab()
    {
        ServerInfo::instance()->setHomeShowTypeList(
            QJsonDocument::fromJson(R"([{"type":1,"title":"x"},{"type":2,"title":"y"}])").array().toVariantList());
        // Sends one event and returns once its state is out, so the checks after it see the
        // effect. The spy is made before add() to miss nothing. A failed QVERIFY here leaves only
        // the lambda: the failure is recorded, but the test goes on.
        auto send = [](int event) {
            QSignalSpy states(MainBloc::instance(), &MainBloc::stateChanged);
            MainBloc::instance()->add(event);
            QVERIFY(states.wait(1000));
        };
        ImagePageController lower;
        ImageRandomPageController lowerFeed;
        // Type 2 is second in the server's list, so its tab is 2 + 1 = 3. The index must match the
        // tab, since the feed compares it with the tab in front.
        lowerFeed.setArguments({{"type", 2}, {"index", 3}});
        // Ties the feed to its own frame. The feeds in feedsObeyOnlyWhileInFront() get no page and
        // go by AppGlobal's index alone.
        lowerFeed.setHomePage(&lower);
        QSignalSpy lowerTop(&lowerFeed, &HomeFeedController::goToTopRequested);
        lower.onTabChanged(3);
        send(MainBloc::HomeBtnShowEvent);
        send(MainBloc::GoToTopEvent);
        QCOMPARE(lowerTop.count(), 1);

        {
            // The inner block sets the upper frame's lifetime: its end destroys the feed and then
            // the frame, as going back would, before the lower one is made active again.
            ImagePageController upper; // the new frame starts on its first tab
            lower.setActive(false);   // and hides the one beneath
            ImageMostNewPageController upperNewest;
            upperNewest.setArguments({{"index", 1}});
            upperNewest.setHomePage(&upper);
            QSignalSpy upperTop(&upperNewest, &HomeFeedController::goToTopRequested);
            QCOMPARE(AppGlobal::instance()->homeTabIndex(), 0);
            QVERIFY(!upper.goTopButtonVisible());
            // This moves the shared index to 1, while the lower frame must still remember 3 by
            // itself.
            upper.onTabChanged(1);
            send(MainBloc::GoToTopEvent);
            QCOMPARE(upperTop.count(), 1);
            QCOMPARE(lowerTop.count(), 1); // the hidden frame stays still
            QCOMPARE(lower.currentIndex(), 3);
        }

        // The upper frame left the shared index at 1. Activation has to write the lower frame's
        // own tab back, or its feed would no longer answer events.
        lower.setActive(true); // back on top
        QCOMPARE(AppGlobal::instance()->homeTabIndex(), 3);
        send(MainBloc::HomeBtnShowEvent);
        QVERIFY(lower.refreshButtonVisible());
        QVERIFY(lower.goTopButtonVisible());
        send(MainBloc::GoToTopEvent);
        // One from before the second frame was pushed and one from now; the upper frame's event
        // added none.
        QCOMPARE(lowerTop.count(), 2);
    }

    void noticeShowsOnlyWithTextAndForTenSeconds()
    {
        ImagePageController controller;
        // The flag is on from the start even without a text; showNotice() needs both the flag and
        // a text. So a text that arrives after the page was built still appears, as long as the
        // flag is on.
        QVERIFY(controller.noticeFlag());
        QVERIFY(!controller.showNotice()); // no running text: nothing drawn
        ServerInfo::instance()->setMarqueeText(QStringLiteral("系统维护通知"));
        QVERIFY(controller.showNotice());
        QCOMPARE(controller.noticeText(), QStringLiteral("系统维护通知"));
        // Together with the timeout below this sets the window: the notice must still be there
        // after 9 seconds and be gone by about 11.5.
        QTest::qWait(9000);
        QVERIFY(controller.showNotice());
        QTRY_VERIFY_WITH_TIMEOUT(!controller.showNotice(), 2500);
        QVERIFY(!controller.noticeFlag());
    }

    // Refresh reloads only the feed in front; "最新" ignores it; go-to-top reaches the newest and
    // type feeds only.
    void feedsObeyOnlyWhileInFront()
    {
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        FotariumServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        HttpRequest::instance()->setBaseUrl(QUrl(server.baseUrl()));
        const int type = 1;

        ImageHomeRandomCommendPageController commend;
        // No ImagePageController takes part in this test. The indexes given here are matched
        // against AppGlobal's tab index, which the test sets by hand.
        commend.setArguments({{"index", 0}});
        ImageMostNewPageController newest;
        newest.setArguments({{"index", 1}});
        ImageRandomPageController random;
        random.setArguments({{"type", type}, {"index", 2}});
        QList<int> commendLoads, newestLoads, randomLoads;
        recordLoads(commend.model(), &commendLoads);
        recordLoads(newest.model(), &newestLoads);
        recordLoads(random.model(), &randomLoads);
        QSignalSpy banner(&commend, &ImageHomeRandomCommendPageController::bannerRedrawRequested);
        QSignalSpy newestTop(&newest, &HomeFeedController::goToTopRequested);
        QSignalSpy randomTop(&random, &HomeFeedController::goToTopRequested);

        // These first loads count in the logs too. A log of 2 later on therefore means one first
        // load and one refresh.
        commend.loadDataAsync();
        newest.model()->loadFirstPage();
        random.loadDataAsync();
        QVERIFY(waitReady(commend.model()));
        QVERIFY(waitReady(newest.model()));
        QVERIFY(waitReady(random.model()));
        QCOMPARE(commend.model()->count(), 54);
        QCOMPARE(newest.model()->count(), 54);
        QVERIFY(random.model()->count() > 0);
        for (const AlbumEntry &entry : random.model()->entries())
            QCOMPARE(entry.type, type);
        // The list has one row more than it has albums, so rowCount() and count() must not be
        // mixed up.
        QCOMPARE(random.model()->rowCount(), random.model()->count() + 1);
        QCOMPARE(random.model()->footerText(), QStringLiteral("到底了"));

        auto send = [](int event) {
            QSignalSpy states(MainBloc::instance(), &MainBloc::stateChanged);
            MainBloc::instance()->add(event);
            QVERIFY(states.wait(1000));
        };

        AppGlobal::instance()->setHomeTabIndex(2);
        send(MainBloc::ReFreshEvent);
        // Checked before waiting: the refresh must already have put the list into Loading,
        // otherwise waitReady() would pass on the old Ready status.
        QCOMPARE(randomLoads.size(), 2);
        QVERIFY(waitReady(random.model()));
        send(MainBloc::GoToTopEvent);
        QCOMPARE(randomTop.count(), 1);

        // The newest feed is in front now. It must move to the top once, but its load count stays
        // at 1, as checked at the end.
        AppGlobal::instance()->setHomeTabIndex(1);
        send(MainBloc::ReFreshEvent);
        send(MainBloc::GoToTopEvent);
        QCOMPARE(newestTop.count(), 1);

        // A refresh of the recommendations reloads the list and also asks for the banner to be
        // redrawn. The go-to-top sent afterwards must reach no feed, so both top counts below stay
        // at 1.
        AppGlobal::instance()->setHomeTabIndex(0);
        send(MainBloc::ReFreshEvent);
        QCOMPARE(banner.count(), 1);
        QVERIFY(waitReady(commend.model()));
        send(MainBloc::GoToTopEvent);

        QCOMPARE(commendLoads.size(), 2);
        QCOMPARE(newestLoads.size(), 1);
        QCOMPARE(randomLoads.size(), 2);
        QCOMPARE(newestTop.count(), 1);
        QCOMPARE(randomTop.count(), 1);
        // The retry gives the server's log time to catch up. The space after each path ends it, so
        // a longer path with the same beginning is not counted. The numbers must agree with the
        // loads above: 2, 2 and 1.
        QTRY_COMPARE(server.log().count("POST /RandomImage "), 2);
        QCOMPARE(server.log().count("POST /CoverRandom "), 2);
        QCOMPARE(server.log().count("POST /MostNewImage "), 1);
    }

    // A good answer has two layers: "data" decrypts to a JSON string, and that string's text is a
    // JSON array. Answers that decrypt but fail in a later layer leave the list Ready with its old
    // albums; answers without decryptable data end in Error.
    void recommendationDecodings_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("keepsPrevious");
        // Valid albums, but one layer short: the decrypted text is the array itself and not a
        // string holding it.
        QTest::addRow("decrypts to an array, not a string")
            << answerWithData(encrypt(R"([{"type":1,"imageId":2,"title":"t","coverUrl":"/c"}])"))
            << int(AlbumListModel::Ready) << true;
        QTest::addRow("decrypts to no JSON") << answerWithData(encrypt("[[[")) << int(AlbumListModel::Ready) << true;
        // The first decoding succeeds and gives [{"type":1, which breaks off, so only the second
        // one fails.
        QTest::addRow("inner string not JSON") << answerWithData(encrypt("\"[{\\\"type\\\":1,\""))
                                               << int(AlbumListModel::Ready) << true;
        QTest::addRow("undecryptable") << answerWithData(QStringLiteral("AAAA")) << int(AlbumListModel::Error) << false;
        QTest::addRow("data missing") << QByteArray(R"({"code":200})") << int(AlbumListModel::Error) << false;
    }

    void recommendationDecodings()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, keepsPrevious);
        LoopbackHttpServer server;
        const QJsonArray albums{QJsonObject{{"type", 1}, {"imageId", 5}, {"title", "甲"}, {"coverUrl", "/1/5/cover.jpg"}},
                                QJsonObject{{"type", 2}, {"imageId", 6}, {"title", "乙"}, {"coverUrl", "/2/6/cover.jpg"}}};
        // Good answers hold the array's JSON text as a JSON string, encrypted.
        const QByteArray inner = QJsonDocument(albums).toJson(QJsonDocument::Compact);
        // Turns the array's text into a quoted and escaped JSON string. A QJsonDocument holds only
        // an array or object at the top, so the text is wrapped in a one-element array and the
        // outer brackets are cut off: the text [1] becomes ["[1]"] and then "[1]".
        const QByteArray outer = QJsonDocument(QJsonArray{QString::fromUtf8(inner)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        server.on("/CoverRandom", LoopbackHttpServer::Response::json(200, answerWithData(encrypt(outer))));
        HttpRequest::instance()->setBaseUrl(server.baseUrl());

        ImageHomeRandomCommendPageController commend;
        commend.loadDataAsync();
        QVERIFY(waitReady(commend.model()));
        QCOMPARE(commend.model()->count(), 2);
        QCOMPARE(commend.model()->entries().at(1).titleText(), QStringLiteral("乙"));

        // Replaces the good answer on the same path, so the second load meets the row's answer
        // with two albums already in the list.
        server.on("/CoverRandom", LoopbackHttpServer::Response::json(200, answer));
        commend.loadDataAsync();
        // Waits for either ending, as some rows end in Error. This relies on loadDataAsync()
        // having set Loading before it returns; otherwise the Ready of the first load would end
        // the wait at once.
        QVERIFY(QTest::qWaitFor([&] { return commend.model()->status() != AlbumListModel::Loading; }, 5000));
        QCOMPARE(int(commend.model()->status()), status);
        if (keepsPrevious)
            QCOMPARE(commend.model()->count(), 2);
        else
            QVERIFY(commend.model()->errorText().startsWith(QStringLiteral("Error: ")));
    }

    // The very first answer cannot be read: the failure is only logged and the feed stays
    // an empty list (no error page, so the banner above it stays); the next refresh that gets
    // a good answer shows the albums.
    void unreadableFirstRecommendationLeavesAnEmptyFeed_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addRow("decrypts to an array, not a string")
            << answerWithData(encrypt(R"([{"type":1,"imageId":2,"title":"t","coverUrl":"/c"}])"));
        QTest::addRow("decrypts to no JSON") << answerWithData(encrypt("[[["));
        QTest::addRow("decrypts to plain text") << answerWithData(encrypt("not json at all"));
        QTest::addRow("inner string not JSON") << answerWithData(encrypt("\"[{\\\"type\\\":1,\""));
        // Both decodings succeed here, but the elements are numbers and not objects, so no album
        // comes out.
        QTest::addRow("inner array holds no albums") << answerWithData(encrypt("\"[1,2]\""));
    }

    void unreadableFirstRecommendationLeavesAnEmptyFeed()
    {
        QFETCH(QByteArray, answer);
        LoopbackHttpServer server;
        server.on("/CoverRandom", LoopbackHttpServer::Response::json(200, answer));
        HttpRequest::instance()->setBaseUrl(server.baseUrl());
        ImageHomeRandomCommendPageController commend;
        commend.loadDataAsync();
        QVERIFY(QTest::qWaitFor([&] { return commend.model()->status() != AlbumListModel::Loading; }, 5000));
        // Ready with no albums and no error text: all three are needed to tell an empty feed from
        // a failed one.
        QCOMPARE(commend.model()->status(), AlbumListModel::Ready);
        QCOMPARE(commend.model()->count(), 0);
        QVERIFY(commend.model()->errorText().isEmpty());

        const QJsonArray albums{QJsonObject{{"type", 1}, {"imageId", 5}, {"title", "甲"}, {"coverUrl", "/1/5/cover.jpg"}}};
        const QByteArray inner = QJsonDocument(albums).toJson(QJsonDocument::Compact);
        const QByteArray good = QJsonDocument(QJsonArray{QString::fromUtf8(inner)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        // The same controller loads again, which shows that the unreadable answer left nothing
        // behind that blocks a later load.
        server.on("/CoverRandom", LoopbackHttpServer::Response::json(200, answerWithData(encrypt(good))));
        commend.loadDataAsync();
        QVERIFY(waitReady(commend.model()));
        QCOMPARE(commend.model()->count(), 1);
    }
};

// Runs on a QCoreApplication: the timers, network and queued events need an event loop, but no
// display.
QTEST_GUILESS_MAIN(TestImagePageController)
#include "tst_image_page_controller.moc"
