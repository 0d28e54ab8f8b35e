// Every screen as a person meets it: the whole application against fotarium-server, signed in,
// each route opened in a wide (1800x960) and a tall (500x960) window, light and dark, and the
// window resized wide -> tall -> wide while the screen is open. Any QML warning fails the case
// (QmlWarningGuard); each screen must show its main content, every grid's column count must
// follow the window's shape, every control must have a name a screen reader can read and every
// text must be readable against what is behind it.
#include "qml_warning_guard.h"
#include "accessibility_audit.h"
#include "aes_encrypt.h"
#include "app_harness.h"
#include "classify_guide_data.h"
#include "contrast_audit.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "load_data_page_controller.h"
#include "model_data.h"
#include "route_manager.h"
#include "screenshots.h"
#include "server_info.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "user.h"
#include "user_manager.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QScreen>
#include <QtTest>

namespace {

const QSize kWide(1800, 960);
const QSize kTall(500, 960);

// The column counts each kind of grid takes in a wide and in a tall window.
struct GridColumns {
    int wide;
    int tall;
};
const QHash<QString, GridColumns> &gridColumns()
{
    static const QHash<QString, GridColumns> table{
        {QStringLiteral("albumGridView"), {9, 3}},
        {QStringLiteral("classifyGuideList"), {22, 7}},
        {QStringLiteral("modelGrid"), {12, 3}},
        {QStringLiteral("collectAlbumGrid"), {12, 3}},
    };
    return table;
}

void collectVisible(QQuickItem *item, QList<QQuickItem *> *out)
{
    if (!item || !item->isVisible())
        return;
    out->append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectVisible(child, out);
}


} // namespace

class TestScreenSweep : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    QVariantMap m_album;
    QVariantMap m_category;
    QVariantMap m_model;

    static QJsonObject post(const QString &path, const QJsonObject &body) { return AppHarness::post(path, body); }

    static QVariantMap firstAlbum(const QJsonObject &page)
    {
        const auto list = AesEncrypt::decryptJson(page.value("data").toObject().value("list").toString());
        if (!list || !list->isArray() || list->toArray().isEmpty())
            return {};
        const QJsonObject album = list->toArray().first().toObject();
        return QVariantMap{{"type", album.value("type").toInt()}, {"imageId", album.value("imageId").toInt()},
                           {"title", album.value("title").toString()}, {"coverUrl", album.value("coverUrl").toString()}};
    }

    void setDark(bool dark)
    {
        SettingUtil::instance()->setBrightness(dark ? 2 : 1);
        ThemeProvider::instance()->notify();
    }

    // The descendant of `root` with this objectName that is on screen, if any (delegates of item
    // views included: they are not QObject children of the view).
    QQuickItem *shownItem(QQuickItem *root, const QString &name) const
    {
        QList<QQuickItem *> items;
        collectVisible(root, &items);
        for (QQuickItem *item : std::as_const(items)) {
            if (item->objectName() == name && AppHarness::isShown(item))
                return item;
        }
        return nullptr;
    }

    // Every grid of a known kind on the screen has the columns of the window's shape.
    void checkGridColumns(QQuickItem *screen, bool wide, const QString &where)
    {
        QList<QQuickItem *> items;
        collectVisible(screen, &items);
        for (QQuickItem *item : std::as_const(items)) {
            const auto kind = gridColumns().constFind(item->objectName());
            if (kind == gridColumns().cend() || !AppHarness::isShown(item))
                continue;
            const int expected = wide ? kind->wide : kind->tall;
            QTRY_VERIFY2(columnsOf(item) == expected,
                         qPrintable(QStringLiteral("%1: %2 shows %3 columns, expected %4")
                                        .arg(where, item->objectName())
                                        .arg(columnsOf(item))
                                        .arg(expected)));
        }
    }

    // A GridView's columns from its cell width; for a flickable of positioner grids (the
    // category guide), the tiles laid out side by side in the first grid's first row.
    static int columnsOf(QQuickItem *item)
    {
        const qreal cellWidth = item->property("cellWidth").toReal();
        if (cellWidth > 0)
            return qRound(item->width() / cellWidth);
        QList<QQuickItem *> items;
        collectVisible(item, &items);
        int fallback = -1;
        for (QQuickItem *grid : std::as_const(items)) {
            if (!QByteArray(grid->metaObject()->className()).startsWith("QQuickGrid"))
                continue;
            QList<QQuickItem *> tiles;
            for (QQuickItem *child : grid->childItems()) {
                if (child->isVisible() && child->width() > 0)
                    tiles.append(child);
            }
            const int declared = grid->property("columns").toInt();
            if (fallback < 0)
                fallback = declared;
            if (tiles.size() < declared)
                continue; // a short group fills no whole row
            const qreal firstRowY = tiles.first()->y();
            return int(std::count_if(tiles.cbegin(), tiles.cend(), [&](QQuickItem *t) { return qFuzzyCompare(t->y() + 1, firstRowY + 1); }));
        }
        return fallback;
    }

    // Texts a person cannot read to the end because they run past the window's edge (texts
    // inside a clipping or scrolling item, such as a list, a tab row or a carousel, are brought
    // into view by it).
    QStringList textsPastTheEdge(QQuickItem *screen) const
    {
        QList<QQuickItem *> items;
        collectVisible(screen, &items);
        QStringList cut;
        const qreal windowWidth = m_app.window()->width();
        for (QQuickItem *item : std::as_const(items)) {
            if (!item->inherits("QQuickText") || !AppHarness::isShown(item) || item->property("text").toString().trimmed().isEmpty())
                continue;
            bool clipped = false;
            for (QQuickItem *p = item->parentItem(); p && !clipped; p = p->parentItem())
                clipped = p->clip() || p->inherits("QQuickFlickable");
            if (clipped)
                continue;
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (rect.left() < -1 || rect.right() > windowWidth + 1)
                cut << QStringLiteral("\"%1\" at x %2..%3").arg(item->property("text").toString()).arg(rect.left()).arg(rect.right());
        }
        return cut;
    }

    QVariantMap argumentsFor(const QString &kind) const
    {
        if (kind == QLatin1String("category"))
            return m_category;
        if (kind == QLatin1String("model"))
            return m_model;
        if (kind == QLatin1String("search"))
            return {{"text", m_model.value("name")}};
        if (kind == QLatin1String("bind"))
            return {{"showAppbar", true}};
        if (kind == QLatin1String("album"))
            return m_album;
        return {};
    }

    // Controls a person cannot reach: a button or field that lies, wholly or in part, outside
    // the window, and not inside something that scrolls or clips it into view.
    QStringList controlsOutOfReach(QQuickItem *screen) const
    {
        QList<QQuickItem *> items;
        collectVisible(screen, &items);
        QStringList cut;
        const QRectF window(0, 0, m_app.window()->width(), m_app.window()->height());
        for (QQuickItem *item : std::as_const(items)) {
            const bool control = item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField")
                || item->inherits("QQuickTextArea") || item->inherits("QQuickComboBox");
            if (!control || !item->isEnabled() || !AppHarness::isShown(item) || item->width() <= 0 || item->height() <= 0)
                continue;
            bool scrolled = false;
            for (QQuickItem *p = item->parentItem(); p && !scrolled; p = p->parentItem())
                scrolled = p->inherits("QQuickFlickable") || p->clip();
            if (scrolled)
                continue;
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (!window.adjusted(-1, -1, 1, 1).contains(rect))
                cut << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                           .arg(item->objectName(), item->property("text").toString())
                           .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        }
        return cut;
    }

    // What a screen reader and a reader's eyes meet on the window as it stands (popups included).
    void auditScreen(const QString &where)
    {
        QTest::qWait(600); // entry transitions, tiles fading in and the theme's colour glide settle
        int controls = 0;
        int texts = 0;
        const auto unnamed = AccessibilityAudit::audit(m_app.window(), &controls);
        const auto faint = ContrastAudit::audit(m_app.window(), ContrastAudit::kMinimumRatio, &texts);
        QVERIFY2(texts > 0, qPrintable(where + ": no text judged"));
        // A failure message is cut short by the test framework: the whole list goes to the log.
        if (!unnamed.isEmpty() || !faint.isEmpty())
            qInfo().noquote() << where << "audit findings:\n" << AccessibilityAudit::describe(unnamed) << ContrastAudit::describe(faint);
        QVERIFY2(unnamed.isEmpty() && faint.isEmpty(),
                 qPrintable(QStringLiteral("%1:\n%2%3").arg(where, AccessibilityAudit::describe(unnamed), ContrastAudit::describe(faint))));
    }

    void waitForServerChoiceAndEnter()
    {
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        QVERIFY(loading);
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(loader);
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList(), 20000);
        loader->setNoticeOpen(false);
        const QVariantList servers = ServerInfo::instance()->imageServers();
        int enabled = 0;
        while (enabled < servers.size() && !servers[enabled].toMap().value(QStringLiteral("enable")).toBool())
            ++enabled;
        QVERIFY(enabled < servers.size());
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = shownItem(loading, QStringLiteral("imageServer_%1").arg(enabled))));
        QTest::qWait(300); // the panel's closing transition
        const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, {}, centre.toPoint());
        QVERIFY(m_app.waitForScreen(QStringLiteral("/"), 10000));
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        m_app.window()->requestActivate();

        // A registered user whose login the loading screen restores, as on a second start.
        const QJsonObject registered = post("/UserRegister", {{"email", "sweep@example.com"}, {"account", "sweeper"},
                                                              {"password", "sweep1234"}, {"nickName", "巡查"}, {"sex", 0}});
        QVERIFY(registered.value("RegisterResult").toBool());
        waitForServerChoiceAndEnter();
        UserManager::instance()->user()->setAccount(QStringLiteral("sweeper"));
        UserManager::instance()->user()->setEmail(QStringLiteral("sweep@example.com"));

        m_album = firstAlbum(post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 1}}));
        QVERIFY(!m_album.isEmpty());
        const QVariantList groups = ClassifyGuideData::instance()->groups();
        QVERIFY(!groups.isEmpty());
        const QVariantMap group = groups.first().toMap();
        const QVariantList categories = ClassifyGuideData::instance()->categories(group.value("member").toString());
        QVERIFY(!categories.isEmpty());
        const QVariantMap category = categories.first().toMap();
        m_category = {{"type", category.value("type")}, {"typeName", category.value("typeName")}};
        const QVariantList tabs = ModelData::instance()->tabs();
        QVERIFY(!tabs.isEmpty());
        const QVariantList models = ModelData::instance()->models(tabs.first().toMap().value("member").toString());
        QVERIFY(!models.isEmpty());
        const QVariantMap model = models.first().toMap();
        m_model = {{"id", model.value("id")}, {"name", model.value("name")}, {"headImageUrl", model.value("headImageUrl")}};
    }

    void screen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("argumentsKind");
        QTest::addColumn<QString>("content"); // an item that shows the screen's main content
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("startWide");

        struct Route {
            const char *name;
            const char *arguments;
            const char *content;
        };
        const Route routes[] = {
            {"/", "", "homeTabBar"},
            {"/ImageCoverUpGlidePage", "category", "coverTile"},
            {"/SearchPage", "", "searchInput"},
            {"/SearchResultPage", "search", "searchResultPage"},
            {"/LoginPage", "", "passwordLoginButton"},
            {"/RegisterPage", "", "registerPage"},
            {"/ClassifyGuide", "", "categoryTile_1"},
            {"/CollectMainPage", "", "collectTabs"},
            {"/HistoryMainPage", "", "historyMainPage"},
            {"/AboutPage", "", "versionLine"},
            {"/ModelMainPage", "", "modelTabs"},
            {"/ForgetPasswordPage", "", "queryButton"},
            {"/MessageBoardPage", "", "noteInput"},
            {"/ModelWorksPage", "model", "modelWorksPage"},
            {"/DownloadPage", "", "downloadRow_0"},
            {"/SettingPage", "", "settingPage"},
            {"/BingEmailPage", "bind", "bindButton"},
            {"/ModifyPasswordPage", "", "modifyPasswordPage"},
            {"/BigImage", "album", "albumTitle"},
            {"/AsyncLoadInitDataPage", "", "statusLine"},
        };
        for (const Route &route : routes) {
            for (const bool startWide : {true, false}) {
                for (const bool dark : {false, true}) {
                    QTest::addRow("%s %s %s", route.name, startWide ? "wide" : "tall", dark ? "dark" : "light")
                        << QString::fromLatin1(route.name) << QString::fromLatin1(route.arguments)
                        << QString::fromLatin1(route.content) << dark << startWide;
                }
            }
        }
    }

    void screen()
    {
        QFETCH(QString, route);
        QFETCH(QString, argumentsKind);
        QFETCH(QString, content);
        QFETCH(bool, dark);
        QFETCH(bool, startWide);

        // Every case starts from the main frame, as a person does.
        if (m_app.currentScreen() && m_app.currentScreen()->property("routeName").toString() != QLatin1String("/")) {
            RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
            QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        }
        UserManager::instance()->user()->setAccount(QStringLiteral("sweeper"));
        setDark(dark);
        const QSize first = startWide ? kWide : kTall;
        const QSize second = startWide ? kTall : kWide;
        m_app.resize(first.width(), first.height());

        QVariantMap arguments;
        if (argumentsKind == QLatin1String("category"))
            arguments = m_category;
        else if (argumentsKind == QLatin1String("model"))
            arguments = m_model;
        else if (argumentsKind == QLatin1String("search"))
            arguments = {{"text", m_model.value("name")}};
        else if (argumentsKind == QLatin1String("bind"))
            arguments = {{"showAppbar", true}};
        else if (argumentsKind == QLatin1String("album"))
            arguments = m_album;

        QQuickItem *screen = m_app.currentScreen();
        if (route != QLatin1String("/")) {
            RouteManager::instance()->push(route, arguments);
            screen = m_app.waitForScreen(route, 8000);
        }
        QVERIFY2(screen, qPrintable(route + " did not open"));
        QVERIFY2(!m_app.find(QStringLiteral("placeholderPage"), screen), qPrintable(route + " is a placeholder"));
        const QString where = QStringLiteral("%1 %2x%3").arg(route).arg(first.width()).arg(first.height());
        QTRY_VERIFY2_WITH_TIMEOUT(shownItem(screen, content), qPrintable(where + ": " + content + " not shown"), 8000);
        checkGridColumns(screen, startWide, where);
        // A title bar is there to be seen: an app bar whose children are all anchored has no
        // height of its own and would vanish under the content.
        if (auto *header = screen->property("header").value<QQuickItem *>(); header && header->isVisible())
            QVERIFY2(header->height() >= 40, qPrintable(QStringLiteral("%1: the title bar is %2 px high").arg(where).arg(header->height())));
        auditScreen(where);
        const QStringList cut = textsPastTheEdge(screen);
        QVERIFY2(cut.isEmpty(), qPrintable(where + ": texts past the window's edge: " + cut.join(QStringLiteral("; "))));
        // The screens the README shows in both shapes.
        static const QStringList shown{QStringLiteral("/"), QStringLiteral("/DownloadPage"), QStringLiteral("/SearchResultPage")};
        if (Screenshots::requested() && shown.contains(route)) {
            const QString name = route == QLatin1String("/") ? QStringLiteral("home") : route.mid(1).toLower();
            Screenshots::save(m_app.window(), QStringLiteral("sweep-%1-%2-%3").arg(name, startWide ? "wide" : "tall", dark ? "dark" : "light"), 800);
        }

        // Resized while open: the layout follows the new shape and comes back.
        m_app.resize(second.width(), second.height());
        QTest::qWait(150);
        checkGridColumns(screen, !startWide, route + " resized");
        QTRY_VERIFY2(shownItem(screen, content) || route == QLatin1String("/BigImage"),
                     qPrintable(route + " lost " + content + " after the resize"));
        m_app.resize(first.width(), first.height());
        QTest::qWait(150);
        checkGridColumns(screen, startWide, route + " resized back");
        QTRY_VERIFY2(shownItem(screen, content), qPrintable(route + " lost " + content + " after resizing back"));
    }

    // On the common laptop screens, the window as large as the screen lets it be: every screen
    // shows its content, every button and field can be reached (on the window or by
    // scrolling), no text runs past the edge and the audits hold.
    void laptopScreen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("argumentsKind");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("screenIndex");
        const struct {
            const char *name;
            const char *arguments;
            const char *content;
        } routes[] = {
            {"/", "", "homeTabBar"}, {"/SearchPage", "", "searchInput"}, {"/SearchResultPage", "search", "searchResultPage"},
            {"/LoginPage", "", "passwordLoginButton"}, {"/RegisterPage", "", "registerPage"},
            {"/ClassifyGuide", "", "categoryTile_1"}, {"/CollectMainPage", "", "collectTabs"},
            {"/HistoryMainPage", "", "historyMainPage"}, {"/AboutPage", "", "versionLine"},
            {"/ModelMainPage", "", "modelTabs"}, {"/ForgetPasswordPage", "", "queryButton"},
            {"/MessageBoardPage", "", "noteInput"}, {"/ModelWorksPage", "model", "modelWorksPage"},
            {"/DownloadPage", "", "downloadRow_0"}, {"/SettingPage", "", "settingPage"},
            {"/BingEmailPage", "bind", "bindButton"}, {"/ModifyPasswordPage", "", "modifyPasswordPage"},
            {"/BigImage", "album", "albumTitle"}, {"/AsyncLoadInitDataPage", "", "statusLine"},
            {"/ImageCoverUpGlidePage", "category", "coverTile"},
        };
        for (const int screen : {1, 2}) {
            for (const auto &route : routes)
                QTest::addRow("%s %s", route.name, screen == 1 ? "1366x768" : "1280x720")
                    << QString::fromLatin1(route.name) << QString::fromLatin1(route.arguments)
                    << QString::fromLatin1(route.content) << screen;
        }
    }
    void laptopScreen()
    {
        QFETCH(QString, route);
        QFETCH(QString, argumentsKind);
        QFETCH(QString, content);
        QFETCH(int, screenIndex);
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() <= screenIndex)
            QSKIP("needs the offscreen platform's laptop screens");
        if (m_app.currentScreen() && m_app.currentScreen()->property("routeName").toString() != QLatin1String("/")) {
            RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
            QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        }
        UserManager::instance()->user()->setAccount(QStringLiteral("sweeper"));
        setDark(false);
        QQuickWindow *window = m_app.window();
        window->setScreen(screens.at(screenIndex));
        const QRect area = screens.at(screenIndex)->availableGeometry();
        const QMargins frame = window->frameMargins();
        const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
        QTRY_VERIFY(window->minimumHeight() <= room.height());
        m_app.resize(room.width(), room.height());
        QTRY_COMPARE(window->size(), room);

        QQuickItem *screen = m_app.currentScreen();
        if (route != QLatin1String("/")) {
            RouteManager::instance()->push(route, argumentsFor(argumentsKind));
            screen = m_app.waitForScreen(route, 8000);
        }
        QVERIFY2(screen, qPrintable(route + " did not open"));
        const QString where = QStringLiteral("%1 %2x%3").arg(route).arg(room.width()).arg(room.height());
        QTRY_VERIFY2_WITH_TIMEOUT(shownItem(screen, content), qPrintable(where + ": " + content + " not shown"), 8000);
        auditScreen(where);
        const QStringList unreachable = controlsOutOfReach(screen);
        QVERIFY2(unreachable.isEmpty(), qPrintable(where + ": controls out of reach: " + unreachable.join(QStringLiteral("; "))));
        const QStringList cut = textsPastTheEdge(screen);
        QVERIFY2(cut.isEmpty(), qPrintable(where + ": texts past the window's edge: " + cut.join(QStringLiteral("; "))));
        if (Screenshots::requested() && screenIndex == 1
            && (route == QLatin1String("/") || route == QLatin1String("/LoginPage") || route == QLatin1String("/BigImage")))
            Screenshots::save(window, QStringLiteral("desktop-%1-1366x768").arg(route == QLatin1String("/") ? QStringLiteral("home") : route.mid(1).toLower()), 800);

        // Back on the large screen for the next case.
        window->setScreen(screens.first());
        m_app.resize(kWide.width(), kWide.height());
    }

    void cleanupTestCase()
    {
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/SettingPage"));
        m_app.waitForScreen(QStringLiteral("/SettingPage"));
    }
};

FOTARIUM_QML_TEST_MAIN(TestScreenSweep)
#include "tst_screen_sweep.moc"
