// The search screens as a person uses them, against fotarium-server: the text typed key by
// key in the field reaches the server's "/SearchText" request, the checks before a search
// show their messages, the history fills, and the controls have names a screen reader reads.
#include "qml_warning_guard.h"
#include "accessible_reading.h"
#include "app_global.h"
#include "album_list_model.h"
#include "app_harness.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "load_data_page_controller.h"
#include "loopback_http_server.h"
#include "model_data.h"
#include "route_manager.h"
#include "search_page_controller.h"
#include "search_result_page_controller.h"
#include "server_cipher.h"
#include "server_info.h"
#include "toast.h"
#include "user.h"
#include "user_manager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

// Drives one running application and one fotarium-server, both started in initTestCase() and
// shared by the cases, so state left by one case would reach the next. init() undoes that: it
// restores the base URL, empties the history and returns the route stack to the main frame. A
// typical case then opens the search screen through openSearchPage(), types, clicks, and compares
// what the page's controller holds with what the user object stored and what the server logged.
// One case swaps the server for a loopback stand to read the request body itself.
class TestSearchPage : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;

    // The history as the user object keeps it. Cases compare it with the controller's history() to
    // see that the stored list and the one on the page agree.
    QStringList storedHistory() const { return UserManager::instance()->user()->historySearchList(); }

    // Null when nothing is found or the object is no QQuickItem. Visibility is not checked here,
    // so callers ask isVisible() or AppHarness::isShown() themselves.
    QQuickItem *item(const QString &objectName, QObject *root = nullptr) const
    {
        return qobject_cast<QQuickItem *>(m_app.find(objectName, root));
    }

    // A left click in the middle of the item, as the mouse gives it.
    void click(QQuickItem *target) const
    {
        // A failed QVERIFY returns from this helper only: the case is marked as failed, but its
        // caller goes on with the next line.
        QVERIFY(target);
        QVERIFY2(target->isVisible(), qPrintable(target->objectName()));
        // mouseClick() takes window coordinates, so the centre is mapped from the item's own: a
        // 100x40 item placed at scene 200,50 is clicked at 250,70.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // The search screen opened with the main frame's "搜索" button, its field holding the focus.
    QQuickItem *openSearchPage() const
    {
        // QVERIFY ends in a bare return, which a function returning a pointer cannot use. Each
        // failed step therefore logs a warning and returns null, and the callers verify the page.
        QQuickItem *button = item(QStringLiteral("action_search"), m_app.currentScreen());
        if (!button) {
            qWarning("no search button");
            return nullptr;
        }
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QQuickItem *page = m_app.waitForScreen(QStringLiteral("/SearchPage"));
        if (!page) {
            qWarning("no search page");
            return nullptr;
        }
        QQuickItem *field = item(QStringLiteral("searchInput"), page);
        // typeText() is given no target item, so the field must hold the focus before a case
        // types. The focus may come a little after the page, hence the wait of up to two seconds.
        if (!field || !QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000)) {
            qWarning("no focus");
            return nullptr;
        }
        return page;
    }

    // Pops a single route, so routeName must be the one directly below the current screen;
    // otherwise the wait fails.
    void backTo(const QString &routeName)
    {
        RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(routeName));
    }

private slots:
    void initTestCase()
    {
        // Installed before the application starts, so that warnings from loading the first screen
        // are covered too.
        QmlWarningGuard::install();
        AccessibleReading::activate();
        // A skip in initTestCase() skips the whole class, so machines without the server binary
        // report a skip and not a failure.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        m_app.resize(1800, 960);
        m_app.window()->requestActivate();
        QTRY_VERIFY(m_app.window()->isActive());

        // Start-up as a person sees it: the loading screen loads the directories, its notice is
        // closed and an image server chosen; searches start from the main frame.
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        QVERIFY(loading);
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        // The server list appears once loading is far enough along; the model directory checked
        // next and the image servers read below are only looked at after that.
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList(), 15000);
        // Later cases call first() on this list without checking it, which is not allowed on an
        // empty list.
        QVERIFY(!ModelData::instance()->models(QStringLiteral("IShow")).isEmpty());
        loader->setNoticeOpen(false);
        const QVariantList servers = ServerInfo::instance()->imageServers();
        // Stops at the first enabled entry: with disabled, disabled, enabled the index ends at 2.
        int enabled = 0;
        while (enabled < servers.size() && !servers[enabled].toMap().value("enable").toBool())
            ++enabled;
        QVERIFY(loader->chooseImageServer(enabled));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    // Qt Test runs this before each test function and again before each data row, so rows do not
    // see one another's history, toast or open pages.
    void init()
    {
        // requestCarriesTheTypedTextAndOrder() points the client at a loopback server that is gone
        // when the case ends.
        HttpRequest::instance()->setBaseUrl(QUrl(m_server.baseUrl()));
        UserManager::instance()->clearHistorySearch();
        // The "box cleared" row turns this off, while each row expects to find the box checked.
        AppGlobal::instance()->setSearchDesc(true);
        // shortTextsAreRefused() waits for a toast to show; one left over from an earlier case
        // would end that wait too soon.
        Toast::instance()->hide();
        // A case that failed half way can leave several pages open. The last route is kept, and it
        // must be the main frame for the wait below to succeed.
        while (RouteManager::instance()->routeNames().size() > 1)
            RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    // A model's name typed with a space in it: the space is dropped as typed, "搜索" sends the
    // rest, and the server, which names a model only for its exact name, answers with that
    // model, so the typed text is what it received.
    void typedTextReachesTheServer()
    {
        const QString name = ModelData::instance()->models(QStringLiteral("IShow")).first().toMap().value("name").toString();
        // Shorter texts are refused before a search, and the typing below needs a character on
        // both sides of the space.
        QVERIFY(name.size() >= 2);
        QQuickItem *page = openSearchPage();
        QVERIFY(page);
        auto *controller = m_app.findController<SearchPageController>(page);
        QVERIFY(controller);
        // The server's log spans the whole run, so the case compares against a starting count: 4
        // requests before must become exactly 5.
        const int searchesBefore = int(m_server.log().count("/SearchText"));

        // For a name ABC the keys are "A BC", and both the field and the controller must then hold
        // "ABC".
        m_app.typeText(name.left(1) + QStringLiteral(" ") + name.mid(1));
        QCOMPARE(item(QStringLiteral("searchInput"), page)->property("text").toString(), name);
        QCOMPARE(controller->currentText(), name);
        click(item(QStringLiteral("searchButton"), page));

        QQuickItem *results = m_app.waitForScreen(QStringLiteral("/SearchResultPage"));
        QVERIFY(results);
        auto *found = m_app.findController<SearchResultPageController>(results);
        QVERIFY(found);
        QCOMPARE(found->text(), name);
        // Becomes true only when the answer is in, so the model's name and the results are read
        // after this wait.
        QTRY_VERIFY(found->modelEnabled());
        QCOMPARE(found->modelName(), name);
        QVERIFY(found->results()->count() > 0);
        QTRY_COMPARE(int(m_server.log().count("/SearchText")), searchesBefore + 1);
        QTRY_VERIFY(item(QStringLiteral("collectButton"), results)->isVisible());
        QCOMPARE(AccessibleReading::name(item(QStringLiteral("collectButton"), results)), QStringLiteral("添加收藏"));
        QCOMPARE(AccessibleReading::name(item(QStringLiteral("backButton"), results)), QStringLiteral("返回"));

        // The search went into the history, shown first when the person comes back.
        QCOMPARE(storedHistory(), QStringList{name});
        backTo(QStringLiteral("/SearchPage"));
        // The search page stayed on the route stack below the results, so the controller found at
        // the start is still the one in use.
        QCOMPARE(controller->history(), QStringList{name});
        QQuickItem *history = item(QStringLiteral("historyArea"), page);
        // Popular words are chips named "chip_" plus their text as well, so the lookup is limited
        // to the history area.
        QTRY_VERIFY(item(QStringLiteral("chip_") + name, history));
        QVERIFY(item(QStringLiteral("chip_") + name, history)->isVisible());
    }

    // A search that finds nothing says so where the albums would be; one that finds some does not.
    void emptyResultSaysSo()
    {
        const QString name = ModelData::instance()->models(QStringLiteral("IShow")).first().toMap().value("name").toString();
        for (const QString &text : {QStringLiteral("无此图集zzqx"), name}) {
            // Pushes the route directly, without the search page and its length checks, and so
            // returns to "/" afterwards.
            RouteManager::instance()->push(QStringLiteral("/SearchResultPage"), QVariantMap{{"text", text}});
            QQuickItem *results = m_app.waitForScreen(QStringLiteral("/SearchResultPage"));
            QVERIFY(results);
            auto *found = m_app.findController<SearchResultPageController>(results);
            // Before the answer arrives a count of 0 means nothing, so the list must be ready
            // before it is read as an empty result.
            QTRY_COMPARE(found->results()->status(), AlbumListModel::Ready);
            QQuickItem *none = item(QStringLiteral("searchNoResults"), results);
            QVERIFY(none);
            const bool empty = found->results()->count() == 0;
            // Makes sure the two texts really cover both outcomes; if both found albums, the
            // message would never be tested.
            QCOMPARE(empty, text != name);
            QTRY_COMPARE(AppHarness::isShown(none), empty);
            if (empty)
                QCOMPARE(none->property("text").toString(), QStringLiteral("没有找到与“%1”相关的图集").arg(text));
            backTo(QStringLiteral("/"));
        }
    }

    // The exact request body, read by a loopback server standing in for the application
    // server: the typed text (spaces dropped) and the order of the "最新" box.
    void requestCarriesTheTypedTextAndOrder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clearNewest");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("desc");
        QTest::addRow("newest first") << QStringLiteral("王小美") << false << QStringLiteral("王小美") << true;
        QTest::addRow("box cleared, spaces dropped") << QStringLiteral("Ab 1 2") << true << QStringLiteral("Ab12") << false;
        // Ten Chinese characters and fifteen letters are typed; the ten and the first ten letters,
        // a to j, are kept.
        QTest::addRow("25 characters kept to 20")
            << QStringLiteral("一二三四五六七八九十abcdefghijklmno") << false << QStringLiteral("一二三四五六七八九十abcdefghij") << true;
        const QString nineteen = QStringLiteral("一二三四五六七八九十一二三四五六七八九");
        // These four UTF-8 bytes are one character but two QChars. After the nineteen before it,
        // the text sent has size() 21, so a limit counted in QChars would cut the pair in half;
        // "xy" falls beyond the limit.
        const QString blossom = QString::fromUtf8("\xF0\x9F\x8C\xB8");
        QTest::addRow("emoji as the 20th character sent whole") << nineteen + blossom + "xy" << false << nineteen + blossom << true;
    }

    void requestCarriesTheTypedTextAndOrder()
    {
        QFETCH(QString, typed);
        QFETCH(bool, clearNewest);
        QFETCH(QString, sent);
        QFETCH(bool, desc);
        LoopbackHttpServer stand;
        QVERIFY(stand.isListening());
        // An empty album list, encrypted as the server does it, so that the results page gets an
        // answer in the form it expects.
        const QByteArray answer = QJsonDocument(QJsonObject{{"data", encryptAsServer(R"({"list":[]})")}}).toJson(QJsonDocument::Compact);
        stand.on(QStringLiteral("/SearchText"), LoopbackHttpServer::Response::json(200, answer));

        QQuickItem *page = openSearchPage();
        QVERIFY(page);
        // Changed before anything is typed or sent, so the search goes to the stand and not to
        // fotarium-server.
        HttpRequest::instance()->setBaseUrl(stand.baseUrl());
        QQuickItem *box = item(QStringLiteral("descBox"), page);
        QCOMPARE(box->property("checked").toBool(), true);
        if (clearNewest) {
            click(box);
            QVERIFY(!AppGlobal::instance()->searchDesc());
            click(item(QStringLiteral("searchInput"), page)); // back to the field
        }
        QTRY_VERIFY(item(QStringLiteral("searchInput"), page)->hasActiveFocus());
        m_app.typeText(typed);
        click(item(QStringLiteral("searchButton"), page));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/SearchResultPage")));
        QTRY_VERIFY(stand.requestCount(QStringLiteral("/SearchText")) >= 1);

        const QJsonObject body = QJsonDocument::fromJson(stand.lastRequest(QStringLiteral("/SearchText")).body).object();
        QCOMPARE(body.value("text").toString(), sent);
        // toBool() also gives false for a missing or mistyped value, so without this check the
        // "box cleared" row would pass with no "desc" in the body at all.
        QVERIFY(body.value("desc").isBool());
        QCOMPARE(body.value("desc").toBool(), desc);
        // The history keeps the text as sent, not as typed: "Ab12" and not "Ab 1 2".
        QCOMPARE(storedHistory(), QStringList{sent});
    }

    // Too short a text is refused with its message: no result screen, no request, no history.
    void shortTextsAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addRow("nothing typed") << QString() << QStringLiteral("查询内容不能为空");
        QTest::addRow("only spaces") << QStringLiteral("   ") << QStringLiteral("查询内容不能为空");
        QTest::addRow("one character") << QStringLiteral("林") << QStringLiteral("查询字符数不能小于2个");
        // The space does not count: one character is left, so the message is the one for short
        // texts, not the one for empty ones.
        QTest::addRow("one character and a space") << QStringLiteral("a ") << QStringLiteral("查询字符数不能小于2个");
    }

    void shortTextsAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QQuickItem *page = openSearchPage();
        QVERIFY(page);
        const int searchesBefore = int(m_server.log().count("/SearchText"));
        m_app.typeText(typed);
        click(item(QStringLiteral("searchButton"), page));
        QTRY_VERIFY(Toast::instance()->showing());
        QCOMPARE(Toast::instance()->text(), message);
        // That something does not happen cannot be waited for, so a wrongly opened screen or a
        // stray request gets 200 ms to show up before the checks.
        QTest::qWait(200);
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/SearchPage"));
        QCOMPARE(int(m_server.log().count("/SearchText")), searchesBefore);
        QVERIFY(storedHistory().isEmpty());
    }

    // Searching a text twice keeps one entry in its place; a chip opens its results without
    // touching the history; "清空历史" empties it.
    void historyFillsOncePerText()
    {
        QQuickItem *page = openSearchPage();
        QVERIFY(page);
        auto *controller = m_app.findController<SearchPageController>(page);
        QQuickItem *history = item(QStringLiteral("historyArea"), page);
        QVERIFY(!item(QStringLiteral("clearHistory"), history)->isVisible());

        // Replaces the field's text, searches and comes back to the search page, so calls can
        // follow one another. A failed check inside returns from the lambda only.
        const auto search = [&](const QString &text) {
            QQuickItem *field = item(QStringLiteral("searchInput"), page);
            click(field);
            QTRY_VERIFY(field->hasActiveFocus());
            // The click may put the cursor in the middle of the text, and Backspace deletes only
            // to its left; from the end, one press per QChar is enough to empty the field.
            m_app.pressKey(Qt::Key_End);
            for (int i = field->property("text").toString().size(); i > 0; --i)
                m_app.pressKey(Qt::Key_Backspace);
            m_app.typeText(text);
            click(item(QStringLiteral("searchButton"), page));
            QVERIFY(m_app.waitForScreen(QStringLiteral("/SearchResultPage")));
            backTo(QStringLiteral("/SearchPage"));
        };
        search(QStringLiteral("旗袍"));
        search(QStringLiteral("海边"));
        search(QStringLiteral("旗袍"));
        // A new text goes in front and a repeated one does not move: first 旗袍, then 海边 before 旗袍,
        // and the third search changes nothing.
        QCOMPARE(storedHistory(), (QStringList{"海边", "旗袍"}));
        QCOMPARE(controller->history(), (QStringList{"海边", "旗袍"}));
        QTRY_VERIFY(item(QStringLiteral("chip_旗袍"), history));
        QVERIFY(item(QStringLiteral("chip_海边"), history));

        click(item(QStringLiteral("chip_旗袍"), history));
        QQuickItem *results = m_app.waitForScreen(QStringLiteral("/SearchResultPage"));
        QVERIFY(results);
        QCOMPARE(m_app.findController<SearchResultPageController>(results)->text(), QStringLiteral("旗袍"));
        backTo(QStringLiteral("/SearchPage"));
        QCOMPARE(storedHistory(), (QStringList{"海边", "旗袍"}));

        QQuickItem *clear = item(QStringLiteral("clearHistory"), history);
        QVERIFY(clear->isVisible());
        QCOMPARE(AccessibleReading::name(clear), QStringLiteral("清空历史"));
        click(clear);
        QTRY_VERIFY(controller->history().isEmpty());
        QVERIFY(storedHistory().isEmpty());
        // The chips follow the controller's list with a possible delay, so their removal is waited
        // for.
        QTRY_VERIFY(!item(QStringLiteral("chip_旗袍"), history));
        QVERIFY(!clear->isVisible());
    }

    // What a screen reader reads on the search screen, and its "press" on "搜索" searches.
    void controlsHaveAccessibleNames()
    {
        QQuickItem *page = openSearchPage();
        QVERIFY(page);
        QQuickItem *search = item(QStringLiteral("searchButton"), page);
        QCOMPARE(AccessibleReading::name(search), QStringLiteral("搜索"));
        QCOMPARE(AccessibleReading::role(search), QAccessible::Button);
        QCOMPARE(AccessibleReading::name(item(QStringLiteral("descBox"), page)), QStringLiteral("最新"));
        QCOMPARE(AccessibleReading::name(item(QStringLiteral("searchInput"), page)), QStringLiteral("请输入搜索内容"));
        QCOMPARE(AccessibleReading::name(item(QStringLiteral("backButton"), page)), QStringLiteral("返回"));
        // init() emptied the history, so the popular words supply a chip to read here.
        const QString popular = SearchPageController::popularWords().first();
        QQuickItem *chip = item(QStringLiteral("chip_") + popular, item(QStringLiteral("popularArea"), page));
        QCOMPARE(AccessibleReading::name(chip), popular);
        QCOMPARE(AccessibleReading::role(chip), QAccessible::Button);

        m_app.typeText(QStringLiteral("旗袍"));
        // Goes through the accessibility interface instead of the mouse, so a button that reacts
        // to clicks but offers no press action fails here.
        QVERIFY(AccessibleReading::press(search));
        QQuickItem *results = m_app.waitForScreen(QStringLiteral("/SearchResultPage"));
        QVERIFY(results);
        QCOMPARE(m_app.findController<SearchResultPageController>(results)->text(), QStringLiteral("旗袍"));
    }
};

FOTARIUM_QML_TEST_MAIN(TestSearchPage)
#include "tst_search_page.moc"
