// The catalogue screens end to end against fotarium-server: the category guide and its
// filter, a category's albums to the last page with its favourite star, the model directory
// and a model's works, a search naming a model, and all three kinds in the favourites screen.
// With FOTARIUM_SCREENSHOT_DIR set to a folder, each screen is saved there as it is checked.
#include "qml_warning_guard.h"
#include "album_list_model.h"
#include "app_harness.h"
#include "classify_guide_data.h"
#include "classify_guide_page_controller.h"
#include "collect_image_list_model.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "image_cover_up_glide_page_controller.h"
#include "model_data.h"
#include "model_works_page_controller.h"
#include "paged_album_list_model.h"
#include "route_manager.h"
#include "search_result_page_controller.h"
#include "user.h"
#include "user_favourites.h"
#include "user_manager.h"
#include "screenshots.h"

#include <QAccessible>
#include <QDir>
#include <QScopeGuard>
#include <QtTest>

// Qt Test runs the private slots from top to bottom in one process, so they share a single server,
// a single window and one signed-in user. initTestCase loads the directories and signs the user
// in, and the slots after it read their expected ids, names and counts from those directories.
// Three early slots press a star and leave that favourite on the server, and
// favouritesScreenShowsAllKinds at the end looks for exactly those, so the order of the slots
// matters. Most slots push a route, wait for its screen, compare its controller and items with the
// directory data, then pop back.
class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;

    User *user() { return UserManager::instance()->user(); }

    // The name is only the last part of the saved one: shoot("guide") saves as "catalogue-guide".
    void shoot(const QString &name)
    {
        Screenshots::save(m_app.window(), QStringLiteral("catalogue-%1").arg(name), 600);
    }

    // What a screen reader reads for an item.
    static QString accessibleName(QObject *item)
    {
        // A null item, or one without an accessible interface, gives an empty string, so a missing
        // control shows up as a failed comparison in the caller instead of a crash here.
        QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    }

    // The first text item below `node`: what a label draws.
    static QQuickItem *firstText(QQuickItem *node)
    {
        if (!node)
            return nullptr;
        // QQuickText is a private Qt class, so it is matched by its meta-object name instead of a
        // cast. inherits() also accepts subclasses, which covers the Label of Qt Quick Controls.
        if (node->inherits("QQuickText"))
            return node;
        // Depth first, in child order: the whole subtree of one child is searched before its next
        // sibling, and a null result means there is no text item at all.
        for (QQuickItem *child : node->childItems()) {
            if (QQuickItem *found = firstText(child))
                return found;
        }
        return nullptr;
    }

    static QQuickItem *tabAt(QObject *tabBar, int index)
    {
        QQuickItem *tab = nullptr;
        // The tab bar is known here only as a QObject, so its itemAt is called by name. `tab`
        // stays null if the call fails or the index has no tab; callers check for that.
        QMetaObject::invokeMethod(tabBar, "itemAt", Q_RETURN_ARG(QQuickItem *, tab), Q_ARG(int, index));
        return tab;
    }

    // Each tab is read by its label, and the label keeps the case it is written in.
    static void checkTabs(QObject *tabBar, const QStringList &labels)
    {
        // A failed QVERIFY in a static helper returns from the helper only. The test is still
        // marked as failed, but the calling slot goes on with its next line.
        QVERIFY(tabBar);
        for (int i = 0; i < labels.size(); ++i) {
            QQuickItem *tab = tabAt(tabBar, i);
            QVERIFY(tab);
            QCOMPARE(accessibleName(tab), labels.at(i));
            QQuickItem *label = firstText(tab->property("contentItem").value<QQuickItem *>());
            QVERIFY(label);
            QCOMPARE(label->property("text").toString(), labels.at(i));
            // Capitalisation is applied when the font is drawn and leaves the `text` property
            // alone, so the comparison above cannot notice a style that draws its tabs in
            // capitals. The font has to be asked separately.
            QCOMPARE(label->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        }
    }

    // Emits the button's clicked signal directly, with no mouse event. The handlers run, but
    // nothing here proves that the button is visible, enabled or uncovered, so a slot that cares
    // checks that itself.
    static void press(QObject *button)
    {
        QVERIFY(button);
        QMetaObject::invokeMethod(button, "clicked");
    }

    // Returns what waitForScreen finds for the route just pushed. Each open() adds a screen to the
    // stack, so a slot that opens two must pop twice.
    QQuickItem *open(const QString &route, const QVariantMap &arguments = {})
    {
        RouteManager::instance()->push(route, arguments);
        return m_app.waitForScreen(route);
    }

    // The columns of a grid and the width of one of its cells: a GridView's cells, or a
    // positioner Grid's tiles with the space between them.
    static int columnsOf(QQuickItem *grid)
    {
        // The half pixel absorbs rounding before the cast cuts off the fraction. With a width of
        // 1600 and nine cells of 1600/9, the bare quotient could come out just under 9 and be cut
        // to 8; 1600.5 / 177.78 gives 9.003, so 9.
        if (grid->property("cellWidth").isValid())
            return int((grid->width() + 0.5) / grid->property("cellWidth").toReal());
        return grid->property("columns").toInt();
    }
    static qreal cellWidthOf(QQuickItem *grid)
    {
        if (grid->property("cellWidth").isValid())
            return grid->property("cellWidth").toReal();
        // Any one named tile stands for all of them, since the tiles of a grid are taken to be
        // equally wide. Its spacing is added so that the result can be multiplied by the column
        // count just like a GridView's cellWidth.
        const auto children = grid->childItems();
        for (QQuickItem *tile : children) {
            if (!tile->objectName().isEmpty()) // the tiles, not the Repeater beside them
                return tile->width() + grid->property("spacing").toReal();
        }
        // Reached when no tile has been made yet. Zero then fails the lower width limit in
        // gridsFollowTheWindowShape instead of passing unnoticed.
        return 0;
    }
    // The grid named `gridName` on `screen`; "categoryTile_1" names the category group
    // holding that tile.
    QQuickItem *findGrid(QQuickItem *screen, const QString &gridName) const
    {
        // Gives null while the item does not exist yet, so it can be polled inside QTRY_VERIFY. A
        // tile's parent item is the positioner that lays it out, which is how the category groups
        // are reached by way of a tile.
        auto *item = qobject_cast<QQuickItem *>(m_app.find(gridName, screen));
        if (item && gridName.startsWith(QLatin1String("categoryTile_")))
            return item->parentItem();
        return item;
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // A skip in initTestCase skips the other slots as well, so a build without the server
        // reports a skip and not a row of failures.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        // The server has to be up first: its base URL is handed to the app and to HttpRequest
        // below.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // As with a screen reader running: controls publish their names.
        QAccessible::setActive(true);
        QVERIFY(m_app.start(m_server.baseUrl()));
        m_app.resize(1600, 900);
        HttpRequest::instance()->setBaseUrl(m_server.baseUrl());

        // The directories as the loading screen fetches them.
        std::optional<bool> guide, models;
        QObject ctx;
        // An empty optional means that no answer has come yet. The wait therefore ends on a failed
        // load too, and the QVERIFY after it reports that failure at once instead of after a
        // timeout.
        ClassifyGuideData::instance()->loadDataAsync(&ctx, [&](bool ok, const QString &) { guide = ok; });
        ModelData::instance()->loadDataAsync(&ctx, [&](bool ok, const QString &) { models = ok; });
        QTRY_VERIFY(guide.has_value() && models.has_value());
        QVERIFY(*guide && *models);

        // A signed-in user.
        std::optional<HttpResult> reg;
        // Only the arrival of the reply is awaited here. Whether the account can be used is
        // settled by checkAccountValid further down.
        HttpRequest::instance()->post("/UserRegister",
                                      {{"email", "ui@example.com"}, {"account", "uitester"}, {"password", "pw123456"},
                                       {"nickName", "界面"}, {"sex", 0}},
                                      &ctx, [&](const HttpResult &r) { reg = r; });
        QTRY_VERIFY(reg.has_value());
        UserManager::rememberLogin("uitester", "ui@example.com", true);
        // checkAccountValid and getUserInfo take no credentials as arguments, so the account,
        // email and password are put in place before either is called.
        user()->setAccount("uitester");
        user()->setEmail("ui@example.com");
        user()->setPassword("pw123456");
        std::optional<bool> valid, info;
        // Two answers are folded into one: `ok` says the request worked and `v` that the account
        // is valid. A failure of either leaves `valid` false, and the wait below does not pass.
        UserManager::instance()->checkAccountValid(&ctx, [&](bool ok, bool v, const QString &) { valid = ok && v; });
        QTRY_VERIFY(valid.has_value() && *valid);
        UserManager::instance()->getUserInfo(&ctx, [&](bool ok) { info = ok; });
        QTRY_VERIFY(info.has_value() && *info);
        // Starts with no favourites in memory. categoryListToItsEndAndFavourite relies on it: it
        // expects the star to offer adding before it presses it.
        user()->setCollectImageList({});
        user()->setCollectModelList({});
        user()->setCollectAlbumList({});
        // The screens open over the main frame, as from its buttons, not over the loading screen.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    void categoryGuideFilters()
    {
        QQuickItem *screen = open("/ClassifyGuide");
        QVERIFY(screen);
        // Only the first tile is waited for. Once it is there, 117 must be present and 901 absent
        // without further waiting, so the absence is not merely that of a screen still empty.
        QTRY_VERIFY(m_app.find("categoryTile_1", screen));
        QVERIFY(m_app.find("categoryTile_117", screen));
        QVERIFY(!m_app.find("categoryTile_901", screen));
        auto *controller = m_app.findController<ClassifyGuidePageController>(screen);
        QVERIFY(controller);
        QObject *field = m_app.find("searchField", screen);
        QVERIFY(field);
        // Nothing in the test gives the field focus, so this holds only if the screen focuses its
        // search field by itself on opening.
        QTRY_VERIFY(field->property("activeFocus").toBool());
        field->setProperty("text", "nordic");
        // Calls the bar's submit directly, without a key press. The filter is expected to take
        // effect within that call, which is why the checks that follow do not wait.
        QMetaObject::invokeMethod(m_app.find("searchAppBar", screen), "submit");
        QCOMPARE(controller->filterText(), QStringLiteral("nordic"));
        QVERIFY(controller->matchCount() >= 1);
        QVERIFY(m_app.find("searchClearButton", screen)->property("visible").toBool());
        shoot("guide");
        RouteManager::instance()->pop();
    }

    void categoryListToItsEndAndFavourite()
    {
        const QVariantMap first = ClassifyGuideData::instance()->categories("XiuRen").first().toMap();
        QQuickItem *screen = open("/ImageCoverUpGlidePage", {{"type", first.value("type")}, {"typeName", first.value("typeName")}});
        QVERIFY(screen);
        auto *controller = m_app.findController<ImageCoverUpGlidePageController>(screen);
        QVERIFY(controller);
        PagedAlbumListModel *albums = controller->albums();
        QTRY_COMPARE(albums->status(), AlbumListModel::Ready);
        // Two separate answers must agree: the count that the guide gives for this category and
        // the total that the album list reports for it.
        QCOMPARE(albums->totalCount(), first.value("count").toInt());
        shoot("category");
        // Each round must make the list longer. If a call to reachedEnd brings nothing,
        // QTRY_VERIFY times out and leaves the slot, so the loop cannot run forever.
        while (albums->count() < albums->totalCount()) {
            const int before = albums->count();
            albums->reachedEnd();
            QTRY_VERIFY(albums->count() > before);
        }
        // The footer is read only after the loop, when count equals totalCount; this is the text
        // for a list with nothing more to load.
        QCOMPARE(albums->footerText(), QStringLiteral("到底了"));

        QObject *star = m_app.find("collectButton", screen);
        QCOMPARE(star->property("text").toString(), QStringLiteral("添加收藏"));
        press(star);
        // The favourite is stored through a request, so the flag is awaited. The button's text and
        // the shared UserFavourites must then already agree with it. The favourite is left in
        // place for favouritesScreenShowsAllKinds.
        QTRY_VERIFY(controller->collected());
        QCOMPARE(star->property("text").toString(), QStringLiteral("取消收藏"));
        QVERIFY(UserFavourites::instance()->isCollectAlbum(first.value("type").toInt()));
        RouteManager::instance()->pop();
    }

    void modelDirectoryAndWorks()
    {
        QQuickItem *screen = open("/ModelMainPage");
        QVERIFY(screen);
        // The second model, index 1. favouritesScreenShowsAllKinds looks up the same index to find
        // the card of the favourite added here, so the two must be changed together.
        const QVariantMap model = ModelData::instance()->models("XiuRen").at(1).toMap();
        QTRY_VERIFY(m_app.find(QStringLiteral("modelCard_%1").arg(model.value("id").toInt()), screen));
        shoot("models");
        QQuickItem *works = open("/ModelWorksPage", {{"id", model.value("id")}, {"name", model.value("name")},
                                                     {"headImageUrl", model.value("headImageUrl")}});
        QVERIFY(works);
        auto *controller = m_app.findController<ModelWorksPageController>(works);
        QTRY_COMPARE(controller->albums()->status(), AlbumListModel::Ready);
        // Compares count(), not totalCount(): a model's works are all expected after the first
        // load, with no reachedEnd calls as in a category.
        QCOMPARE(controller->albums()->count(), model.value("count").toInt());
        shoot("model-works");
        press(m_app.find("collectButton", works));
        QTRY_VERIFY(controller->collected());
        // The works screen was pushed on top of the directory, so two pops are needed to get back
        // to the main frame.
        RouteManager::instance()->pop();
        RouteManager::instance()->pop();
    }

    void searchNamesAModel()
    {
        // A model from another group than the one in modelDirectoryAndWorks, so the favourites end
        // up with two different models, and both are looked for later.
        const QVariantMap model = ModelData::instance()->models("IShow").first().toMap();
        QQuickItem *screen = open("/SearchResultPage", {{"text", model.value("name")}});
        QVERIFY(screen);
        auto *controller = m_app.findController<SearchResultPageController>(screen);
        QTRY_VERIFY(controller->modelEnabled());
        // Checked without waiting: the results must already be there by the time the controller
        // has recognised the text as a model.
        QVERIFY(controller->results()->count() > 0);
        QObject *star = m_app.find("collectButton", screen);
        QTRY_VERIFY(star->property("visible").toBool());
        press(star);
        QTRY_VERIFY(controller->collected());
        shoot("search");
        RouteManager::instance()->pop();
    }

    // What a person can act on in the catalogue screens carries a name a screen reader reads,
    // and tab labels written in mixed case stay so.
    void catalogueControlsHaveNamesAndKeepTheirCase()
    {
        QQuickItem *guide = open("/ClassifyGuide");
        QVERIFY(guide);
        const QVariantMap category = ClassifyGuideData::instance()->categories("XiuRen").first().toMap();
        QTRY_VERIFY(m_app.find(QStringLiteral("categoryTile_%1").arg(category.value("type").toInt()), guide));
        QCOMPARE(accessibleName(m_app.find(QStringLiteral("categoryTile_%1").arg(category.value("type").toInt()), guide)),
                 category.value("typeName").toString());
        QCOMPARE(accessibleName(m_app.find("backButton", guide)), QStringLiteral("返回"));
        RouteManager::instance()->pop();

        QQuickItem *models = open("/ModelMainPage");
        QVERIFY(models);
        QStringList labels;
        for (const QVariant &tab : ModelData::instance()->tabs())
            labels << tab.toMap().value("label").toString();
        // Makes sure that the list holds a label in mixed case before checkTabs runs; with labels
        // in capitals only, the case check would show little.
        QVERIFY(labels.contains(QStringLiteral("Beautyleg")));
        checkTabs(m_app.find("modelTabs", models), labels);
        const QVariantMap model = ModelData::instance()->models("XiuRen").first().toMap();
        QTRY_VERIFY(m_app.find(QStringLiteral("modelCard_%1").arg(model.value("id").toInt()), models));
        QCOMPARE(accessibleName(m_app.find(QStringLiteral("modelCard_%1").arg(model.value("id").toInt()), models)),
                 model.value("name").toString());
        RouteManager::instance()->pop();

        QQuickItem *albums = open("/ImageCoverUpGlidePage", {{"type", category.value("type")}, {"typeName", category.value("typeName")}});
        QVERIFY(albums);
        auto *controller = m_app.findController<ImageCoverUpGlidePageController>(albums);
        QTRY_COMPARE(controller->albums()->status(), AlbumListModel::Ready);
        QCOMPARE(accessibleName(m_app.find("goTopButton", albums)), QStringLiteral("回顶部"));
        QCOMPARE(accessibleName(m_app.find("goHomeButton", albums)), QStringLiteral("回主页"));
        // The star reads 添加收藏 or 取消收藏 depending on whether the category is a favourite. Both end
        // in 收藏, so this check does not depend on what earlier slots have left behind.
        QVERIFY(accessibleName(m_app.find("collectButton", albums)).endsWith(QStringLiteral("收藏")));
        QTRY_VERIFY(m_app.find("albumTile", albums));
        // A tile is read by its album's title.
        QStringList titles;
        for (const AlbumEntry &entry : controller->albums()->entries())
            titles << entry.titleText();
        // (A tile still being built has no title yet: wait for the first one to be complete.)
        QString tileName;
        // The name is read anew on each try because the assignment is part of the condition. After
        // a timeout `tileName` holds the last name read, which is then the failure message.
        QTRY_VERIFY2(!(tileName = accessibleName(m_app.find("albumTile", albums))).isEmpty() && titles.contains(tileName),
                     qPrintable(tileName));
        RouteManager::instance()->pop();

        QQuickItem *favourites = open("/CollectMainPage");
        QVERIFY(favourites);
        // This order fixes the indexes used by the other slots: 0 for images, 1 for models, 2 for
        // categories.
        checkTabs(m_app.find("collectTabs", favourites), {QStringLiteral("图片"), QStringLiteral("模特"), QStringLiteral("合集")});
        RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    // Every grid follows the window's shape: resized from wide to tall and back (and to a
    // square window, which counts as wide), each shows its wide or tall number of columns,
    // and its cells share the width between them.
    void gridsFollowTheWindowShape_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        // The index to select in collectTabs, or -1 for a screen where no tab has to be chosen.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("wide");
        QTest::addColumn<int>("tall");
        // Qt Test calls a _data function just before its test function, after initTestCase, so the
        // directories are already loaded when the rows are built from them.
        const QVariantMap category = ClassifyGuideData::instance()->categories("XiuRen").first().toMap();
        const QVariantMap model = ModelData::instance()->models("XiuRen").at(1).toMap();
        // Names a tile and not a grid; findGrid turns it into the group holding that tile. The
        // last two values are the columns expected in a wide and in a tall window.
        QTest::addRow("category guide") << "/ClassifyGuide" << QVariantMap() << -1 << "categoryTile_1" << 22 << 7;
        QTest::addRow("category albums")
            << "/ImageCoverUpGlidePage"
            << QVariantMap{{"type", category.value("type")}, {"typeName", category.value("typeName")}} << -1
            << "albumGridView" << 9 << 3;
        QTest::addRow("model directory") << "/ModelMainPage" << QVariantMap() << -1 << "modelGrid" << 12 << 3;
        QTest::addRow("model works")
            << "/ModelWorksPage"
            << QVariantMap{{"id", model.value("id")}, {"name", model.value("name")}, {"headImageUrl", model.value("headImageUrl")}}
            << -1 << "albumGridView" << 9 << 3;
        QTest::addRow("favourite albums") << "/CollectMainPage" << QVariantMap() << 0 << "albumGridView" << 9 << 3;
        QTest::addRow("favourite models") << "/CollectMainPage" << QVariantMap() << 1 << "modelGrid" << 12 << 3;
        QTest::addRow("favourite categories") << "/CollectMainPage" << QVariantMap() << 2 << "collectAlbumGrid" << 12 << 3;
        QTest::addRow("history") << "/HistoryMainPage" << QVariantMap() << -1 << "albumGridView" << 9 << 3;
    }

    void gridsFollowTheWindowShape()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(int, tab);
        QFETCH(QString, grid);
        QFETCH(int, wide);
        QFETCH(int, tall);
        m_app.resize(1600, 900);
        // A failed check returns before the pop at the end of the slot, so the screen of a failed
        // row may still be open. Going back to the main frame keeps the next row from starting on
        // top of it.
        if (m_app.currentScreen() && m_app.currentScreen()->property("routeName").toString() != QLatin1String("/")) {
            RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
            QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        }
        QQuickItem *screen = open(route, arguments);
        QVERIFY(screen);
        if (tab >= 0)
            m_app.find("collectTabs", screen)->setProperty("currentIndex", tab);
        QTRY_VERIFY(findGrid(screen, grid));

        struct Shape { int width; int height; bool wideShape; };
        // Wide and tall alternate, so the expected column count changes at each step after the
        // first and a grid that kept its former layout cannot pass by chance.
        const Shape shapes[] = {{1600, 900, true}, {500, 960, false}, {960, 960, true}, {600, 960, false}, {1600, 900, true}};
        for (const Shape &shape : shapes) {
            m_app.resize(shape.width, shape.height);
            const int expected = shape.wideShape ? wide : tall;
            const QString where = QStringLiteral("%1x%2").arg(shape.width).arg(shape.height);
            QTRY_VERIFY(findGrid(screen, grid));
            // Looked up again after each resize, so no pointer is carried over from the former
            // shape.
            QQuickItem *view = findGrid(screen, grid);
            // The layout may follow the resize a little later, so the column count gets up to two
            // seconds to settle before the widths are measured.
            QTRY_COMPARE_WITH_TIMEOUT(columnsOf(view), expected, 2000);
            // The cells share the row: together they are nearly the window's width.
            const qreal cells = cellWidthOf(view) * expected;
            // For nine columns in a 1600 pixel window the cells must add up to between 1440 and
            // 1601. The upper limit allows a pixel of rounding, the lower one leaves room for
            // margins at the sides.
            QVERIFY2(cells <= shape.width + 1 && cells >= 0.9 * shape.width,
                     qPrintable(QStringLiteral("%1: %2 cells of %3 px").arg(where).arg(expected).arg(cellWidthOf(view))));
        }
        RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    // A model's works and search results build every tile at once; the category list builds
    // them in later frame slots behind the placeholder.
    void gridsBuildTheirTilesAsTheirListSays_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        // The value expected in the grid's deferTiles property; it also decides whether a
        // placeholder may be seen when the first cells appear.
        QTest::addColumn<bool>("deferred");
        const QVariantMap category = ClassifyGuideData::instance()->categories("XiuRen").first().toMap();
        const QVariantMap model = ModelData::instance()->models("XiuRen").at(1).toMap();
        QTest::addRow("category albums")
            << "/ImageCoverUpGlidePage"
            << QVariantMap{{"type", category.value("type")}, {"typeName", category.value("typeName")}} << true;
        QTest::addRow("model works")
            << "/ModelWorksPage"
            << QVariantMap{{"id", model.value("id")}, {"name", model.value("name")}, {"headImageUrl", model.value("headImageUrl")}}
            << false;
        QTest::addRow("search results") << "/SearchResultPage" << QVariantMap{{"text", model.value("name")}} << false;
    }

    void gridsBuildTheirTilesAsTheirListSays()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, deferred);
        QQuickItem *screen = open(route, arguments);
        QVERIFY(screen);
        QObject *grid = nullptr;
        // The assignment sits inside the condition, so the search is repeated on each try and
        // `grid` is set once the wait succeeds. The extra parentheses keep it a single macro
        // argument.
        QTRY_VERIFY((grid = m_app.find(QStringLiteral("albumGrid"), screen)));
        QCOMPARE(grid->property("deferTiles").toBool(), deferred);
        auto *view = qobject_cast<QQuickItem *>(grid->property("view").value<QObject *>());
        QVERIFY(view);
        // The moment the first cells are made, a grid that does not defer shows its tiles
        // built, with no placeholder.
        QTRY_VERIFY(m_app.find(QStringLiteral("albumTile"), view) || m_app.find(QStringLiteral("tilePlaceholderRing"), view));
        if (!deferred) {
            // Deliberately a plain QVERIFY: waiting here would give a late tile time to replace
            // its placeholder, and the difference between the two kinds of grid would go
            // unnoticed.
            QVERIFY(!m_app.find(QStringLiteral("tilePlaceholderRing"), view));
            QVERIFY(m_app.find(QStringLiteral("albumTile"), view));
        }
        // For a deferring grid this is the real check: a tile must follow the placeholder before
        // the wait runs out.
        QTRY_VERIFY(m_app.find(QStringLiteral("albumTile"), view));
        RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    // The card grids keep their margins: the model directory 10 pixels round its cards, the
    // favourite models and categories 8 at the sides, all 5 between two cards; in a wide and
    // in a tall window.
    void cardGridsKeepTheirMargins_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("face");
        QTest::addColumn<qreal>("side");
        QTest::addColumn<qreal>("top"); // -1: not given
        QTest::addColumn<QSize>("window");
        // Each window adds three rows, six in all; the shape goes into the row's name so that a
        // failure tells which window it was.
        for (const QSize window : {QSize(1800, 960), QSize(600, 960)}) {
            const QString shape = window.width() > window.height() ? QStringLiteral("wide") : QStringLiteral("tall");
            QTest::addRow("model directory, %s", qPrintable(shape))
                << "/ModelMainPage" << -1 << "modelGrid" << "modelCardFace" << 10.0 << 10.0 << window;
            QTest::addRow("favourite models, %s", qPrintable(shape))
                << "/CollectMainPage" << 1 << "modelGrid" << "modelCardFace" << 8.0 << -1.0 << window;
            QTest::addRow("favourite categories, %s", qPrintable(shape))
                << "/CollectMainPage" << 2 << "collectAlbumGrid" << "collectAlbumFace" << 8.0 << -1.0 << window;
        }
    }

    void cardGridsKeepTheirMargins()
    {
        QFETCH(QString, route);
        QFETCH(int, tab);
        QFETCH(QString, grid);
        QFETCH(QString, face);
        QFETCH(qreal, side);
        QFETCH(qreal, top);
        QFETCH(QSize, window);
        // The guard runs on each way out, including the early return of a failed comparison, so
        // the next row or slot finds the usual window size and the main frame.
        const auto restore = qScopeGuard([this] {
            m_app.resize(1600, 900);
            RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
            QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        });
        m_app.resize(window.width(), window.height());
        // Two favourites of each kind in the mirrors, which the tabs draw at once.
        const QVariantList models = ModelData::instance()->models("XiuRen");
        // This replaces only the lists in memory, and the server still holds what the earlier
        // slots stored. favouritesScreenShowsAllKinds therefore empties these lists before it
        // loads the real ones.
        user()->setCollectModelList({models.at(0), models.at(1)});
        const QVariantList categories = ClassifyGuideData::instance()->categories("XiuRen");
        QVariantList albums;
        for (int i = 0; i < 2; ++i) {
            const QVariantMap category = categories.at(i).toMap();
            // The favourites list spells the key `type_name` where the guide has `typeName`, so
            // the entries are rebuilt and not passed on as they are.
            albums << QVariantMap{{"type", category.value("type")}, {"type_name", category.value("typeName")}};
        }
        user()->setCollectAlbumList(albums);

        QQuickItem *screen = open(route);
        QVERIFY(screen);
        if (tab >= 0)
            m_app.find("collectTabs", screen)->setProperty("currentIndex", tab);
        QQuickItem *view = nullptr;
        // Being found is not enough: a grid on a tab just selected may still be hidden or have no
        // width, and the positions measured below would mean nothing.
        QTRY_VERIFY((view = findGrid(screen, grid)) && view->isVisible() && view->width() > 0);
        // Positions are measured in the coordinates of the grid's parent, so a margin counts the
        // same whether it lies inside the grid or around it.
        auto *page = qobject_cast<QQuickItem *>(view->parentItem());
        QVERIFY(page);
        QList<QQuickItem *> faces;
        // A std::function because the lambda calls itself. It also searches below a match, and
        // goes through all levels since the faces lie inside their cells.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *node) {
            for (QQuickItem *child : node->childItems()) {
                if (child->objectName() == face)
                    faces << child;
                collect(child);
            }
        };
        // The condition is evaluated again on each try, so the list is cleared first. Without
        // that, a single face found on two tries would count as two.
        QTRY_VERIFY((faces.clear(), collect(view), faces.size() >= 2));
        // Reading order: the first two cards of the first row.
        std::sort(faces.begin(), faces.end(), [&](QQuickItem *a, QQuickItem *b) {
            // Cards in one row share the same y and are ordered by x; a smaller y puts a whole row
            // first.
            const QPointF pa = a->mapToItem(page, QPointF(0, 0));
            const QPointF pb = b->mapToItem(page, QPointF(0, 0));
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        const QRectF first = faces.at(0)->mapRectToItem(page, QRectF(0, 0, faces.at(0)->width(), faces.at(0)->height()));
        const QRectF second = faces.at(1)->mapRectToItem(page, QRectF(0, 0, faces.at(1)->width(), faces.at(1)->height()));
        const int columns = columnsOf(view);
        QCOMPARE(first.left(), side);
        QCOMPARE(second.left() - first.right(), 5.0);
        // A full row of cards ends `side` from the right edge.
        QCOMPARE(side + columns * first.width() + (columns - 1) * 5.0 + side, page->width());
        if (top >= 0)
            QCOMPARE(first.top(), top);
    }

    // The favourites' tab indicator is as wide as the selected tab's label.
    void favouriteTabIndicatorIsAsWideAsItsLabel()
    {
        QQuickItem *screen = open("/CollectMainPage");
        QVERIFY(screen);
        QObject *tabs = m_app.find("collectTabs", screen);
        for (int i = 0; i < 3; ++i) {
            tabs->setProperty("currentIndex", i);
            QQuickItem *tab = tabAt(tabs, i);
            QVERIFY(tab);
            QQuickItem *label = tab->property("contentItem").value<QQuickItem *>();
            QList<QQuickItem *> shown;
            const std::function<void(QQuickItem *)> collect = [&](QQuickItem *node) {
                if (node->objectName() == QLatin1String("collectTabIndicator") && node->isVisible())
                    shown << node;
                for (QQuickItem *child : node->childItems())
                    collect(child);
            };
            // Clears and collects again on each try, and waits until exactly one indicator is
            // visible, since the former tab's may still be showing just after the index changes.
            QTRY_VERIFY((shown.clear(), collect(qobject_cast<QQuickItem *>(tabs)), shown.size() == 1));
            QQuickItem *indicator = shown.first();
            QVERIFY(tab->isAncestorOf(indicator));
            // implicitWidth is the label's natural width. Its actual width may be stretched to the
            // button, and comparing with that would accept an indicator as wide as the tab.
            QCOMPARE(indicator->width(), label->implicitWidth());
            QVERIFY(indicator->width() < tab->width());
            // Centred under the label.
            const qreal labelCentre = label->mapToItem(tab, QPointF(label->width() / 2, 0)).x();
            // Both centres are mapped into the tab's coordinates, because label and indicator may
            // have different parents. One pixel is allowed for rounding.
            QVERIFY(qAbs(indicator->mapToItem(tab, QPointF(indicator->width() / 2, 0)).x() - labelCentre) <= 1);
        }
        // No other indicator (the style's own, as wide as the button) is drawn.
        auto *row = tabs->property("contentItem").value<QQuickItem *>();
        QVERIFY(row);
        // Passes both when the tab bar has no highlight item and when it has one without children,
        // which leaves nothing inside it to draw.
        auto *highlight = row->property("highlightItem").value<QQuickItem *>();
        QVERIFY(!highlight || highlight->childItems().isEmpty());
        RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    void favouritesScreenShowsAllKinds()
    {
        // An album favourite as the viewers add it.
        std::optional<bool> added;
        // Adds the only image favourite of this run, so the list further down must hold exactly
        // one entry, with this imageId.
        UserFavourites::instance()->addCollectImage(
            {{"type", 1}, {"title", "收藏的图集"}, {"coverUrl", "/cover/1/10001/cover.jpg"}, {"imageId", 10001}}, nullptr,
            [&](bool ok) { added = ok; });
        QTRY_VERIFY(added.has_value() && *added);
        // Mirrors emptied: the tabs load them from the server.
        user()->setCollectModelList({});
        user()->setCollectAlbumList({});

        QQuickItem *screen = open("/CollectMainPage");
        QVERIFY(screen);
        auto *images = screen->findChild<CollectImageListModel *>();
        QVERIFY(images);
        QTRY_COMPARE(images->status(), AlbumListModel::Ready);
        QCOMPARE(images->totalCount(), 1);
        QCOMPARE(images->entries().first().imageId, 10001);
        QCOMPARE(images->footerText(), QStringLiteral("到底了"));
        shoot("favourites");

        QObject *tabs = m_app.find("collectTabs", screen);
        tabs->setProperty("currentIndex", 1);
        // These two models were added by modelDirectoryAndWorks and searchNamesAModel, and the
        // category below by categoryListToItsEndAndFavourite. With the lists in memory emptied,
        // their cards can appear only if the server kept them, so this slot does not pass when run
        // alone.
        const int modelId = ModelData::instance()->models("XiuRen").at(1).toMap().value("id").toInt();
        const int ishowId = ModelData::instance()->models("IShow").first().toMap().value("id").toInt();
        QTRY_VERIFY(m_app.find(QStringLiteral("modelCard_%1").arg(modelId), screen));
        QVERIFY(m_app.find(QStringLiteral("modelCard_%1").arg(ishowId), screen));
        tabs->setProperty("currentIndex", 2);
        const int type = ClassifyGuideData::instance()->categories("XiuRen").first().toMap().value("type").toInt();
        QTRY_VERIFY(m_app.find(QStringLiteral("collectAlbum_%1").arg(type), screen));

        // Removing them from their screens empties the favourites.
        RouteManager::instance()->pop();
        // The list in memory was emptied above, so this holds only because the third tab filled it
        // again from the server.
        QVERIFY(UserFavourites::instance()->isCollectAlbum(type));
        // The name is a mere placeholder: the star's state is expected to follow the type, and
        // `collected` must be true at once from the list already loaded.
        QQuickItem *category = open("/ImageCoverUpGlidePage", {{"type", type}, {"typeName", "x"}});
        auto *categoryController = m_app.findController<ImageCoverUpGlidePageController>(category);
        QVERIFY(categoryController->collected());
        press(m_app.find("collectButton", category));
        QTRY_VERIFY(!categoryController->collected());
        RouteManager::instance()->pop();
        QVERIFY(!UserFavourites::instance()->isCollectAlbum(type));
        // Emptying the list and fetching it again shows that the category is gone on the server
        // too, and not just from memory.
        user()->setCollectAlbumList({});
        std::optional<bool> loaded;
        UserFavourites::instance()->getCollectAlbumData(nullptr, [&](bool ok) { loaded = ok; });
        QTRY_VERIFY(loaded.has_value() && *loaded);
        QVERIFY(!UserFavourites::instance()->isCollectAlbum(type));
    }
};

// The .moc include after this is required: the class has Q_OBJECT inside a .cpp file, so its
// generated meta-object code must be compiled as part of this same file.
FOTARIUM_QML_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
