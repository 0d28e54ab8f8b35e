// Search: the input rules, the checks before a search and the history, the popular words,
// and the results with the model favourite against fotarium-server.
#include "album_list_model.h"
#include "app_global.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "route_manager.h"
#include "search_page_controller.h"
#include "search_result_page_controller.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "toast.h"
#include "user.h"
#include "user_favourites.h"
#include "user_manager.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Checks the search page and its result page through their controllers, without a user interface.
// The controllers share process-wide singletons (user, toast, route stack, sort order, preference
// store), so init() puts these back to a known state before a test function or data row runs. The
// early tests work on local state only, while resultsAndModelFavourite() starts a fotarium-server,
// points HttpRequest at it and waits in the event loop for each reply. Its last part calls
// signIn() first and then follows one model favourite to the server and back.
class TestSearch : public QObject
{
    Q_OBJECT

private:
    // Declared before m_store and therefore destroyed after it, so the folder still exists while
    // the last store closes its file.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsPreferenceStore> m_store;
    int m_storeCount = 0;
    User *user() { return UserManager::instance()->user(); }

    // Registers an account on `server` and signs it in as the automatic login would.
    bool signIn(const QString &account)
    {
        // Lives as long as the locals that the callbacks below capture by reference.
        QObject ctx;
        std::optional<HttpResult> reg;
        HttpRequest::instance()->post("/UserRegister",
                                      {{"email", account + "@example.com"}, {"account", account},
                                       {"password", "pw123456"}, {"nickName", "搜索"}, {"sex", 0}},
                                      &ctx, [&](const HttpResult &r) { reg = r; });
        // An empty optional means no reply yet. After 10 s without one, the first test is true and
        // `reg` is not dereferenced.
        if (!QTest::qWaitFor([&] { return reg.has_value(); }, 10000) || !reg->answer.value("RegisterResult").toBool())
            return false;
        // checkAccountValid() and getUserInfo() take no credentials as arguments, so the
        // remembered login and the user's fields have to be filled in before they are called.
        UserManager::rememberLogin(account, account + "@example.com", true);
        user()->setAccount(account);
        user()->setEmail(account + "@example.com");
        user()->setPassword("pw123456");
        std::optional<bool> valid, info;
        // A failed request and a refused account both end as false; only the wait can tell them
        // from a missing reply.
        UserManager::instance()->checkAccountValid(&ctx, [&](bool ok, bool v, const QString &) { valid = ok && v; });
        if (!QTest::qWaitFor([&] { return valid.has_value(); }, 10000) || !*valid)
            return false;
        UserManager::instance()->getUserInfo(&ctx, [&](bool ok) { info = ok; });
        return QTest::qWaitFor([&] { return info.has_value(); }, 10000) && *info;
    }

private slots:
    void init()
    {
        // Each run gets its own file (p1.ini, p2.ini and so on), so no history or login carries
        // over. The assignment destroys the previous store while SharedPreferencesUtil was last
        // given its bare pointer, so setStore() must follow before anything touches the
        // preferences.
        m_store = std::make_unique<SettingsPreferenceStore>(m_dir.filePath(QStringLiteral("p%1.ini").arg(++m_storeCount)));
        SharedPreferencesUtil::setStore(m_store.get());
        UserManager::instance()->resetUser();
        user()->setCollectModelList({});
        Toast::instance()->hide();
        // Empties the route stack, since pop() returns false once nothing is left.
        // checksBeforeASearch() relies on this when it expects an empty route after a refusal.
        while (RouteManager::instance()->pop()) {}
        // resultsAndModelFavourite() switches this off for a while; setting it here keeps a
        // failure in between from reaching a later test.
        AppGlobal::instance()->setSearchDesc(true);
    }

    void inputRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addRow("space dropped") << "林 若溪" << "林若溪";
        QTest::addRow("tabs and newlines") << "a\tb\nc" << "abc";
        QTest::addRow("case, digits, symbols stay") << "AbC-12_%!" << "AbC-12_%!";
        // The cut comes before the whitespace is dropped: the first 20 characters are a to j, the
        // space and k to s, which leaves 19 letters. Filtering first would have kept the t as
        // well.
        QTest::addRow("25 characters cut to 20 first") << "abcdefghij klmnopqrstuvwxy" << "abcdefghijklmnopqrs";
        QTest::addRow("exactly 20") << "一二三四五六七八九十一二三四五六七八九十" << "一二三四五六七八九十一二三四五六七八九十";
        const QString nineteen = QStringLiteral("一二三四五六七八九十一二三四五六七八九");
        const QString blossom = QString::fromUtf8("\xF0\x9F\x8C\xB8"); // one character, two UTF-16 units
        // The limit does not count UTF-16 units: the kept text has 20 characters but 21 units, and
        // a cut at 20 units would split the surrogate pair.
        QTest::addRow("emoji as the 20th character stays whole") << nineteen + blossom + "x" << nineteen + blossom;
        QTest::addRow("emoji as the 21st character is cut whole") << nineteen + "十" + blossom << nineteen + "十";
        QTest::addRow("twenty emoji of twenty-one") << blossom.repeated(21) << blossom.repeated(20);
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3"); // two code points, one flag
        // The limit counts code points, and the flag takes two, the 20th and the 21st. A cut
        // between them would leave half a flag, so the whole flag goes and 19 characters remain.
        QTest::addRow("flag across the cut is left out") << nineteen + flag << nineteen;
        const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"); // thumbs up, skin tone
        QTest::addRow("emoji with skin tone across the cut") << nineteen + thumb << nineteen;
        QTest::addRow("flag within the limit stays") << QStringLiteral("旗") + flag << QStringLiteral("旗") + flag;
    }

    void inputRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        const QString filtered = SearchPageController::filterInput(typed);
        QCOMPARE(filtered, kept);
        // Whole characters only: no surrogate without its partner.
        for (qsizetype i = 0; i < filtered.size(); ++i) {
            if (filtered.at(i).isHighSurrogate()) {
                QVERIFY(i + 1 < filtered.size() && filtered.at(i + 1).isLowSurrogate());
                // Steps over the low surrogate just checked, which the else branch would otherwise
                // reject as a stray one.
                ++i;
            } else {
                QVERIFY(!filtered.at(i).isLowSurrogate());
            }
        }
    }

    void checksBeforeASearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("toast");
        QTest::addRow("empty") << "" << false << "查询内容不能为空";
        QTest::addRow("one character") << "林" << false << "查询字符数不能小于2个";
        QTest::addRow("two characters") << "旗袍" << true << "";
        // The minimum of two is counted in UTF-16 units, unlike the upper limit in filterInput():
        // this single character has size 2 and passes, while 林 has size 1 and is refused.
        QTest::addRow("one emoji is two code units") << QString::fromUtf8("\xF0\x9F\x8C\xB8") << true << "";
    }

    void checksBeforeASearch()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, toast);
        SearchPageController page;
        QCOMPARE(page.switchSearchResultPage(text), accepted);
        // A hidden toast keeps its last text: only a showing one counts.
        QCOMPARE(Toast::instance()->showing() ? Toast::instance()->text() : QString(), toast);
        // A refused text must leave no trace: neither a history entry nor a route.
        QCOMPARE(user()->historySearchList(), accepted ? QStringList{text} : QStringList{});
        QCOMPARE(RouteManager::instance()->currentRoute(), accepted ? QStringLiteral("/SearchResultPage") : QString());
    }

    void repeatedSearchKeepsItsPlace()
    {
        SearchPageController page;
        QVERIFY(page.switchSearchResultPage("旗袍"));
        QVERIFY(page.switchSearchResultPage("海边"));
        QVERIFY(page.switchSearchResultPage("旗袍"));
        // The newest word comes first, but a word already in the list is neither added again nor
        // moved. Moving it to the front would give 旗袍, 海边 here.
        QCOMPARE(page.history(), QStringList({"海边", "旗袍"}));
        QCOMPARE(user()->historySearchList(), QStringList({"海边", "旗袍"}));
        page.clearSearchHistory();
        QVERIFY(page.history().isEmpty());
        QVERIFY(user()->historySearchList().isEmpty());
        QVERIFY(page.switchSearchResultPage("温泉"));
        QCOMPARE(page.history(), QStringList({"温泉"}));
    }

    void chipBypassesTheChecks()
    {
        SearchPageController page;
        // One character would be refused by switchSearchResultPage(). openWord() goes straight to
        // the result page and also leaves the history alone.
        page.openWord("林");
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/SearchResultPage"));
        QVERIFY(user()->historySearchList().isEmpty());
        QVERIFY(!Toast::instance()->showing());
    }

    void popularWords()
    {
        const QStringList words = SearchPageController::popularWords();
        QCOMPARE(words.size(), 22);
        // The set drops duplicates, so an equal size proves that the words are all different.
        QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), 22);
    }

    // The twelve model names of the popular list name models of the catalogue, and the ten
    // styles find albums.
    void resultsAndModelFavourite()
    {
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        FotariumServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        HttpRequest::instance()->setBaseUrl(server.baseUrl());

        const QStringList words = SearchPageController::popularWords();
        for (int i = 0; i < words.size(); ++i) {
            SearchResultPageController result;
            result.setText(words.at(i));
            result.load();
            // load() finishes later, through the event loop. Waiting here also keeps `result`
            // alive until its reply is in, as it is destroyed at the end of each round.
            QTRY_VERIFY(result.results()->status() == AlbumListModel::Ready);
            QVERIFY2(result.results()->count() > 0, qPrintable(words.at(i)));
            // Depends on the order of popularWords(): indexes 0 to 11 are model names and offer
            // the favourite, 12 to 21 are styles and do not.
            QCOMPARE(result.modelEnabled(), i < 12);
        }

        // "desc" follows the box: oldest first when cleared.
        AppGlobal::instance()->setSearchDesc(false);
        SearchResultPageController oldest;
        oldest.setText(words.first());
        oldest.load();
        // The order is switched back only after this load is done, so the two requests cannot mix
        // up their setting.
        QTRY_COMPARE(oldest.results()->status(), AlbumListModel::Ready);
        AppGlobal::instance()->setSearchDesc(true);
        SearchResultPageController newest;
        newest.setText(words.first());
        newest.load();
        QTRY_COMPARE(newest.results()->status(), AlbumListModel::Ready);
        // A smaller imageId stands for an older album. The strict comparison needs a first word
        // that finds at least two albums.
        QVERIFY(oldest.results()->entries().first().imageId < newest.results()->entries().first().imageId);

        // Nothing found: an empty area without a message or a star, and the next draw asks again.
        SearchResultPageController nothing;
        nothing.setText("zzqq没有");
        nothing.load();
        QTRY_COMPARE(nothing.results()->status(), AlbumListModel::Ready);
        QCOMPARE(nothing.results()->count(), 0);
        QVERIFY(!nothing.modelEnabled());
        nothing.load();
        // Counts the searches so far: 22 popular words, one each for `oldest` and `newest`, and
        // two for `nothing`. An added or removed load above changes this number.
        QTRY_COMPARE(int(server.log().count("/SearchText")), 26);

        // The model's star, signed in.
        QVERIFY(signIn("searcher"));
        SearchResultPageController named;
        named.setText(words.first());
        named.load();
        QTRY_VERIFY(named.modelEnabled());
        QCOMPARE(named.modelName(), words.first());
        QVERIFY(!named.collected());
        named.toggleCollect();
        // The star changes only after the server's reply, so it is polled rather than read right
        // after the toggle.
        QTRY_VERIFY(named.collected());
        QVERIFY(UserFavourites::instance()->isCollectModel(words.first()));
        // Empties the local list, so that the check after the reload can pass only with data
        // fetched from the server.
        user()->setCollectModelList({});
        std::optional<bool> loaded;
        UserFavourites::instance()->getCollectNameData(nullptr, [&](bool ok) { loaded = ok; });
        // The callback writes to the local `loaded` and has no context object, so the reply must
        // be awaited before going on.
        QTRY_VERIFY(loaded.has_value());
        QVERIFY(UserFavourites::instance()->isCollectModel(words.first())); // the server has it
        named.toggleCollect();
        QTRY_VERIFY(!named.collected());
        QVERIFY(!UserFavourites::instance()->isCollectModel(words.first()));
    }
};

// Runs under a QCoreApplication, which supplies the event loop for the waits but needs no display.
// The moc include below is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
