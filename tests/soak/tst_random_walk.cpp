// A long, varied session as a restless person would have it: the whole application against
// fotarium-server whose faults are switched on and off at random (error statuses, answers
// slower than the client's time-out, answers that do not decrypt, missing images), while
// random actions are taken on whatever screen is in front: open albums from the feeds, page
// and zoom in both viewers, switch tabs, search, add and remove favourites, post notes,
// change themes, resize between wide and tall, go back, sign out and in again.
//
// Seeded and reproducible: the seed is printed first; FOTARIUM_WALK_SEED=<seed> replays a
// walk, FOTARIUM_WALK_SECONDS sets its length (default 600; scripts/soak-walk takes minutes).
// At the end, with the faults off, it requires: no QML warning during the walk (any fails at
// once), the heap in use and the resident size within kMemoryBoundMb of the first minute's
// level, no more open file
// descriptors or threads than at that point (plus the pools' documented room), the
// favourites on the server equal to the client's mirror, and the preference file and the
// image cache index readable and consistent.
#include "qml_warning_guard.h"
#include "aes_encrypt.h"
#include "app_harness.h"
#include "custom_cache_manager.h"
#include "fotarium_server.h"
#include "http_config.h"
#include "http_request.h"
#include "load_data_page_controller.h"
#include "platform.h"
#include "route_manager.h"
#include "server_info.h"
#include "setting_util.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "theme_provider.h"
#include "user.h"
#include "user_favourites.h"
#include "user_manager.h"
#include "walk_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSettings>
#include <QtTest>

#include <random>

namespace {

constexpr const char *kAccount = "walker_01";
constexpr const char *kPassword = "walk12345";
constexpr const char *kEmail = "walker@example.com";

// Growth allowed between the end of the first minute (fonts, caches and most screens' types
// loaded by then) and the end of the walk, for the heap in use and for the resident size once
// freed memory is handed back to the system (glibc keeps freed blocks of its per-thread
// arenas: untrimmed, the resident size of a walk swings between 170 and 530 MB while the heap
// in use stays near 70 MB). Measured walks end within +10 MB of the baseline on both counts;
// decoded pictures held by screens still open and the pixmap caches account for most of it.
constexpr double kMemoryBoundMb = 60.0;
// Open descriptors and threads may rise by this much above the first minute's level: a few
// HTTP connections kept alive (up to 6 per host, two hosts) and the worker pools' threads,
// which end 30 s after their last task.
constexpr int kDescriptorRoom = 12;
constexpr int kThreadRoom = 6;

// The client's time-out during the walk, and the delay injected "past" it.
constexpr std::chrono::milliseconds kWalkTimeout{2500};
constexpr int kPastTimeoutMs = 3200;

// Stands in for the desktop: links and folders are only noted.
class QuietUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &) override { return true; }
};

} // namespace

class RandomWalk : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    std::mt19937 m_random;
    quint32 m_seed = 0;
    QStringList m_trail;           // the last actions, told when the walk fails
    QHash<QString, int> m_counts;  // actions taken, by kind
    QString m_faultName = QStringLiteral("none");
    QList<QVariantMap> m_albums;   // a few albums of the newest feed

    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

    void note(const QString &what)
    {
        m_trail.append(QStringLiteral("[%1] %2").arg(RouteManager::instance()->currentRoute(), what));
        if (m_trail.size() > 25)
            m_trail.removeFirst();
    }

    bool insideWindow(QQuickItem *item) const
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QRectF(0, 0, m_app.window()->width(), m_app.window()->height()).contains(centre);
    }

    // The items of the window a person could tap now: buttons, tap areas and tiles that are
    // shown, enabled and inside the window.
    QList<QQuickItem *> tappable() const
    {
        QList<QQuickItem *> all;
        WalkProbe::collectShown(m_app.window()->contentItem(), &all);
        if (QQuickItem *overlay = m_app.window()->property("overlay").value<QQuickItem *>())
            WalkProbe::collectShown(overlay, &all);
        QList<QQuickItem *> out;
        for (QQuickItem *item : std::as_const(all)) {
            if (WalkProbe::isTappable(item) && item->isEnabled() && insideWindow(item))
                out.append(item);
        }
        return out;
    }

    QQuickItem *shownNamed(const QString &prefix) const
    {
        QList<QQuickItem *> all;
        WalkProbe::collectShown(m_app.window()->contentItem(), &all);
        QList<QQuickItem *> matches;
        for (QQuickItem *item : std::as_const(all)) {
            if (item->objectName().startsWith(prefix) && AppHarness::isShown(item) && insideWindow(item))
                matches.append(item);
        }
        return matches.isEmpty() ? nullptr : matches.at(const_cast<RandomWalk *>(this)->pick(int(matches.size())));
    }

    void settle(int ms) { QTest::qWait(ms); }

    // --- actions ------------------------------------------------------------------------------

    void tapSomething()
    {
        const QList<QQuickItem *> items = tappable();
        if (items.isEmpty())
            return note(QStringLiteral("nothing to tap"));
        QQuickItem *item = items.at(pick(int(items.size())));
        note(QStringLiteral("tap %1 (%2)").arg(WalkProbe::describe(item)).arg(items.size()));
        m_app.click(item);
        settle(150 + pick(300));
    }

    void openAlbumFromFeed()
    {
        if (RouteManager::instance()->currentRoute() != QLatin1String("/") && chance(0.5)) {
            RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
            m_app.waitForScreen(QStringLiteral("/"));
        }
        if (QQuickItem *tab = shownNamed(QStringLiteral("homeTab_")); tab && chance(0.6)) {
            note(QStringLiteral("tab %1").arg(tab->objectName()));
            m_app.click(tab);
            settle(300);
        }
        QQuickItem *tile = shownNamed(QStringLiteral("coverTile"));
        if (!tile && !m_albums.isEmpty()) {
            note(QStringLiteral("open album directly"));
            RouteManager::instance()->push(QStringLiteral("/BigImage"), m_albums.at(pick(int(m_albums.size()))));
        } else if (tile) {
            note(QStringLiteral("open album from a tile"));
            m_app.click(tile);
        }
        settle(400 + pick(600));
    }

    void pressKeys()
    {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down, Qt::Key_PageUp,
                                       Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Escape, Qt::Key_F5, Qt::Key_Home,
                                       Qt::Key_End, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Return, Qt::Key_Tab};
        const int count = 1 + pick(5);
        for (int i = 0; i < count; ++i) {
            const Qt::Key key = keys[pick(int(std::size(keys)))];
            note(QStringLiteral("key %1").arg(QKeySequence(key).toString()));
            m_app.pressKey(key);
            settle(60 + pick(200));
        }
    }

    void scroll()
    {
        const QPoint at(pick(m_app.window()->width()), 80 + pick(std::max(1, m_app.window()->height() - 160)));
        const int steps = 1 + pick(8);
        const int direction = chance(0.7) ? -1 : 1;
        note(QStringLiteral("wheel %1 x %2 at %3,%4").arg(direction).arg(steps).arg(at.x()).arg(at.y()));
        for (int i = 0; i < steps; ++i) {
            QWheelEvent wheel(at, m_app.window()->mapToGlobal(at), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                              chance(0.1) ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(m_app.window(), &wheel);
            settle(30);
        }
        settle(200);
    }

    void resize()
    {
        const bool wide = m_app.window()->width() <= m_app.window()->height();
        const QSize size = wide ? QSize(1200 + pick(600), 800 + pick(200)) : QSize(450 + pick(150), 900 + pick(100));
        note(QStringLiteral("resize %1x%2").arg(size.width()).arg(size.height()));
        m_app.resize(size.width(), size.height());
        settle(200);
    }

    void changeTheme()
    {
        const int scheme = pick(int(SettingUtil::instance()->schemes().size()));
        const int brightness = 1 + pick(2);
        note(QStringLiteral("theme %1, brightness %2").arg(scheme).arg(brightness));
        SettingUtil::instance()->setTheme(scheme);
        SettingUtil::instance()->setBrightness(brightness);
        ThemeProvider::instance()->notify();
        settle(250);
    }

    void goBack()
    {
        if (QQuickItem *back = shownNamed(QStringLiteral("backButton")); back && chance(0.7)) {
            note(QStringLiteral("back button"));
            m_app.click(back);
        } else {
            note(QStringLiteral("Escape"));
            m_app.pressKey(Qt::Key_Escape);
        }
        settle(300);
    }

    void navigate()
    {
        static const char *routes[] = {"/",           "/SearchPage",     "/ClassifyGuide", "/CollectMainPage",
                                       "/HistoryMainPage", "/ModelMainPage", "/MessageBoardPage", "/SettingPage",
                                       "/AboutPage",  "/DownloadPage"};
        const QString route = QString::fromLatin1(routes[pick(int(std::size(routes)))]);
        note(QStringLiteral("go to %1").arg(route));
        if (route == QLatin1String("/"))
            RouteManager::instance()->pushAndRemoveAll(route);
        else
            RouteManager::instance()->push(route);
        m_app.waitForScreen(route, 3000);
        settle(200);
    }

    void search()
    {
        static const QString words[] = {QStringLiteral("美"), QStringLiteral("夏"), QStringLiteral("写真"),
                                        QStringLiteral("a"), QStringLiteral("海边"), QStringLiteral("zz")};
        RouteManager::instance()->push(QStringLiteral("/SearchPage"));
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/SearchPage"), 3000);
        auto *field = qobject_cast<QQuickItem *>(screen ? m_app.find(QStringLiteral("searchInput"), screen) : nullptr);
        if (!field)
            return note(QStringLiteral("search: no field"));
        const QString word = words[pick(int(std::size(words)))];
        note(QStringLiteral("search %1").arg(word));
        field->forceActiveFocus();
        m_app.typeText(word);
        settle(100);
        if (auto *button = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("searchButton"), screen)))
            m_app.click(button);
        settle(600);
    }

    void toggleFavourite()
    {
        if (QQuickItem *star = shownNamed(QStringLiteral("collectButton"))) {
            note(QStringLiteral("favourite star"));
            m_app.click(star);
        } else if (QQuickItem *card = shownNamed(QStringLiteral("modelCard_"))) {
            note(QStringLiteral("model card"));
            m_app.click(card);
        } else {
            openAlbumFromFeed();
        }
        settle(300);
    }

    void postNote()
    {
        RouteManager::instance()->push(QStringLiteral("/MessageBoardPage"));
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/MessageBoardPage"), 3000);
        auto *input = qobject_cast<QQuickItem *>(screen ? m_app.find(QStringLiteral("noteInput"), screen) : nullptr);
        if (!input || !AppHarness::isShown(input))
            return note(QStringLiteral("note: no input"));
        input->forceActiveFocus();
        m_app.typeText(QStringLiteral("随手留言 %1").arg(pick(1000)));
        note(QStringLiteral("post a note"));
        if (auto *send = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("sendButton"), screen)))
            m_app.click(send);
        settle(500);
    }

    void signOutOrIn()
    {
        if (UserManager::instance()->user()->signedIn()) {
            note(QStringLiteral("sign out"));
            QObject context;
            bool done = false;
            UserManager::instance()->logout(&context, [&](bool, const QString &) { done = true; });
            QTest::qWaitFor([&] { return done; }, 5000);
            settle(200);
            return;
        }
        signIn();
        settle(800);
    }

    // Types the account and password on the login screen and presses the button. The login then
    // hands over to the loading screen, whose automatic login fills in the user's id and
    // favourites: until it has, the user counts as signed in (the account is set) without an id.
    bool signIn()
    {
        note(QStringLiteral("sign in"));
        RouteManager::instance()->push(QStringLiteral("/LoginPage"));
        QQuickItem *login = m_app.waitForScreen(QStringLiteral("/LoginPage"), 3000);
        auto *account = qobject_cast<QQuickItem *>(login ? m_app.find(QStringLiteral("accountOrEmailField"), login) : nullptr);
        auto *password = qobject_cast<QQuickItem *>(login ? m_app.find(QStringLiteral("passwordField"), login) : nullptr);
        if (!account || !password) {
            note(QStringLiteral("sign in: no login screen"));
            return false;
        }
        QMetaObject::invokeMethod(m_app.find(QStringLiteral("loginController"), login), "clearAccountOrEmail");
        account->forceActiveFocus();
        m_app.typeText(QString::fromLatin1(kAccount));
        QMetaObject::invokeMethod(m_app.find(QStringLiteral("loginController"), login), "clearPassword");
        password->forceActiveFocus();
        m_app.typeText(QString::fromLatin1(kPassword));
        auto *button = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("passwordLoginButton"), login));
        if (!button)
            return false;
        m_app.click(button);
        return true;
    }

    // Signs in as a person does and waits, as a person waits, for the loading screen to reach
    // the image-server choice; then goes home. Faults must be off.
    void signInCompletely()
    {
        QVERIFY(signIn());
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"), 20000);
        QVERIFY(loading);
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(loader);
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList() || !loader->running(), 60000);
        QVERIFY(UserManager::instance()->user()->signedIn());
        QVERIFY(UserManager::instance()->user()->userId() != 0);
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/"), 10000));
    }

    // Switches the server's faults to one of the table's sets (most often none).
    void switchFaults()
    {
        const QString past = QString::number(kPastTimeoutMs);
        struct Set {
            const char *name;
            QJsonObject faults;
        };
        const QJsonObject slow{{"delay_ms", kPastTimeoutMs}};
        const QJsonObject error500{{"status", 500}};
        const QJsonObject badCipher{{"bad_cipher", true}};
        const QList<Set> sets{
            {"none", {}},
            {"none", {}},
            {"500 everywhere", {{"/*", error500}}},
            {"feeds 500", {{"/MostNewImage", error500}, {"/CoverRandom", error500}, {"/Image/AllCategory", error500}}},
            {"slow favourites", {{"/AddCollectImage", slow}, {"/CancelCollectImage", slow},
                                 {"/AddCollectName", slow}, {"/CancelCollectName", slow},
                                 {"/AddCollectAlbum", slow}, {"/CancelCollectAlbum", slow}}},
            {"slow answers", {{"/MostNewImage", slow}, {"/GetNotes", slow}, {"/Image/ImageUrl", slow},
                              {"/SearchImage", slow}}},
            {"bad cipher", {{"/*", badCipher}}},
            {"images 404", {{"/img/*", QJsonObject{{"status", 404}}}}},
            {"slow images", {{"/img/*", slow}}},
            {"favourites 500", {{"/AddCollectImage", error500}, {"/CancelCollectImage", error500},
                                {"/AddCollectName", error500}, {"/CancelCollectName", error500}}},
        };
        const Set &set = sets.at(pick(int(sets.size())));
        m_faultName = QString::fromLatin1(set.name);
        note(QStringLiteral("faults: %1").arg(m_faultName));
        QVERIFY2(m_server.setFaults(set.faults), qPrintable(m_server.error()));
    }

    void takeOneAction()
    {
        struct Weighted {
            const char *name;
            int weight;
            void (RandomWalk::*act)();
        };
        static const Weighted actions[] = {
            {"tap", 30, &RandomWalk::tapSomething},       {"open album", 10, &RandomWalk::openAlbumFromFeed},
            {"keys", 14, &RandomWalk::pressKeys},         {"scroll", 10, &RandomWalk::scroll},
            {"resize", 4, &RandomWalk::resize},           {"theme", 3, &RandomWalk::changeTheme},
            {"back", 8, &RandomWalk::goBack},             {"navigate", 8, &RandomWalk::navigate},
            {"search", 3, &RandomWalk::search},           {"favourite", 6, &RandomWalk::toggleFavourite},
            {"note", 2, &RandomWalk::postNote},           {"sign out/in", 1, &RandomWalk::signOutOrIn},
        };
        int total = 0;
        for (const Weighted &a : actions)
            total += a.weight;
        int roll = pick(total);
        for (const Weighted &a : actions) {
            if (roll < a.weight) {
                ++m_counts[QString::fromLatin1(a.name)];
                (this->*a.act)();
                return;
            }
            roll -= a.weight;
        }
    }

    // --- end checks -------------------------------------------------------------------------

    // The server's favourites of the signed-in user, as sorted keys, by kind.
    QStringList serverFavourites(const QString &path, const QStringList &keyFields)
    {
        const QJsonObject answer = AppHarness::post(path, {{"user_id", UserManager::instance()->user()->userId()}});
        const auto text = AesEncrypt::decryptJson(answer.value("data").toString());
        if (!text || !text->isString())
            return {QStringLiteral("<unreadable answer>")};
        const auto array = AesEncrypt::parseJsonValue(text->toString());
        QStringList keys;
        for (const QJsonValue &value : array ? array->toArray() : QJsonArray()) {
            QStringList parts;
            for (const QString &field : keyFields)
                parts << value.toObject().value(field).toVariant().toString();
            keys << parts.join(QLatin1Char('_'));
        }
        keys.sort();
        return keys;
    }

    static QStringList mirrorKeys(const QVariantList &list, const QStringList &keyFields)
    {
        QStringList keys;
        for (const QVariant &entry : list) {
            QStringList parts;
            for (const QString &field : keyFields)
                parts << entry.toMap().value(field).toString();
            keys << parts.join(QLatin1Char('_'));
        }
        keys.sort();
        return keys;
    }

    // Mirror and server agree once the reads that mend failed changes have run: the longest
    // pause between two such reads, and the read itself.
    void checkFavourites()
    {
        User *user = UserManager::instance()->user();
        if (!user->signedIn())
            return;
        constexpr int kMended = UserFavourites::kResyncLongestDelayMs + 15000;
        QTRY_COMPARE_WITH_TIMEOUT(mirrorKeys(user->collectImageList(), {"type", "imageId"}),
                                  serverFavourites("/GetUserCollectImageIdList", {"type", "imageId"}), kMended);
        QTRY_COMPARE_WITH_TIMEOUT(mirrorKeys(user->collectModelList(), {"name"}),
                                  serverFavourites("/GetUserCollectNameInfo", {"name"}), kMended);
        QTRY_COMPARE_WITH_TIMEOUT(mirrorKeys(user->collectAlbumList(), {"type"}),
                                  serverFavourites("/GetUserCollectAlbumInfo", {"type"}), kMended);
    }

    void checkStoredFiles()
    {
        auto *store = dynamic_cast<SettingsPreferenceStore *>(SharedPreferencesUtil::sharedPreferences());
        QVERIFY(store);
        store->flush();
        const QString preferences = store->filePath();
        QSettings settings(preferences, QSettings::IniFormat);
        QCOMPARE(settings.status(), QSettings::NoError);
        QVERIFY2(!settings.allKeys().isEmpty(), qPrintable(preferences));
        // Histories are kept as JSON texts: each must still read.
        for (const QString &key : {QStringLiteral("HistoryImage"), QStringLiteral("HistorySearch")}) {
            const QString text = settings.value(key).toString();
            if (text.isEmpty())
                continue;
            QJsonParseError error{};
            QJsonDocument::fromJson(text.toUtf8(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(key + ": " + error.errorString()));
        }

        CustomCacheManager *cache = CustomCacheManager::instance();
        cache->flushIndex();
        QFile index(cache->indexPath());
        QVERIFY2(index.open(QIODevice::ReadOnly), qPrintable(index.fileName()));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(index.readAll(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), qPrintable(error.errorString()));
        const QJsonArray entries = document.object().value("entries").toArray();
        const QDir folder = QFileInfo(cache->indexPath()).dir();
        for (const QJsonValue &entry : entries) {
            const QString url = entry.toObject().value("url").toString();
            const QString file = entry.toObject().value("file").toString();
            QCOMPARE(file, CustomCacheManager::fileNameFor(url));
            QVERIFY2(folder.exists(file), qPrintable(url + " is indexed but its file is gone"));
        }
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        m_seed = qEnvironmentVariableIsSet("FOTARIUM_WALK_SEED") ? quint32(qEnvironmentVariableIntValue("FOTARIUM_WALK_SEED"))
                                                               : quint32(QDateTime::currentMSecsSinceEpoch());
        m_random.seed(m_seed);
        qInfo("random walk seed %u (replay with FOTARIUM_WALK_SEED=%u)", m_seed, m_seed);

        m_server.setConfig(QJsonObject{{"faults", QJsonObject()}});
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        Platform::instance().setUrlOpener(std::make_unique<QuietUrlOpener>());
        m_app.window()->requestActivate();
        m_app.resize(1600, 900);

        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(loader);
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList() || !loader->running(), 20000);
        const QString base = m_server.baseUrl();
        ServerInfo::instance()->setImageBases(base + "/img/cover", base + "/img/big", base + "/img/thumb");
        const QJsonObject registered = AppHarness::post("/UserRegister", {{"email", kEmail}, {"account", kAccount},
                                                                          {"password", kPassword}, {"nickName", "漫步"}, {"sex", 0}});
        QVERIFY(registered.value("RegisterResult").toBool());

        const QJsonObject page = AppHarness::post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 12}});
        const auto list = AesEncrypt::decryptJson(page.value("data").toObject().value("list").toString());
        QVERIFY(list && list->isArray());
        for (const QJsonValue &value : list->toArray()) {
            const QJsonObject album = value.toObject();
            m_albums << QVariantMap{{"type", album.value("type").toInt()}, {"imageId", album.value("imageId").toInt()},
                                    {"title", album.value("title").toString()}, {"coverUrl", album.value("coverUrl").toString()}};
        }
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/"), 10000));
        signInCompletely();
    }

    void walk()
    {
        const int seconds = qEnvironmentVariableIsSet("FOTARIUM_WALK_SECONDS")
                                ? qEnvironmentVariableIntValue("FOTARIUM_WALK_SECONDS") : 600;
        const int baselineAt = std::min(60, seconds / 3); // the first minute (a third of a short walk)
        // A shorter time-out than usual, so that answers delayed past it come within the walk.
        HttpRequest::instance()->setTimeout(kWalkTimeout);
        QElapsedTimer clock;
        clock.start();
        WalkProbe::Usage baseline;
        bool haveBaseline = false;
        int actions = 0;
        int lastMinute = 0;
        qInfo("minute 0: %s", qPrintable(WalkProbe::usage().describe()));
        auto failureReport = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qInfo().noquote() << "walk failed with seed" << m_seed << "after" << actions << "actions; last ones:\n  "
                                  << m_trail.join(QStringLiteral("\n  "));
        });
        qint64 nextFaultSwitch = 3000;
        while (clock.elapsed() < seconds * 1000LL) {
            // The server changes its mood every few seconds, whatever the person is doing.
            if (clock.elapsed() >= nextFaultSwitch) {
                switchFaults();
                ++m_counts[QStringLiteral("faults")];
                nextFaultSwitch = clock.elapsed() + 4000 + pick(8000);
            }
            takeOneAction();
            ++actions;
            if (QTest::currentTestFailed())
                return;
            if (!haveBaseline && clock.elapsed() >= baselineAt * 1000LL) {
                WalkProbe::releaseFreedMemory();
                baseline = WalkProbe::usage();
                haveBaseline = true;
                qInfo("baseline at %d s: %s", baselineAt, qPrintable(baseline.describe()));
            }
            if (const int minute = int(clock.elapsed() / 60000); minute > lastMinute) {
                lastMinute = minute;
                qInfo("minute %d: %d actions, %s", minute, actions, qPrintable(WalkProbe::usage().describe()));
            }
        }
        const double minutes = clock.elapsed() / 60000.0;
        QStringList counts;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        counts.sort();
        qInfo("walk: %d actions in %.1f min (%.0f per minute): %s", actions, minutes, actions / minutes,
              qPrintable(counts.join(QStringLiteral(", "))));

        // The end: faults off, every delayed answer given, the client back on its home screen
        // and idle, as a person would leave it.
        note(QStringLiteral("end: faults off"));
        QVERIFY2(m_server.setFaults(QJsonObject()), qPrintable(m_server.error()));
        HttpRequest::instance()->setTimeout(HttpConfig::timeOut);
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/"), 10000));
        // A login whose automatic login then failed under the faults leaves an account without
        // an id (favourites then go out with "user_id" 0, as specified): the comparison below is
        // for a user who is signed in completely.
        if (!UserManager::instance()->user()->signedIn() || UserManager::instance()->user()->userId() == 0) {
            note(QStringLiteral("end: sign in again"));
            signInCompletely();
            if (QTest::currentTestFailed())
                return;
        }
        settle(kPastTimeoutMs + 2000);
        checkFavourites();
        checkStoredFiles();

        // Threads of the worker pools end 30 s after their last task.
        settle(2000);
        QVERIFY(haveBaseline);
        WalkProbe::Usage end = WalkProbe::usage();
        QTest::qWaitFor([&] {
            end = WalkProbe::usage();
            return end.threads <= baseline.threads + kThreadRoom;
        }, 35000);
        qInfo("end, before freed memory is handed back: %s", qPrintable(end.describe()));
        WalkProbe::releaseFreedMemory();
        end = WalkProbe::usage();
        qInfo("end: %s", qPrintable(end.describe()));
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed memory in quarantine and has its own heap: the figures
        // say nothing of the client's; LeakSanitizer judges leaks instead.
        qInfo("memory bounds not checked under AddressSanitizer");
        end.heapInUseMb = baseline.heapInUseMb;
        end.residentMb = baseline.residentMb;
#endif
        QVERIFY2(end.heapInUseMb <= baseline.heapInUseMb + kMemoryBoundMb,
                 qPrintable(QStringLiteral("heap in use %1 MB, %2 MB at the baseline").arg(end.heapInUseMb).arg(baseline.heapInUseMb)));
        QVERIFY2(end.residentMb <= baseline.residentMb + kMemoryBoundMb,
                 qPrintable(QStringLiteral("resident %1 MB, %2 MB at the baseline").arg(end.residentMb).arg(baseline.residentMb)));
        QVERIFY2(end.descriptors <= baseline.descriptors + kDescriptorRoom,
                 qPrintable(QStringLiteral("%1 descriptors open, %2 at the baseline").arg(end.descriptors).arg(baseline.descriptors)));
        QVERIFY2(end.threads <= baseline.threads + kThreadRoom,
                 qPrintable(QStringLiteral("%1 threads, %2 at the baseline").arg(end.threads).arg(baseline.threads)));
    }
};

FOTARIUM_QML_TEST_MAIN(RandomWalk)
#include "tst_random_walk.moc"
