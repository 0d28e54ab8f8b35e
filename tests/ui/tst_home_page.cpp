// The home page end to end against fotarium-server: banner, statistics and real covers; the
// newest feed keeps its pages across tab switches; a type feed loads anew each time; refresh
// and go-to-top follow the tab in front; taps open the viewer route with the album reference.
//
// With FOTARIUM_SCREENSHOT_DIR set, the test also writes home-*.png of the page in a wide and a
// tall window, light and dark.
#include "qml_warning_guard.h"
#include "app_global.h"
#include "client_request.h"
#include "custom_cache_manager.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "image_home_random_commend_page_controller.h"
#include "image_most_new_page_controller.h"
#include "image_page_controller.h"
#include "image_random_page_controller.h"
#include "platform_registration.h"
#include "route_manager.h"
#include "server_info.h"
#include "setting_util.h"
#include "shared_preferences_util.h"
#include "theme_provider.h"
#include "screenshots.h"

#include <QAccessible>
#include <QQmlAbstractUrlInterceptor>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

extern void qml_register_types_Fotarium();

namespace {

QObject *findIn(QObject *node, const QString &name)
{
    if (!node)
        return nullptr;
    if (node->objectName() == name)
        return node;
    if (auto *item = qobject_cast<QQuickItem *>(node)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findIn(child, name))
                return found;
        }
    }
    for (QObject *child : node->children()) {
        if (qobject_cast<QQuickItem *>(child))
            continue;
        if (QObject *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

void findAllIn(QObject *node, const QString &name, QList<QQuickItem *> *out)
{
    auto *item = qobject_cast<QQuickItem *>(node);
    if (!item)
        return;
    if (item->objectName() == name)
        out->append(item);
    for (QQuickItem *child : item->childItems())
        findAllIn(child, name, out);
}

int requests(FotariumServer &server, const char *path)
{
    return int(server.log().count(QByteArray("POST ") + path + ' '));
}

// What a screen reader reads for an item.
QString accessibleName(QObject *item)
{
    QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

// The first text item below `node`.
QQuickItem *firstText(QQuickItem *node)
{
    if (!node)
        return nullptr;
    if (node->inherits("QQuickText"))
        return node;
    for (QQuickItem *child : node->childItems()) {
        if (QQuickItem *found = firstText(child))
            return found;
    }
    return nullptr;
}

// Columns of a grid view: how many of its cells fit across it.
int columnsOf(QQuickItem *view)
{
    return int((view->width() + 0.5) / view->property("cellWidth").toReal());
}

} // namespace

class TestHomePage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<FotariumServer> m_server;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_page = nullptr;

    QObject *find(const QString &name, QObject *root = nullptr) const
    {
        return findIn(root ? root : m_window->contentItem(), name);
    }
    QQuickItem *feed(int index) const
    {
        auto *loader = qobject_cast<QQuickItem *>(find(QStringLiteral("homeFeed_%1").arg(index)));
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    template <typename T>
    T *feedController(int index) const
    {
        QQuickItem *item = feed(index);
        return item ? item->property("controller").value<T *>() : nullptr;
    }
    void selectTab(int index)
    {
        find(QStringLiteral("homePages"))->setProperty("currentIndex", index);
        QTRY_COMPARE(AppGlobal::instance()->homeTabIndex(), index);
    }
    QList<QQuickItem *> covers(QQuickItem *root) const
    {
        QList<QQuickItem *> tiles;
        findAllIn(root, QStringLiteral("coverTile"), &tiles);
        return tiles;
    }
    static qreal endOf(QQuickItem *view)
    {
        return view->property("contentHeight").toReal() + view->property("originY").toReal()
            + view->property("bottomMargin").toReal() - view->height();
    }
    static void scrollToEnd(QQuickItem *view) { view->setProperty("contentY", endOf(view)); }
    bool inWindow(QQuickItem *item) const
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return item->isVisible() && item->height() > 0
            && QRectF(0, 0, m_window->width(), m_window->height()).contains(centre);
    }
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        qputenv("TMPDIR", m_home.filePath("tmp").toUtf8());
        QDir().mkpath(m_home.filePath("tmp"));
        registerPlatformServices();
        SharedPreferencesUtil::init();
        SettingUtil::instance()->init();
        CustomCacheManager::instance()->emptyCache();

        m_server = std::make_unique<FotariumServer>();
        m_server->setConfig(QJsonObject{
            {"server_info", QJsonObject{{"marquee", QStringLiteral("欢迎使用 Fotarium：每日更新高清写真，点击封面即可浏览全部图片。")}}}});
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        HttpRequest::instance()->setBaseUrl(QUrl(m_server->baseUrl()));

        // What the loading screen does before the main frame: server information, then the
        // chosen image server's bases.
        QSignalSpy done(this, &QObject::objectNameChanged);
        bool ok = false;
        ClientRequest::instance()->getServerInfo(this, [&](bool success, const QString &) {
            ok = success;
            setObjectName(QStringLiteral("serverInfo"));
        });
        QVERIFY(done.wait(10000));
        QVERIFY(ok);
        const QVariantMap imageServer = ServerInfo::instance()->imageServers().first().toMap();
        ServerInfo::instance()->setImageBases(imageServer.value("image_cover_base").toString(),
                                              imageServer.value("image_big_base").toString(),
                                              imageServer.value("image_thumbnail_base").toString());

        // As with a screen reader running: controls publish their names.
        QAccessible::setActive(true);
        qml_register_types_Fotarium();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(m_engine.get());
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Controls.Material
            import Fotarium
            ApplicationWindow {
                width: 1800
                height: 960
                visible: true
                Material.theme: ThemeProvider.dark ? Material.Dark : Material.Light
                Material.primary: ThemeProvider.primary
                Material.accent: ThemeProvider.primary
                Material.background: ThemeProvider.background
                Material.foreground: ThemeProvider.onSurface
                color: ThemeProvider.background
                ImagePage { anchors.fill: parent }
            }
        )", QUrl(QStringLiteral("qrc:/Fotarium/home_test.qml")));
        QObject *root = component.create();
        QVERIFY2(root, qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow *>(root));
        QVERIFY(m_window);
        AppGlobal::instance()->setWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_page = qobject_cast<QQuickItem *>(find(QStringLiteral("imagePage")));
        QVERIFY(m_page);
    }

    void homeShowsBannerStatisticsAndCovers()
    {
        auto *tabs = m_page->property("controller").value<ImagePageController *>()->tabs();
        const QVariantList types = ServerInfo::instance()->homeShowTypeList();
        QCOMPARE(tabs->rowCount(), 2 + types.size());
        QCOMPARE(tabs->title(2), types.first().toMap().value("title").toString());
        QCOMPARE(find(QStringLiteral("homeTab_1"))->property("text").toString(), QStringLiteral("最新"));

        // The notice runs along the bottom during the first seconds.
        QTRY_VERIFY(find(QStringLiteral("marquee")));
        QTRY_VERIFY(find(QStringLiteral("marquee"))->property("controller").value<QObject *>()->property("running").toBool());

        auto *commend = feedController<ImageHomeRandomCommendPageController>(0);
        QVERIFY(commend);
        QTRY_COMPARE_WITH_TIMEOUT(commend->model()->status(), AlbumListModel::Ready, 10000);
        QCOMPARE(commend->model()->count(), 54);

        // Real covers arrive through the cache and decode.
        QTRY_VERIFY_WITH_TIMEOUT(covers(feed(0)).size() >= 9, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                int shown = 0;
                for (QQuickItem *tile : covers(feed(0)))
                    shown += tile->property("showsCover").toBool() ? 1 : 0;
                return shown >= 9;
            }(),
            20000);

        // Statistics card first, then the six banner albums.
        auto *carousel = find(QStringLiteral("bannerCarousel"));
        QVERIFY(carousel);
        QCOMPARE(carousel->property("count").toInt(), 1 + ServerInfo::instance()->imageBanner().size());
        QObject *statistics = find(QStringLiteral("statisticsCard"));
        QVERIFY(statistics);
        const QVariantMap data = ServerInfo::instance()->imageData();
        const QString firstLine = QStringLiteral("共有") + data.value("cover_count").toString() + QStringLiteral("套写真");
        bool found = false;
        for (QQuickItem *child : qobject_cast<QQuickItem *>(statistics)->childItems().first()->childItems())
            found = found || child->property("text").toString() == firstLine;
        QVERIFY2(found, qPrintable(firstLine));
    }

    // A banner card's title sits 0.01 x H above the card's bottom edge and as far in from its
    // left edge.
    void bannerTitlesKeepTheirPlace()
    {
        QList<QQuickItem *> titles;
        QTRY_VERIFY((titles.clear(), findAllIn(feed(0), QStringLiteral("bannerTitle"), &titles), !titles.isEmpty()));
        const qreal gap = 0.01 * m_window->height();
        auto *dots = qobject_cast<QQuickItem *>(find(QStringLiteral("bannerDots")));
        auto *banner = qobject_cast<QQuickItem *>(find(QStringLiteral("homeBanner")));
        QVERIFY(dots && banner);
        const QRectF dotsArea = dots->mapRectToItem(banner, QRectF(0, 0, dots->width(), dots->height()));
        for (QQuickItem *title : std::as_const(titles)) {
            QQuickItem *card = title->parentItem();
            // A shown cover has the shade and the corners painted in: the items that draw them
            // stand in only without one (drawn over it, the shade would be doubled).
            bool coverShown = false;
            for (QQuickItem *part : card->childItems())
                coverShown = coverShown || part->property("showsCover").toBool();
            for (QQuickItem *part : card->childItems()) {
                if (part->objectName() == QLatin1String("bannerShade") || part->objectName() == QLatin1String("bannerCornerMask"))
                    QCOMPARE(part->isVisible(), !coverShown);
            }
            QCOMPARE(card->height() - (title->y() + title->height()), gap);
            QCOMPARE(title->x(), gap);
            // No title runs under the dots (the current card stands over them).
            const QRectF drawn = title->mapRectToItem(
                banner, QRectF(0, 0, qMin(title->width(), title->property("paintedWidth").toReal()), title->height()));
            if (title->isVisible() && drawn.right() > 0 && drawn.left() < banner->width())
                QVERIFY2(!drawn.intersects(dotsArea), qPrintable(title->property("text").toString()));
        }
    }

    // The statistics card has no cover: nothing asks the image server for the bare cover
    // address, a request that could only end in 404.
    void noRequestForAnEmptyCoverPath()
    {
        QTest::qWait(300);
        const QByteArray bareCover = QUrl(ServerInfo::instance()->imageCoverBase()).path().toUtf8();
        QVERIFY(!bareCover.isEmpty());
        const QByteArray log = m_server->log();
        QVERIFY2(log.contains("GET " + bareCover + '/'), "covers are fetched below the cover address");
        QCOMPARE(log.count("GET " + bareCover + ' '), 0);
    }

    // A tile laid out by anchors gets its size only once its parts are complete. A cover already
    // in the cache must still be decoded once, at the tile's size: asked for earlier, it would
    // be decoded at full size first and then again.
    void storedCoverIsDecodedOnceAtTheTilesSize_data()
    {
        // A titled tile's cover carries the scrim's height, known once the title is laid out.
        QTest::addColumn<bool>("titled");
        QTest::addRow("without a title") << false;
        QTest::addRow("with a title") << true;
    }

    void storedCoverIsDecodedOnceAtTheTilesSize()
    {
        QFETCH(bool, titled);
        // A cover the feed has shown, so it is stored.
        QString coverAddress;
        for (QQuickItem *tile : covers(feed(0))) {
            if (tile->property("showsCover").toBool())
                coverAddress = tile->property("download").value<QObject *>()->property("url").toString();
        }
        QVERIFY(!coverAddress.isEmpty());
        const QString storedName = CustomCacheManager::fileNameFor(coverAddress);
        const QString storedFile = CustomCacheManager::instance()->cachedFile(coverAddress);
        QVERIFY(!storedFile.isEmpty());

        // Every picture an Image asks for has its address resolved through the engine.
        struct LoadCounter : QQmlAbstractUrlInterceptor {
            QString name;
            int resolved = 0;
            QUrl intercept(const QUrl &url, DataType) override
            {
                // The stored file's name, whether asked for as a file or through an image provider.
                if (url.toString().contains(name))
                    ++resolved;
                return url;
            }
        } counter;
        counter.name = storedName;
        m_engine->addUrlInterceptor(&counter);
        auto removeCounter = qScopeGuard([&] { m_engine->removeUrlInterceptor(&counter); });
        const auto make = [&](const QByteArray &qml, const QVariantMap &properties) {
            QQmlComponent component(m_engine.get());
            component.setData(qml, QUrl());
            std::unique_ptr<QObject> created(component.beginCreate(m_engine->rootContext()));
            if (!created)
                qWarning() << component.errorString();
            auto *holder = qobject_cast<QQuickItem *>(created.get());
            holder->setParentItem(m_window->contentItem());
            QObject *target = holder->property("target").value<QObject *>();
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                target->setProperty(it.key().toUtf8(), it.value());
            component.completeCreate();
            return created;
        };

        // What one ask costs in resolutions: a bare Image of the stored cover at a fixed size.
        auto bare = make(QStringLiteral(R"(
            import QtQuick
            import Fotarium
            Item {
                property alias target: image
                Image { id: image; width: 150; height: 225; sourceSize: Qt.size(150, 225); source: ScaledImage.coverSource("%1") }
            })").arg(QUrl::fromLocalFile(storedFile).toString()).toUtf8(), {});
        auto *image = bare->property("target").value<QQuickItem *>();
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Image.Ready */, 10000);
        const int perAsk = counter.resolved;
        QVERIFY(perAsk > 0);
        bare.reset();

        counter.resolved = 0;
        auto holder = make(QByteArray(R"(
            import QtQuick
            import Fotarium
            Item {
                width: 150
                height: 225
                property alias target: tile
                ImageCoverItem { id: tile; anchors.fill: parent; showTitle: )") + (titled ? "true" : "false")
                               + "; title: \"秀人网 第一千二百期 海边的午后 高清写真全集\" }\n}",
                           {{"baseUrl", QString()}, {"coverUrl", coverAddress}});
        auto *tile = holder->property("target").value<QQuickItem *>();
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool(), 10000);
        QCOMPARE(counter.resolved, perAsk);
        QCOMPARE(find(QStringLiteral("coverImage"), tile)->property("sourceSize").toSize(), QSize(150, 225));
    }

    // Tabs, covers, banner cards and the floating buttons carry the names a screen reader reads.
    void controlsHaveAccessibleNames()
    {
        auto *tabs = m_page->property("controller").value<ImagePageController *>()->tabs();
        for (int i = 0; i < tabs->rowCount(); ++i)
            QCOMPARE(accessibleName(find(QStringLiteral("homeTab_%1").arg(i))), tabs->title(i));
        QCOMPARE(accessibleName(find(QStringLiteral("refreshButton"))), QStringLiteral("刷新或按F5"));
        QCOMPARE(accessibleName(find(QStringLiteral("goTopButton"))), QStringLiteral("回顶部"));

        auto *commend = feedController<ImageHomeRandomCommendPageController>(0);
        QList<QQuickItem *> tiles;
        findAllIn(feed(0), QStringLiteral("albumTile"), &tiles);
        QVERIFY(!tiles.isEmpty());
        QStringList titles;
        for (const AlbumEntry &entry : commend->model()->entries())
            titles << entry.titleText();
        for (QQuickItem *tile : std::as_const(tiles)) {
            const QString name = accessibleName(tile);
            QVERIFY2(!name.isEmpty() && titles.contains(name), qPrintable(name));
        }

        // A banner album's card is read by its title.
        QObject *card = find(QStringLiteral("bannerCard_1"));
        QVERIFY(card);
        QCOMPARE(accessibleName(card), ServerInfo::instance()->imageBanner().first().toMap().value("title").toString());
    }

    // Tab labels keep the case they are written in (Material would capitalise them).
    void tabLabelsKeepTheirCase()
    {
        auto *tabs = m_page->property("controller").value<ImagePageController *>()->tabs();
        bool mixed = false;
        for (int i = 0; i < tabs->rowCount(); ++i) {
            auto *tab = qobject_cast<QQuickItem *>(find(QStringLiteral("homeTab_%1").arg(i)));
            QVERIFY(tab);
            QQuickItem *label = firstText(tab->property("contentItem").value<QQuickItem *>());
            QVERIFY(label);
            QCOMPARE(label->property("text").toString(), tabs->title(i));
            QCOMPARE(label->property("font").value<QFont>().capitalization(), QFont::MixedCase);
            mixed = mixed || tabs->title(i) != tabs->title(i).toUpper();
        }
        QVERIFY2(mixed, "the server names at least one type in mixed case");
    }

    void tapsOpenTheViewerWithTheAlbumReference()
    {
        auto *commend = feedController<ImageHomeRandomCommendPageController>(0);
        QList<QQuickItem *> tiles;
        findAllIn(feed(0), QStringLiteral("albumTile"), &tiles);
        QVERIFY(!tiles.isEmpty());
        QSignalSpy pushes(RouteManager::instance(), &RouteManager::pushRequested);
        click(tiles.first());
        QTRY_COMPARE(pushes.count(), 1);
        QVariantMap route = pushes.first().first().toMap();
        QCOMPARE(route.value("name").toString(), QStringLiteral("/BigImage"));
        const QVariantMap ref = route.value("arguments").toMap();
        QCOMPARE(QStringList(ref.keys()), (QStringList{"coverUrl", "imageId", "title", "type"}));
        bool known = false;
        for (const AlbumEntry &entry : commend->model()->entries())
            known = known || entry.toAlbumRef() == ref;
        QVERIFY(known);

        // The statistics card does nothing; a banner album opens.
        QObject *carousel = find(QStringLiteral("bannerCarousel"));
        carousel->setProperty("currentIndex", 0);
        QTest::qWait(700); // the 500 ms transition
        pushes.clear();
        click(qobject_cast<QQuickItem *>(find(QStringLiteral("statisticsCard"))));
        QTest::qWait(100);
        QCOMPARE(pushes.count(), 0);
        auto *card = qobject_cast<QQuickItem *>(find(QStringLiteral("bannerCard_1")));
        QVERIFY(card);
        click(card);
        QTRY_COMPARE(pushes.count(), 1);
        route = pushes.first().first().toMap();
        QCOMPARE(route.value("arguments").toMap().value("imageId"),
                 ServerInfo::instance()->imageBanner().first().toMap().value("imageId"));
    }

    void newestKeepsItsPagesAcrossTabSwitches()
    {
        const int before = requests(*m_server, "/MostNewImage");
        selectTab(1);
        QTRY_VERIFY(find(QStringLiteral("goTopButton"))->property("visible").toBool());
        QVERIFY(!find(QStringLiteral("refreshButton"))->property("visible").toBool());
        auto *newest = feedController<ImageMostNewPageController>(1);
        QVERIFY(newest);
        QTRY_COMPARE_WITH_TIMEOUT(newest->model()->status(), AlbumListModel::Ready, 10000);
        QCOMPARE(newest->model()->count(), 54);

        // Scrolled to the end: the next page, then the view stays where it was.
        auto *view = qobject_cast<QQuickItem *>(find(QStringLiteral("albumGridView"), feed(1)));
        QVERIFY(view);
        // The first page arrives ahead of the paging cell: the grid stays at its top, the
        // keyboard on the first album.
        QTest::qWait(300);
        QCOMPARE(view->property("contentY").toReal(), view->property("originY").toReal() - view->property("topMargin").toReal());
        QCOMPARE(view->property("currentIndex").toInt(), 0);
        scrollToEnd(view);
        QTRY_COMPARE_WITH_TIMEOUT(newest->model()->count(), 108, 10000);
        QTRY_COMPARE(requests(*m_server, "/MostNewImage"), before + 2);
        QTest::qWait(100);
        const qreal position = view->property("contentY").toReal();
        QVERIFY(position > 0);

        // Refresh (F5) on "最新" changes nothing.
        auto *page = m_page->property("controller").value<ImagePageController *>();
        page->refresh();
        QTest::qWait(200);
        QCOMPARE(newest->model()->count(), 108);

        // Away and back: same albums, same place, no request.
        selectTab(0);
        QTRY_VERIFY(!find(QStringLiteral("goTopButton"))->property("visible").toBool());
        selectTab(1);
        QCOMPARE(feedController<ImageMostNewPageController>(1), newest);
        QCOMPARE(newest->model()->count(), 108);
        QVERIFY(qAbs(view->property("contentY").toReal() - position) < 1.0); // may snap to a whole pixel
        QTest::qWait(200);
        QCOMPARE(requests(*m_server, "/MostNewImage"), before + 2);

        // Go to top scrolls it back.
        page->goToTop();
        QTRY_COMPARE(view->property("contentY").toReal(),
                     view->property("originY").toReal() - view->property("topMargin").toReal());
    }

    void typeFeedLoadsAnewEachTimeItsTabReturns()
    {
        const int before = requests(*m_server, "/RandomImage");
        const int commendBefore = requests(*m_server, "/CoverRandom");
        selectTab(2);
        auto *random = feedController<ImageRandomPageController>(2);
        QVERIFY(random);
        QTRY_COMPARE_WITH_TIMEOUT(random->model()->status(), AlbumListModel::Ready, 10000);
        QTRY_COMPARE(requests(*m_server, "/RandomImage"), before + 1);
        QCOMPARE(random->model()->rowCount(), random->model()->count() + 1);
        QCOMPARE(random->model()->footerText(), QStringLiteral("到底了"));

        selectTab(0);
        QTRY_VERIFY(!feed(2)); // discarded when its tab leaves
        selectTab(2);
        QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server, "/RandomImage"), before + 2, 10000);

        // The refresh button reloads only the tab in front.
        auto *refresh = qobject_cast<QQuickItem *>(find(QStringLiteral("refreshButton")));
        QVERIFY(refresh->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(feedController<ImageRandomPageController>(2)->model()->status(), AlbumListModel::Ready, 10000);
        click(refresh);
        QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server, "/RandomImage"), before + 3, 10000);
        QTest::qWait(200);
        QCOMPARE(requests(*m_server, "/CoverRandom"), commendBefore);
    }

    // "回主页" puts a second home page over this one; the lower one, shown again, is still on
    // its own tab: its buttons and its refresh act on that tab's feed.
    void coveredHomePageKeepsItsOwnTab()
    {
        selectTab(2);
        QTRY_COMPARE_WITH_TIMEOUT(feedController<ImageRandomPageController>(2)->model()->status(), AlbumListModel::Ready, 10000);
        const int before = requests(*m_server, "/RandomImage");

        QQmlComponent second(m_engine.get());
        second.setData("import QtQuick\nimport Fotarium\nImagePage { }", QUrl(QStringLiteral("qrc:/Fotarium/home_test_upper.qml")));
        std::unique_ptr<QQuickItem> upper(qobject_cast<QQuickItem *>(second.create()));
        QVERIFY2(upper, qPrintable(second.errorString()));
        upper->setParentItem(m_window->contentItem());
        upper->setSize(m_page->size());
        m_page->setVisible(false); // as the navigator hides a covered screen
        QCOMPARE(AppGlobal::instance()->homeTabIndex(), 0);
        auto *upperRefresh = qobject_cast<QQuickItem *>(findIn(upper.get(), QStringLiteral("refreshButton")));
        QVERIFY(upperRefresh && upperRefresh->isVisible());
        click(upperRefresh);
        QTest::qWait(300);
        QCOMPARE(requests(*m_server, "/RandomImage"), before); // the covered page stays still

        upper.reset(); // back
        m_page->setVisible(true);
        QTRY_COMPARE(AppGlobal::instance()->homeTabIndex(), 2);
        QVERIFY(qobject_cast<QQuickItem *>(find(QStringLiteral("goTopButton")))->isVisible());
        auto *refresh = qobject_cast<QQuickItem *>(find(QStringLiteral("refreshButton")));
        QVERIFY(refresh->isVisible());
        click(refresh);
        QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server, "/RandomImage"), before + 1, 10000);
        selectTab(0);
    }

    // Resized from wide to tall and back (and to a square, which counts as wide): the
    // recommendation grid takes 9 or 3 columns whose cells share the width, and the banner's
    // current card stays in the middle of the carousel, a third of it wide or all of it.
    void shapeChangesKeepGridAndBannerInShape()
    {
        selectTab(0);
        auto *commend = feedController<ImageHomeRandomCommendPageController>(0);
        QTRY_COMPARE_WITH_TIMEOUT(commend->model()->status(), AlbumListModel::Ready, 10000);
        auto *carousel = qobject_cast<QQuickItem *>(find(QStringLiteral("bannerCarousel")));
        QVERIFY(carousel);
        // Held still, so that only the resize can move the cards.
        auto *bannerController = find(QStringLiteral("homeBanner"))->property("controller").value<QObject *>();
        QVERIFY(bannerController);
        bannerController->setProperty("autoPlay", false);

        const auto bannerProblem = [&](int cardsPerView) -> QString {
            const int current = carousel->property("currentIndex").toInt();
            auto *card = qobject_cast<QQuickItem *>(find(QStringLiteral("bannerCard_%1").arg(current), carousel));
            if (!card)
                return QStringLiteral("no card %1").arg(current);
            const qreal centre = card->mapToItem(carousel, QPointF(card->width() / 2, 0)).x();
            if (qAbs(centre - carousel->width() / 2) > 1)
                return QStringLiteral("card %1 centred at %2 in a carousel %3 wide").arg(current).arg(centre).arg(carousel->width());
            if (qAbs(card->width() - carousel->width() / cardsPerView) > 1)
                return QStringLiteral("card %1 is %2 wide in a carousel %3 wide").arg(current).arg(card->width()).arg(carousel->width());
            return QString();
        };

        struct Shape { int width; int height; int columns; int cardsPerView; };
        const Shape shapes[] = {{1800, 960, 9, 3}, {600, 960, 3, 1}, {1800, 960, 9, 3}, {500, 960, 3, 1}, {960, 960, 9, 3}};
        for (const Shape &shape : shapes) {
            m_window->resize(shape.width, shape.height);
            auto *view = qobject_cast<QQuickItem *>(find(QStringLiteral("albumGridView"), feed(0)));
            QVERIFY(view);
            QTRY_COMPARE_WITH_TIMEOUT(columnsOf(view), shape.columns, 2000);
            const qreal cells = view->property("cellWidth").toReal() * shape.columns;
            QVERIFY2(cells <= shape.width + 1 && cells >= 0.9 * shape.width,
                     qPrintable(QStringLiteral("%1 cells %2 px wide in a window %3 wide")
                                    .arg(shape.columns).arg(cells / shape.columns).arg(shape.width)));
            QTRY_VERIFY(!carousel->property("moving").toBool());
            QTest::qWait(100);
            // (After a resize the carousel may still be gliding back onto its card.)
            QTRY_VERIFY2(bannerProblem(shape.cardsPerView).isEmpty(), qPrintable(bannerProblem(shape.cardsPerView)));
        }
        m_window->resize(1800, 960);
        bannerController->setProperty("autoPlay", true);
    }

    // In the narrowest tall window the paging cell of the newest feed reads "上拉加载更多" in
    // full, inside its cell.
    void pagingCellReadsInFullInATallWindow()
    {
        selectTab(1);
        m_window->resize(500, 960);
        auto *newest = feedController<ImageMostNewPageController>(1);
        QVERIFY(newest);
        QTRY_COMPARE_WITH_TIMEOUT(newest->model()->status(), AlbumListModel::Ready, 10000);
        QVERIFY(newest->model()->count() < newest->model()->totalCount());
        auto *view = qobject_cast<QQuickItem *>(find(QStringLiteral("albumGridView"), feed(1)));
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(columnsOf(view), 3, 2000);
        const int before = requests(*m_server, "/MostNewImage");

        // The last row comes into view without reaching the very end (which asks for more).
        const auto end = [&] { return endOf(view); };
        view->setProperty("contentY", end() - 20);
        QTRY_VERIFY(find(QStringLiteral("gridFooterCell"), feed(1)));
        auto *footer = qobject_cast<QQuickItem *>(find(QStringLiteral("gridFooterCell"), feed(1)));
        QQuickItem *label = firstText(footer);
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("上拉加载更多"));
        QVERIFY(!label->property("truncated").toBool());
        const QRectF cell = footer->mapRectToScene(QRectF(0, 0, footer->width(), footer->height()));
        const QRectF painted = label->mapRectToScene(label->boundingRect());
        QVERIFY2(painted.left() >= cell.left() - 0.5 && painted.right() <= cell.right() + 0.5,
                 qPrintable(QStringLiteral("text from %1 to %2, cell from %3 to %4")
                                .arg(painted.left()).arg(painted.right()).arg(cell.left()).arg(cell.right())));
        QTest::qWait(100);
        QCOMPARE(requests(*m_server, "/MostNewImage"), before);
        m_window->resize(1800, 960);
        selectTab(0);
    }

    // The next page of the newest feed fails (the server cannot be reached for a moment): the
    // last cell says so instead of inviting to pull, and a tap on it asks again.
    void failedNextPageIsToldInTheLastCellAndRetriedByATap()
    {
        selectTab(1);
        auto *newest = feedController<ImageMostNewPageController>(1);
        QVERIFY(newest);
        QTRY_COMPARE_WITH_TIMEOUT(newest->model()->status(), AlbumListModel::Ready, 10000);
        const int count = newest->model()->count();
        QVERIFY(count < newest->model()->totalCount());
        auto *view = qobject_cast<QQuickItem *>(find(QStringLiteral("albumGridView"), feed(1)));
        QVERIFY(view);

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        HttpRequest::instance()->setBaseUrl(unreachable);
        scrollToEnd(view);
        QTRY_VERIFY_WITH_TIMEOUT(newest->model()->footerFailed(), 10000);
        HttpRequest::instance()->setBaseUrl(QUrl(m_server->baseUrl()));
        QCOMPARE(newest->model()->count(), count);

        QQuickItem *footer = nullptr;
        QTRY_VERIFY((footer = qobject_cast<QQuickItem *>(find(QStringLiteral("gridFooterCell"), feed(1)))));
        QTRY_COMPARE(firstText(footer)->property("text").toString(), QStringLiteral("加载失败, 点击重试"));
        // The failed cell may have been laid out below the end scrolled to before it existed;
        // a person scrolls it into sight before tapping it.
        QTRY_VERIFY((scrollToEnd(view), inWindow(footer)));
        const int before = requests(*m_server, "/MostNewImage");
        click(footer);
        QTRY_COMPARE_WITH_TIMEOUT(newest->model()->count(), count + 54, 10000);
        QCOMPARE(requests(*m_server, "/MostNewImage"), before + 1);
        QVERIFY(!newest->model()->footerFailed());
        selectTab(0);
    }

    void screenshots()
    {
        if (!Screenshots::requested())
            QSKIP("FOTARIUM_SCREENSHOT_DIR not set");
        selectTab(0);
        struct Shot { const char *name; int width; int height; int brightness; };
        const Shot shots[] = {
            {"home-wide-light", 1800, 960, SettingUtil::AlwaysLight},
            {"home-tall-light", 600, 960, SettingUtil::AlwaysLight},
            {"home-wide-dark", 1800, 960, SettingUtil::AlwaysDark},
            {"home-tall-dark", 600, 960, SettingUtil::AlwaysDark},
        };
        for (const Shot &shot : shots) {
            SettingUtil::instance()->setBrightness(shot.brightness);
            ThemeProvider::instance()->notify();
            m_window->resize(shot.width, shot.height);
            auto *commend = feedController<ImageHomeRandomCommendPageController>(0);
            commend->loadDataAsync();
            QTRY_COMPARE_WITH_TIMEOUT(commend->model()->status(), AlbumListModel::Ready, 10000);
            Screenshots::save(m_window.get(), QLatin1String(shot.name), 3000);
        }
        selectTab(1);
        m_window->resize(1800, 960);
        Screenshots::save(m_window.get(), QStringLiteral("home-newest-wide-dark"), 3000);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_engine.reset();
    }
};

FOTARIUM_QML_TEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
