// "下载整套" in both viewers and the downloads panel, in the real window against
// fotarium-server: the press saves the album into "<Downloads>/<title>/" and opens the panel,
// whose row shows the progress and then the outcome with the toast; the main frame's app bar
// opens and closes the panel; cancel from the panel; the panel in light and dark passes the
// accessibility and contrast audits.
#include "accessibility_audit.h"
#include "aes_encrypt.h"
#include "album_downloads.h"
#include "album_save_names.h"
#include "app_harness.h"
#include "contrast_audit.h"
#include "fotarium_server.h"
#include "qml_warning_guard.h"
#include "route_manager.h"
#include "screenshots.h"
#include "server_info.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "toast.h"
#include "user.h"
#include "user_manager.h"
#include "load_data_page_controller.h"

#include <QAccessible>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QtTest>

namespace {
// Registered in initTestCase and sent again by pathsOf with its image-list request, so both must
// use the same account.
constexpr const char *kAccount = "panel_user";
}

// One window and one server serve the whole class, and the tests run in the order they are
// declared. init() resets the panel, faults, toast and theme between tests, but not the rows of
// AlbumDownloads or the saved files. panelPassesTheAudits depends on that: it saves nothing itself
// and waits for the row that the landscape run left for the first album.
class TestAlbumDownloadsPanel : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    // Exactly three, filled by initTestCase: index 0 for the landscape viewer and the audits, 1
    // for the portrait viewer, 2 for the cancel test, which so works on an entry the viewer tests
    // do not save.
    QList<QVariantMap> m_albums; // the newest albums

    // Goes through the settings page first, so that a viewer left by an earlier test is off the
    // route stack, and resizes before the push, so that the viewer is made at its final size.
    // Callers check the returned screen themselves.
    QQuickItem *openAlbum(const QVariantMap &album, QSize window)
    {
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/SettingPage"));
        m_app.waitForScreen(QStringLiteral("/SettingPage"));
        m_app.resize(window.width(), window.height());
        RouteManager::instance()->push(QStringLiteral("/BigImage"), album);
        return m_app.waitForScreen(QStringLiteral("/BigImage"));
    }

    // Sends a real mouse click to the middle of the item, so what lies on top gets it, as with a
    // person's click. A null object fails the first check. A failed check returns from this helper
    // only; the calling test runs on with the failure recorded.
    void click(QObject *object)
    {
        auto *item = qobject_cast<QQuickItem *>(object);
        QVERIFY(item);
        QVERIFY(item->isVisible());
        // The mouse event takes window coordinates, not the item's own: an item of 120 x 40 whose
        // corner lies at (100, 200) in the scene is clicked at (160, 220).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    void setDark(bool dark)
    {
        SettingUtil::instance()->setBrightness(dark ? 2 : 1);
        ThemeProvider::instance()->notify();
    }

    // Asks the server directly, so the expected values do not come from the viewer under test: the
    // number of paths gives the total in the row's text and the end of its progress bar, and the
    // paths give the file names. The list arrives encrypted in "data".
    QStringList pathsOf(const QVariantMap &album)
    {
        const QJsonObject urls = AppHarness::post("/Image/ImageUrl", {{"account", kAccount}, {"type", album.value("type").toInt()},
                                                                   {"imageId", album.value("imageId").toInt()}, {"fromMem", true}});
        QStringList paths;
        for (const QJsonValue &path : AesEncrypt::decryptJson(urls.value("data").toString())->toArray())
            paths.append(path.toString());
        return paths;
    }

    QString downloads() const { return QDir(m_app.home()).filePath(QStringLiteral("Downloads")); }

    // Tests take null as the sign that the panel has closed, and wait for "opened" as well before
    // they judge an open one.
    QObject *panel() { return m_app.find(QStringLiteral("albumDownloadsPanel")); }

    // Looks the row up by the key made of type and image id; the title plays no part. Null while
    // the row is not shown.
    QObject *rowOf(const QVariantMap &album)
    {
        return m_app.find(QStringLiteral("albumDownload_") + AlbumDownloads::keyFor(album.value("type").toInt(),
                                                                                    album.value("imageId").toInt()));
    }

    // A property of an item in the album's row, or "" while the row is not shown.
    QVariant inRow(const QVariantMap &album, const QString &objectName, const char *property)
    {
        QObject *row = rowOf(album);
        QObject *item = row ? m_app.find(objectName, row) : nullptr;
        return item ? item->property(property) : QVariant();
    }
    // Empty while the row is not shown. A wait for some text then simply goes on, but a wait for
    // the absence of a text must also ask for a non-empty one, as the cancel test does.
    QString detailOf(const QVariantMap &album)
    {
        return inRow(album, QStringLiteral("albumDownloadDetail"), "text").toString();
    }

    void audit(const QString &where)
    {
        int controls = 0;
        int texts = 0;
        const auto unnamed = AccessibilityAudit::audit(m_app.window(), &controls);
        const auto faint = ContrastAudit::audit(m_app.window(), ContrastAudit::kMinimumRatio, &texts);
        // With no text or no control found, both fault lists would be empty and the audit would
        // pass without having looked at anything.
        QVERIFY2(texts > 0 && controls > 0, qPrintable(where + ": nothing judged"));
        QVERIFY2(unnamed.isEmpty() && faint.isEmpty(),
                 qPrintable(QStringLiteral("%1:\n%2%3").arg(where, AccessibilityAudit::describe(unnamed),
                                                           ContrastAudit::describe(faint))));
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // A skip here leaves out all the test functions, not just this one.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        m_server.setConfig(QJsonObject{{"faults", QJsonObject{}}});
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // Switched on before the window is made, so that its items are created with accessibility
        // active for audit().
        QAccessible::setActive(true);
        QVERIFY(m_app.start(m_server.baseUrl()));
        m_app.window()->requestActivate();
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(loader);
        // Either a server list or an error ends this wait. The test only needs the loading to be
        // over, because it sets the image addresses itself just below.
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList() || !loader->errorText().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!loader->running(), 15000);
        const QString base = m_server.baseUrl();
        // Full images now come from "/img/big" on the test's server, the path that the delay rules
        // in the tests match.
        ServerInfo::instance()->setImageBases(base + "/img/cover", base + "/img/big", base + "/img/thumb");

        const QJsonObject registered = AppHarness::post("/UserRegister", {{"email", "panel@example.com"}, {"account", kAccount},
                                                                          {"password", "secret123"}, {"nickName", "整套"}, {"sex", 0}});
        QVERIFY(registered.value("RegisterResult").toBool());
        UserManager::instance()->user()->setAccount(QString::fromLatin1(kAccount));
        // With an e-mail address the main frame asks for none.
        UserManager::instance()->user()->setEmail(QStringLiteral("panel@example.com"));

        const QJsonObject page = AppHarness::post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 3}});
        const auto list = AesEncrypt::decryptJson(page.value("data").toObject().value("list").toString());
        QVERIFY(list && list->isArray() && list->toArray().size() == 3);
        for (const QJsonValue &value : list->toArray()) {
            const QJsonObject album = value.toObject();
            m_albums.append(QVariantMap{{"type", album.value("type").toInt()}, {"imageId", album.value("imageId").toInt()},
                                        {"title", album.value("title").toString()},
                                        {"coverUrl", album.value("coverUrl").toString()}});
        }
    }

    // Also covers a test that stopped halfway: it may have left the panel open, a delay on the
    // images or the dark theme.
    void init()
    {
        AlbumDownloads::instance()->setPanelOpen(false);
        QTRY_VERIFY(!panel());
        QVERIFY(m_server.setFaults({}));
        Toast::instance()->hide();
        setDark(false);
    }

    // The press in each viewer saves the album and shows its row; the row ends "已完成" with
    // the toast, and the folder holds the album's images.
    void eachViewerSavesTheWholeAlbum_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("album");
        QTest::addColumn<QString>("screenshot");
        QTest::addColumn<int>("delayMs");
        // The longer delay goes with the row that takes a screenshot of the running download. The
        // rows use different albums, so the second does not meet the finished download of the
        // first.
        QTest::addRow("landscape") << QSize(1800, 960) << 0 << QStringLiteral("album-downloads-panel-light.png") << 400;
        QTest::addRow("portrait") << QSize(600, 960) << 1 << QString() << 120;
    }

    void eachViewerSavesTheWholeAlbum()
    {
        QFETCH(QSize, window);
        QFETCH(int, album);
        QFETCH(QString, screenshot);
        QFETCH(int, delayMs);
        const QVariantMap ref = m_albums.at(album);
        const QStringList paths = pathsOf(ref);
        QVERIFY(!paths.isEmpty());
        // Slow enough to see it running.
        QVERIFY(m_server.setFaults({{"/img/big/*", QJsonObject{{"delay_ms", delayMs}}}}));
        QQuickItem *screen = openAlbum(ref, window);
        QVERIFY(screen);
        QObject *button = nullptr;
        // The search is part of the condition, so it is repeated until the button exists and is
        // enabled.
        QTRY_VERIFY((button = m_app.find(QStringLiteral("saveAlbumButton"), screen)) && button->property("enabled").toBool());
        QCOMPARE(button->property("text").toString(), QStringLiteral("下载整套"));
        click(button);
        QTRY_VERIFY(panel() && panel()->property("opened").toBool());
        QTRY_VERIFY(rowOf(ref));
        // Waits for a state midway: with 12 images "3 / 12 张 · " passes, while "0 / 12 张 · " does
        // not. At least one image is then done, which the check for a progress above 0 relies on.
        QTRY_VERIFY_WITH_TIMEOUT(detailOf(ref).contains(QStringLiteral(" / %1 张 · ").arg(paths.size()))
                                 && !detailOf(ref).startsWith(QStringLiteral("0 /")), 10000);
        QVERIFY(inRow(ref, QStringLiteral("albumDownloadCancel"), "visible").toBool());
        QVERIFY(inRow(ref, QStringLiteral("albumDownloadProgress"), "value").toReal() > 0);
        QCOMPARE(inRow(ref, QStringLiteral("albumDownloadProgress"), "to").toReal(), qreal(paths.size()));
        if (!screenshot.isEmpty())
            Screenshots::save(m_app.window(), screenshot);

        // A second press while it runs opens the panel and adds nothing.
        AlbumDownloads::instance()->setPanelOpen(false);
        // Without this wait the panel still closing could pass for the one the second press opens.
        QTRY_VERIFY(!panel());
        const int rows = AlbumDownloads::instance()->rowCount();
        click(button);
        QTRY_VERIFY(panel() && panel()->property("opened").toBool());
        QCOMPARE(AlbumDownloads::instance()->rowCount(), rows);

        // Lifts the delay so that the rest of the album arrives quickly.
        QVERIFY(m_server.setFaults({}));
        QTRY_VERIFY_WITH_TIMEOUT(detailOf(ref).startsWith(QStringLiteral("已完成")), 30000);
        const QString folder = QDir(downloads()).filePath(AlbumSaveNames::folderName(ref.value("title").toString(), 0, 0));
        QCOMPARE(Toast::instance()->text(), QStringLiteral("整套已保存, 路径:") + QDir::toNativeSeparators(folder));
        QStringList names = AlbumSaveNames::fileNames(paths);
        names.sort();
        // Hidden entries are listed too, so any leftover beside the album's images breaks the
        // equality. The expected names are sorted because the listing is.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), names);
        QVERIFY(!inRow(ref, QStringLiteral("albumDownloadCancel"), "visible").toBool());
        QVERIFY(inRow(ref, QStringLiteral("albumDownloadOpenFolder"), "visible").toBool());
    }

    // The app bar's button opens and closes the panel; cancel from the panel stops the album.
    void appBarOpensThePanelAndCancelStops()
    {
        const QVariantMap ref = m_albums.at(2);
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QQuickItem *frame = m_app.waitForScreen(QStringLiteral("/"));
        QVERIFY(frame);
        m_app.resize(1800, 960);
        QObject *bar = nullptr;
        QTRY_VERIFY((bar = m_app.find(QStringLiteral("albumDownloadsButton"), frame)));
        QCOMPARE(bar->property("text").toString(), QStringLiteral("下载管理"));
        QTest::qWait(300); // the bar laid out for the new width
        click(bar);
        QTRY_VERIFY(panel() && panel()->property("opened").toBool());

        // Set before the save starts, so that images are still on their way when cancel is
        // pressed.
        QVERIFY(m_server.setFaults({{"/img/big/*", QJsonObject{{"delay_ms", 400}}}}));
        AlbumDownloads::instance()->saveAlbum(ref.value("type").toInt(), ref.value("imageId").toInt(),
                                              ref.value("title").toString(), pathsOf(ref));
        QTRY_VERIFY(rowOf(ref));
        // Cancels after the preparing stage, so the stop falls into the download itself.
        QTRY_VERIFY_WITH_TIMEOUT(!detailOf(ref).isEmpty() && !detailOf(ref).startsWith(QStringLiteral("准备中")), 5000);
        click(m_app.find(QStringLiteral("albumDownloadCancel"), rowOf(ref)));
        QTRY_VERIFY(detailOf(ref).startsWith(QStringLiteral("已取消")));
        QTRY_VERIFY(inRow(ref, QStringLiteral("albumDownloadRetry"), "visible").toBool());
        QVERIFY(m_server.setFaults({}));
        // Longer than the 400 ms delay, so an answer already held back at the cancel has had time
        // to come in and would show as a ".part" file below.
        QTest::qWait(600);
        const QString folder = QDir(downloads()).filePath(AlbumSaveNames::folderName(ref.value("title").toString(), 0, 0));
        // Images completed before the cancel may stay; only partial files fail. A folder that does
        // not exist lists nothing and passes.
        for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY2(!entry.endsWith(QStringLiteral(".part")), qPrintable(entry));

        click(bar);
        QTRY_VERIFY(!panel());
    }

    // The panel with its rows, over a viewer, in both brightnesses.
    void panelPassesTheAudits_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }

    void panelPassesTheAudits()
    {
        QFETCH(bool, dark);
        setDark(dark);
        QVERIFY(openAlbum(m_albums.at(0), QSize(1800, 960)));
        AlbumDownloads::instance()->setPanelOpen(true);
        QTRY_VERIFY(panel() && panel()->property("opened").toBool());
        QTRY_VERIFY(AlbumDownloads::instance()->rowCount() > 0 && rowOf(m_albums.at(0)));
        // Colours glide to the new theme; judged earlier, the contrast would be that of a shade in
        // between.
        QTest::qWait(ThemeProvider::instance()->transitionMs() + 100);
        audit(dark ? QStringLiteral("panel, dark") : QStringLiteral("panel, light"));
    }

    void cleanupTestCase()
    {
        // Closes the panel while the window still exists and lets the event loop run briefly
        // before teardown.
        AlbumDownloads::instance()->setPanelOpen(false);
        QTest::qWait(50);
    }
};

FOTARIUM_QML_TEST_MAIN(TestAlbumDownloadsPanel)
#include "tst_album_downloads_panel.moc"
