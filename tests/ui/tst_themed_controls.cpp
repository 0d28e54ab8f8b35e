// The shared look of the catalogue screens in the whole application against fotarium-server:
// every grid's scroll bar (always shown, draggable, in the theme's primary colour, at the
// thickness its screen sets), the outlined search field whose label floats up, and the model
// directory's tab bar, which keeps one height whichever tab is selected.
// With FOTARIUM_SCREENSHOT_DIR=<folder> the tests also write screenshots there.
#include "qml_warning_guard.h"
#include "aes_encrypt.h"
#include "app_harness.h"
#include "contrast_audit.h"
#include "fotarium_server.h"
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
#include <QMetaEnum>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QtTest>

namespace {


// Every item below `root`, delegates of item views included (they are no QObject children).
void collect(QQuickItem *root, QList<QQuickItem *> *out)
{
    // A null root adds nothing, so a search below an item that does not exist, such as the parent
    // of an unparented scroll bar, ends in an empty list and a null result instead of a crash.
    if (!root)
        return;
    // Each item goes in before its children, so the list is in depth-first order and starts with
    // `root` itself. The helpers below return the first match, which makes the order part of their
    // result.
    out->append(root);
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        collect(child, out);
}

// Gives the first match in the order of collect(), `root` included, or null. It is a snapshot of
// the tree at the time of the call: items created later need another call, which is why the tests
// repeat the search inside QTRY_ macros.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> items;
    collect(root, &items);
    for (QQuickItem *item : std::as_const(items)) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

// The first vertical scroll bar below `root` that is on screen.
QQuickItem *shownScrollBar(QQuickItem *root)
{
    QList<QQuickItem *> items;
    collect(root, &items);
    for (QQuickItem *item : std::as_const(items)) {
        // The class is tested by its meta-object name, because the scroll bar's C++ class is
        // private to Qt Quick Controls. A QML type built on ScrollBar still passes, while hidden
        // bars of other tabs and horizontal bars are passed over.
        if (item->inherits("QQuickScrollBar") && AppHarness::isShown(item)
            && item->property("orientation").toInt() == Qt::Vertical)
            return item;
    }
    return nullptr;
}

// The view a bar scrolls: the nearest flickable among its parent's descendants.
QQuickItem *flickableOf(QQuickItem *bar)
{
    QList<QQuickItem *> items;
    // The search starts at the bar's parent and includes it. A bar attached to a flickable, whose
    // parent is that flickable, finds it at once, and a bar placed beside its view finds the view
    // among its siblings.
    collect(bar->parentItem(), &items);
    for (QQuickItem *item : std::as_const(items)) {
        if (item->inherits("QQuickFlickable") && AppHarness::isShown(item))
            return item;
    }
    return nullptr;
}

} // namespace

// One application and one server serve every case. initTestCase() fills the members once, and each
// case hands what it needs to the signed-in user before it opens its screen. The window is
// expected to be 500 x 960 between cases, so a case that resizes it has to put that size back.
class TestThemedControls : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    QVariantMap m_model;
    QVariantList m_history;
    // Read from the server after registration. The user object gets it together with the account
    // name before the favourites are opened.
    int m_userId = 0;
    // The models and categories are made up locally and exist only in the user object. The ids
    // start at 900 and the portrait addresses are empty, which is what brings up the placeholder
    // cards.
    QVariantList m_models;
    QVariantList m_categories;

    static QJsonObject post(const QString &path, const QJsonObject &body) { return AppHarness::post(path, body); }

    QQuickItem *open(const QString &route, const QVariantMap &arguments = {})
    {
        // The whole stack is replaced, so a screen left by the previous case cannot be found in
        // place of the new one. The result has to be verified before use, since the wait ends
        // after 8 seconds.
        RouteManager::instance()->pushAndRemoveAll(route, arguments);
        return m_app.waitForScreen(route, 8000);
    }

    void click(QQuickItem *target) const
    {
        // A failing QVERIFY in a helper returns from the helper only. The failure is recorded, but
        // the calling test runs on to its own next check.
        QVERIFY(AppHarness::isShown(target));
        // The mouse functions of Qt Test take window coordinates, so the item's own centre is
        // mapped to the scene first. An unscaled item of 100 x 40 standing at (20, 10) is clicked
        // at (70, 30).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // A skip in initTestCase() skips all cases of the class, so a build without the server
        // reports skipped tests instead of failures.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(loader);
        // The start-up sequence has to end before the test changes the image addresses and opens
        // its own screens, otherwise both would work on the same application state at once.
        QTRY_VERIFY_WITH_TIMEOUT(!loader->running(), 15000);
        const QString base = m_server.baseUrl();
        ServerInfo::instance()->setImageBases(base + "/img/cover", base + "/img/big", base + "/img/thumb");

        // A signed-in user (the favourite albums come from the server for an account).
        const QJsonObject registered = post("/UserRegister", {{"email", "bars@example.com"}, {"account", "barowner"},
                                                              {"password", "bars1234"}, {"nickName", "滚动"}, {"sex", 0}});
        QVERIFY(registered.value("RegisterResult").toBool());
        post("/UserLoginCheck", {{"account", "barowner"}, {"email", ""}, {"password", "bars1234"}});
        // Here the reply's "data" is itself the encrypted text. The newest-albums reply below has
        // an object in "data" and the encrypted text one level deeper, under "list".
        const auto info = AesEncrypt::decryptJson(
            post("/UserAllInfo", {{"account", "barowner"}}).value("data").toString());
        QVERIFY(info && info->isObject());
        m_userId = info->toObject().value("UserID").toInt();
        QVERIFY(m_userId > 0);

        // Long local lists, so the grids have something to scroll in a tall window.
        const QJsonObject page = post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 60}});
        const auto list = AesEncrypt::decryptJson(page.value("data").toObject().value("list").toString());
        QVERIFY(list && list->isArray());
        QVariantList history;
        for (const QJsonValue &entry : list->toArray()) {
            const QJsonObject album = entry.toObject();
            // Only the four fields an album entry needs are copied, and the numbers are converted
            // to int, because a JSON number would otherwise arrive in the QVariant as a double.
            history << QVariantMap{{"type", album.value("type").toInt()}, {"imageId", album.value("imageId").toInt()},
                                   {"title", album.value("title").toString()}, {"coverUrl", album.value("coverUrl").toString()}};
        }
        // The history row of the scroll bar test needs content more than twice as high as its
        // view. Checking the length here makes a short server list fail with a clear cause instead
        // of as a missing scroll range later.
        QVERIFY(history.size() >= 30);
        m_history = history;
        // Sixty entries each, with ids 900 to 959, give the two local grids enough rows to scroll.
        for (int i = 0; i < 60; ++i) {
            m_models << QVariantMap{{"id", 900 + i}, {"name", QStringLiteral("收藏模特%1").arg(i)}, {"headImageUrl", QString()}};
            m_categories << QVariantMap{{"type", 900 + i}, {"type_name", QStringLiteral("合集%1").arg(i)}};
        }

        const QVariantList tabs = ModelData::instance()->tabs();
        QVERIFY(!tabs.isEmpty());
        const QString member = tabs.first().toMap().value("member").toString();
        // The directory's lists arrive asynchronously, so the first tab's list is awaited before
        // its first model is taken. That model later serves as the argument of the works page, and
        // its name as the search text.
        QTRY_VERIFY_WITH_TIMEOUT(!ModelData::instance()->models(member).isEmpty(), 15000);
        const QVariantList firstList = ModelData::instance()->models(member);
        const QVariantMap model = firstList.first().toMap();
        m_model = {{"id", model.value("id")}, {"name", model.value("name")}, {"headImageUrl", model.value("headImageUrl")}};
        m_app.resize(500, 960);
    }

    // The favourite categories' pink tiles and the cards of models without a portrait (each
    // shows the name's first character) read in both themes; a missing portrait's card is no
    // glaring light card in the dark theme.
    void favouriteTilesAndPortraitPlaceholdersRead_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("dark");
        // Two themes by two tabs make four rows. The tab number and the owner name belong
        // together: 1 is the models page and 2 the categories page.
        for (const bool dark : {false, true}) {
            QTest::addRow("favourite categories %s", dark ? "dark" : "light") << 2 << "collectAlbumPage" << dark;
            QTest::addRow("models without portraits %s", dark ? "dark" : "light") << 1 << "collectModelPage" << dark;
        }
    }
    void favouriteTilesAndPortraitPlaceholdersRead()
    {
        QFETCH(int, tab);
        QFETCH(QString, owner);
        QFETCH(bool, dark);
        const int brightness = SettingUtil::instance()->brightness();
        SettingUtil::instance()->setBrightness(dark ? SettingUtil::AlwaysDark : SettingUtil::AlwaysLight);
        // Storing the brightness and telling the theme about it are two steps. The tests do both
        // before they look at any colour.
        ThemeProvider::instance()->notify();
        User *user = UserManager::instance()->user();
        user->setAccount(QStringLiteral("barowner"));
        user->setUserId(m_userId);
        // The lists are set before the screen opens, so its pages are built with the sixty entries
        // already there.
        user->setCollectModelList(m_models);
        user->setCollectAlbumList(m_categories);
        QQuickItem *screen = open(QStringLiteral("/CollectMainPage"));
        QVERIFY(screen);
        QQuickItem *tabs = findItem(screen, QStringLiteral("collectTabs"));
        QVERIFY(tabs);
        tabs->setProperty("currentIndex", tab);
        QQuickItem *ownerItem = nullptr;
        // The assignment inside the retried condition is intended. A tab's page may appear only
        // after the switch, so each attempt searches again, and the last one leaves the shown item
        // in `ownerItem`.
        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(ownerItem = findItem(screen, owner)), 8000);
        QTest::qWait(600); // the page's slide and the theme's glide
        if (tab == 1) {
            QQuickItem *placeholder = findItem(ownerItem, QStringLiteral("portraitPlaceholder"));
            QVERIFY(placeholder && AppHarness::isShown(placeholder));
            // The placeholder's parent is the card whose colour matters. QColor::lightness() runs
            // from 0 to 255, so a value below 128 puts the card in the darker half; the light
            // theme has no such bound.
            const QColor card = placeholder->parentItem()->property("color").value<QColor>();
            if (dark)
                QVERIFY2(card.lightness() < 128, qPrintable(card.name()));
        }
        int judged = 0;
        const auto faint = ContrastAudit::audit(ownerItem, ContrastAudit::kMinimumRatio, &judged);
        // An empty list of findings would also come from an audit that met no text at all. The
        // count shows that something was really judged.
        QVERIFY(judged > 0);
        QVERIFY2(faint.isEmpty(), qPrintable(ContrastAudit::describe(faint)));
        SettingUtil::instance()->setBrightness(brightness);
        ThemeProvider::instance()->notify();
    }

    // A tooltip reads in both themes (light text on the style's dark grey), and a modal popup
    // (here the user-centre drawer) darkens the page beneath it in both, never a light wash.
    void tooltipsAndModalDimRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void tooltipsAndModalDimRead()
    {
        QFETCH(bool, dark);
        const int brightness = SettingUtil::instance()->brightness();
        // Whatever happens, the next cases get the tall window and the brightness they expect.
        const auto restore = qScopeGuard([&] {
            SettingUtil::instance()->setBrightness(brightness);
            ThemeProvider::instance()->notify();
            m_app.resize(500, 960);
        });
        SettingUtil::instance()->setBrightness(dark ? SettingUtil::AlwaysDark : SettingUtil::AlwaysLight);
        ThemeProvider::instance()->notify();
        m_app.resize(1800, 960);
        QQuickItem *frame = open(QStringLiteral("/"));
        QVERIFY(frame);
        QQuickItem *button = nullptr;
        QTRY_VERIFY(AppHarness::isShown(button = findItem(frame, QStringLiteral("action_search"))));
        QTest::qWait(400); // the theme's glide
        // The button's tooltip, as hovering shows it (the one the application's buttons share).
        QQmlExpression shared(qmlContext(button), button, QStringLiteral("ToolTip.toolTip"));
        // The shared tooltip is reached through an attached property, which C++ can only read by
        // evaluating QML. The expression runs in the button's own context because the name
        // `ToolTip` is resolved through the imports of that QML file.
        QObject *tip = shared.evaluate().value<QObject *>();
        QVERIFY2(tip && !shared.hasError(), qPrintable(shared.error().toString()));
        // The parent has to be set before the tooltip becomes visible: a popup finds its window
        // and its place through its parent item.
        tip->setProperty("parent", QVariant::fromValue(button));
        tip->setProperty("text", button->property("text"));
        tip->setProperty("visible", true);
        // `opened` turns true only when the enter transition has finished, while `visible` is true
        // from its beginning. Colours read earlier could still be half faded.
        QTRY_VERIFY(tip->property("opened").toBool());
        auto *tipText = tip->property("contentItem").value<QQuickItem *>();
        QVERIFY(tipText);
        QCOMPARE(tipText->property("text").toString(), QStringLiteral("搜索"));
        QTest::qWait(200);
        int judged = 0;
        const auto faint = ContrastAudit::audit(tipText, ContrastAudit::kMinimumRatio, &judged);
        // The audit starts at the tooltip's text item, so exactly one text can be judged. Another
        // number would mean that it looked at something else or at nothing.
        QCOMPARE(judged, 1);
        QVERIFY2(faint.isEmpty(), qPrintable(ContrastAudit::describe(faint)));
        tip->setProperty("visible", false);

        // The drawer's dim over the page: darker than the page in both themes.
        QObject *drawer = m_app.find(QStringLiteral("customDrawer"), frame);
        QVERIFY(drawer);
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY_WITH_TIMEOUT(drawer->property("opened").toBool(), 5000);
        QQuickItem *dimmer = nullptr;
        // The lambda is called anew on each retry. The dim has no object name, so it is recognised
        // by its place and type: a visible rectangle directly in the window's overlay that is not
        // the item of a popup.
        QTRY_VERIFY([&] {
            for (QQuickItem *child : m_app.window()->contentItem()->childItems()) {
                if (!child->inherits("QQuickOverlay"))
                    continue;
                for (QQuickItem *c : child->childItems()) {
                    if (c->isVisible() && c->inherits("QQuickRectangle") && !c->inherits("QQuickPopupItem"))
                        dimmer = c;
                }
            }
            return dimmer != nullptr;
        }());
        // The dim fades in. Its colour is compared only at full opacity, since a half-faded dim
        // would darken the page less than the user finally sees.
        QTRY_COMPARE(dimmer->opacity(), 1.0);
        QColor page = ThemeProvider::instance()->background();
        page.setAlphaF(1.0);
        const QColor wash = dimmer->property("color").value<QColor>();
        // The dim's alpha and the item's opacity multiply before the colour is laid over the
        // opaque page. Half-transparent black over a grey of 240 gives 120 and passes;
        // half-transparent white over a dark grey of 30 gives about 142 and fails.
        const QColor seen = ContrastAudit::composite(QColor::fromRgbF(wash.redF(), wash.greenF(), wash.blueF(), wash.alphaF() * dimmer->opacity()), page);
        QVERIFY2(ContrastAudit::relativeLuminance(seen) < ContrastAudit::relativeLuminance(page),
                 qPrintable(QStringLiteral("page %1 turns %2 under the dim").arg(page.name(), seen.name())));
        QTest::keyClick(m_app.window(), Qt::Key_Escape);
        // Waiting until the drawer is invisible, not merely closing, keeps its overlay from
        // covering the screen of the next case.
        QTRY_VERIFY_WITH_TIMEOUT(!drawer->property("visible").toBool(), 5000);
    }

    void scrollBarOfEveryGrid_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("argumentsKind");
        QTest::addColumn<int>("tab");            // CollectMainPage tab, -1 for none
        QTest::addColumn<QString>("owner");       // the item the bar's view sits in
        QTest::addColumn<qreal>("widthShare");    // thickness as a share of the window width, 0: 8 px
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("mustScroll");     // the content is long enough to drag

        // A share of 0.01 in the 500 px window means a bar 5 px thick, and 0.0 stands for the
        // fixed 8 px. `mustScroll` is true only for lists whose length initTestCase() controls or
        // checks; the other rows take what the server or the album list gives.
        QTest::addRow("favourite albums") << "/CollectMainPage" << "" << 0 << "collectImagePage" << 0.01 << 10.0 << false;
        QTest::addRow("favourite models") << "/CollectMainPage" << "" << 1 << "collectModelPage" << 0.0 << 10.0 << true;
        QTest::addRow("favourite categories") << "/CollectMainPage" << "" << 2 << "collectAlbumPage" << 0.0 << 10.0 << true;
        QTest::addRow("history") << "/HistoryMainPage" << "" << -1 << "historyImagePage" << 0.0 << 10.0 << true;
        QTest::addRow("model directory") << "/ModelMainPage" << "" << -1 << "modelPages" << 0.0 << 10.0 << false;
        QTest::addRow("model works") << "/ModelWorksPage" << "model" << -1 << "modelWorksPage" << 0.0 << 10.0 << false;
        QTest::addRow("search results") << "/SearchResultPage" << "search" << -1 << "searchResultPage" << 0.0 << 10.0 << false;
        QTest::addRow("message board") << "/MessageBoardPage" << "" << -1 << "noteList" << 0.01 << 8.0 << false;
    }

    void scrollBarOfEveryGrid()
    {
        QFETCH(QString, route);
        QFETCH(QString, argumentsKind);
        QFETCH(int, tab);
        QFETCH(QString, owner);
        QFETCH(qreal, widthShare);
        QFETCH(qreal, radius);
        QFETCH(bool, mustScroll);

        User *user = UserManager::instance()->user();
        user->setAccount(QStringLiteral("barowner"));
        user->setUserId(m_userId);
        // All lists are set for each row, whichever screen it opens, so no row depends on what an
        // earlier one left in the user object.
        user->setHistoryImageList(m_history);
        user->setCollectModelList(m_models);
        user->setCollectAlbumList(m_categories);
        QVariantMap arguments;
        // The table holds a word instead of the argument map itself: "model" passes the stored
        // model and "search" passes that model's name as the text to look for.
        if (argumentsKind == QLatin1String("model"))
            arguments = m_model;
        else if (argumentsKind == QLatin1String("search"))
            arguments = {{"text", m_model.value("name")}};
        QQuickItem *screen = open(route, arguments);
        QVERIFY(screen);
        if (tab >= 0) {
            QQuickItem *tabs = findItem(screen, QStringLiteral("collectTabs"));
            QVERIFY(tabs);
            tabs->setProperty("currentIndex", tab);
        }
        QQuickItem *ownerItem = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(ownerItem = findItem(screen, owner)), 8000);
        QQuickItem *bar = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((bar = shownScrollBar(ownerItem)), qPrintable(owner + " shows no scroll bar"), 8000);
        // A tab's page has slid into the window.
        QTRY_VERIFY(bar->mapToScene(QPointF(bar->width(), 0)).x() <= m_app.window()->width() + 0.5);
        // Qt's own ScrollBar has no `thickness` property. An invalid value therefore means that
        // the screen uses a plain bar instead of the themed one.
        QVERIFY2(bar->property("thickness").isValid(), "not the application's themed scroll bar");

        const qreal expectedWidth = widthShare > 0 ? widthShare * m_app.window()->width() : 8.0;
        QTRY_COMPARE(bar->width(), expectedWidth);
        // The policy enumeration belongs to a private class, so its value is looked up by name in
        // the bar's meta-object. An unknown name would give -1 and fail the comparison.
        const QMetaEnum policies = bar->metaObject()->enumerator(bar->metaObject()->indexOfEnumerator("Policy"));
        QCOMPARE(bar->property("policy").toInt(), policies.keyToValue("AlwaysOn"));
        QVERIFY(bar->property("interactive").toBool());
        auto *handle = bar->property("contentItem").value<QQuickItem *>();
        QVERIFY(handle);
        QVERIFY(AppHarness::isShown(handle));
        // Some styles fade the handle out while nobody scrolls or hovers. Full opacity here,
        // without any pointer over the bar, proves that it stays drawn.
        QCOMPARE(handle->opacity(), 1.0);
        QCOMPARE(handle->width(), expectedWidth);
        QCOMPARE(handle->property("radius").toReal(), radius);
        QCOMPARE(handle->property("color").value<QColor>(), ThemeProvider::instance()->primary());

        QQuickItem *view = flickableOf(bar);
        QVERIFY(view);
        // `size` is the visible share of the content: a view of 900 px over content of 4500 px
        // gives 0.2. Below 0.5 there are more than two screenfuls. This first reading only feeds
        // the failure message; the condition reads the property afresh.
        const qreal size = bar->property("size").toReal();
        if (mustScroll)
            QTRY_VERIFY2(bar->property("size").toReal() < 0.5,
                         qPrintable(QStringLiteral("size %1, %2 items, content %3 in %4").arg(size)
                                        .arg(view->property("count").toInt())
                                        .arg(view->property("contentHeight").toReal()).arg(view->height())));
        // At a size of 1 all content fits and there is nothing to drag. The look of the bar has
        // been checked by then, so the row ends here as passed.
        if (bar->property("size").toReal() >= 1.0)
            return;
        // Dragging the handle scrolls the view.
        const qreal before = view->property("contentY").toReal();
        // The handle is gripped at its centre and pulled down 150 px in ten steps, because a
        // single jump is no realistic drag. The content moves by about the distance divided by the
        // size, so at 0.5 this is some 300 px, well above the 50 px asked for.
        const QPoint grab = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(m_app.window(), Qt::LeftButton, Qt::NoModifier, grab);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(m_app.window(), grab + QPoint(0, step * 15), 10);
        QTest::mouseRelease(m_app.window(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 150));
        QTRY_VERIFY2(view->property("contentY").toReal() > before + 50,
                     qPrintable(QStringLiteral("contentY %1 -> %2").arg(before).arg(view->property("contentY").toReal())));
        if (route == QLatin1String("/CollectMainPage") && tab == 1)
            Screenshots::save(m_app.window(), QStringLiteral("favourites-tall-dark"));
    }

    // The field is outlined all round; its label sits inside while the field is empty and
    // unfocused, and floats above the text while it has the focus or holds text.
    void searchFieldLabelFloats()
    {
        QQuickItem *page = open(QStringLiteral("/SearchPage"));
        QVERIFY(page);
        QQuickItem *field = findItem(page, QStringLiteral("searchInput"));
        QVERIFY(field);
        QQuickItem *label = findItem(field, QStringLiteral("floatingLabel"));
        QQuickItem *outline = findItem(field, QStringLiteral("fieldOutline"));
        QVERIFY(label && outline);
        QCOMPARE(label->property("text").toString(), QStringLiteral("请输入搜索内容"));
        QVERIFY(AppHarness::isShown(outline));
        // `border` is a grouped property: its value is an object of its own, and the width and the
        // colour are read from that object in a second step.
        QVERIFY(outline->property("border").value<QObject *>()->property("width").toReal() >= 1);
        QCOMPARE(field->property("placeholderText").toString(), QString()); // no second text under the label

        // Measures the label's middle from the top edge of the outline. Floated, it is about 0;
        // inside, it is half the outline's height, for example 28 in a field 56 px high. Both
        // lambdas read the live item, so the QTRY_ macros can follow the animation.
        const auto labelCentre = [&] { return label->mapToItem(outline, QPointF(0, label->height() / 2)).y(); };
        const auto fontSize = [&] { return label->property("font").value<QFont>().pixelSize(); };

        // The field holds the focus when the screen opens: the label is up, on the outline.
        QTRY_VERIFY(field->hasActiveFocus());
        QTRY_VERIFY(qAbs(labelCentre()) < 2);
        // The size of the floated label is kept as the reference for the two later states: larger
        // when the label sits inside, and the same again when it floats because of the text.
        const int floatedSize = fontSize();
        QCOMPARE(outline->property("border").value<QObject *>()->property("color").value<QColor>(),
                 ThemeProvider::instance()->primary());
        // This detour changes the theme, the window and the text, and undoes all three. The checks
        // after it rely on an empty field in the tall window.
        if (Screenshots::requested()) {
            const int brightness = SettingUtil::instance()->brightness();
            SettingUtil::instance()->setBrightness(SettingUtil::AlwaysLight);
            ThemeProvider::instance()->notify();
            m_app.resize(1800, 960);
            field->setProperty("text", QStringLiteral("秀人"));
            Screenshots::save(m_app.window(), QStringLiteral("search-wide-light"), 800);
            field->setProperty("text", QString());
            m_app.resize(500, 960);
            SettingUtil::instance()->setBrightness(brightness);
            ThemeProvider::instance()->notify();
        }

        // Empty and without the focus: the label sits inside, as large as the text.
        click(findItem(page, QStringLiteral("descBox"))); // the box takes the focus
        QTRY_VERIFY(!field->hasActiveFocus());
        click(findItem(page, QStringLiteral("descBox"))); // and back to the order it had
        QTRY_VERIFY(qAbs(labelCentre() - outline->height() / 2) < 2);
        QVERIFY(fontSize() > floatedSize);

        // Holding text without the focus: up again.
        field->setProperty("text", QStringLiteral("关键词"));
        QTRY_VERIFY(qAbs(labelCentre()) < 2);
        QCOMPARE(fontSize(), floatedSize);
        // Emptying the field while it is unfocused sends the label back inside, so its place
        // follows the present text and not the fact that something was once entered.
        field->setProperty("text", QString());
        QTRY_VERIFY(qAbs(labelCentre() - outline->height() / 2) < 2);
    }

    // Selecting a tab (larger label) never changes the tab bar's height, so the grid below
    // stays where it is.
    void modelTabsKeepOneHeight()
    {
        // Both the wide and the tall layout are checked, each on a newly opened screen, so the
        // reference height is taken separately for each width.
        for (const QSize size : {QSize(1800, 960), QSize(500, 960)}) {
            m_app.resize(size.width(), size.height());
            QQuickItem *page = open(QStringLiteral("/ModelMainPage"));
            QVERIFY(page);
            QQuickItem *tabs = findItem(page, QStringLiteral("modelTabs"));
            QQuickItem *pages = findItem(page, QStringLiteral("modelPages"));
            QVERIFY(tabs && pages);
            QTRY_VERIFY(AppHarness::isShown(tabs));
            const int count = tabs->property("count").toInt();
            // The loop below would pass without checking anything if the bar were empty, so the
            // number of tabs is fixed first.
            QCOMPARE(count, 7);
            // Height and grid position are read once, before any tab is selected by the test. Each
            // later selection is compared with these values, so small shifts cannot add up
            // unnoticed.
            const qreal height = tabs->height();
            const qreal gridTop = pages->mapToScene(QPointF(0, 0)).y();
            for (int index = 0; index < count; ++index) {
                tabs->setProperty("currentIndex", index);
                // Gives the event loop a moment to lay the bar out again with the newly enlarged
                // label before it is measured.
                QTest::qWait(20);
                QVERIFY2(tabs->height() == height, qPrintable(QStringLiteral("tab %1: %2 instead of %3").arg(index).arg(tabs->height()).arg(height)));
                QCOMPARE(pages->mapToScene(QPointF(0, 0)).y(), gridTop);
                // Every label fits the bar.
                auto *button = qvariant_cast<QQuickItem *>(tabs->property("currentItem"));
                QVERIFY(button);
                QVERIFY(button->height() <= height);
                auto *content = button->property("contentItem").value<QQuickItem *>();
                // The label's implicit height is what its text needs. Needing no more than the
                // button, which is no higher than the bar, means that the selected label is not
                // cut off.
                QVERIFY(content && content->property("implicitHeight").toReal() <= button->height());
            }
        }
        m_app.resize(500, 960);
    }
};

FOTARIUM_QML_TEST_MAIN(TestThemedControls)
#include "tst_themed_controls.moc"
