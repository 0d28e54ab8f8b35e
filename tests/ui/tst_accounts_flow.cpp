// Accounts end to end: the whole application against fotarium-server with the real credential
// store. Register on the registration screen, see the new login on the login screen, log in,
// let the loading screen restore the login, see the user in the drawer, log out; a login from
// another computer makes the next automatic login fail; the drawer's rules without a user; the
// bind-e-mail prompt; and the password never leaves the credential store.
// With FOTARIUM_SCREENSHOT_DIR=<folder> the tests also write screenshots there.
// FOTARIUM_TEST_NEEDS_KEYRING
#include "qml_warning_guard.h"
#include "app_harness.h"
#include "fotarium_server.h"
#include "keychain_credential_store.h"
#include "load_data_page_controller.h"
#include "platform.h"
#include "route_manager.h"
#include "server_info.h"
#include "setting_util.h"
#include "settings_preference_store.h"
#include "custom_cache_manager.h"
#include "shared_preferences_util.h"
#include "system_device_identifier.h"
#include "theme_provider.h"
#include "toast.h"
#include "upgrade.h"
#include "user_manager.h"
#include "screenshots.h"
#include "fixed_device_identifier.h"

#include <QDir>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QTemporaryFile>
#include <QDirIterator>
#include <QtTest>
#include <unistd.h>

namespace {

// What the registration field must keep of the typed "flow_user_0 1!", so a change here needs the
// matching change in that test.
const QString kAccount = QStringLiteral("flow_user_01");
const QString kEmail = QStringLiteral("flow.user@example.com");
const QString kNickName = QStringLiteral("流程用户");
// The last test searches the written files for exactly these bytes, so the value should be one
// that cannot turn up in them by chance.
const QString kPassword = QStringLiteral("FlowPass2024");

} // namespace

// Plays one user's history across its slots, which Qt Test runs in the order of declaration. The
// first test registers the account that the second logs in with, and the signed-in user, the route
// stack, the window size and the stored login carry over from slot to slot. The helpers wait for
// screens and answers and report failure by null or a marker text, which the slots then check.
// Standard error goes to a temporary file from initTestCase until cleanupTestCase, so that the
// last test can search it.
class TestAccountsFlow : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    // Receives standard error during the run; the temporary file is removed with this object.
    QTemporaryFile m_stderrCopy;
    // Duplicate of the original standard error, or -1 while nothing is redirected.
    int m_savedStderr = -1;

    // Polls for up to 5 seconds. The result of the wait can be ignored because found is still null
    // after a timeout, and the cast then gives null as well.
    QQuickItem *item(const QString &objectName, QObject *root = nullptr)
    {
        QObject *found = nullptr;
        QTest::qWaitFor([&] { return (found = m_app.find(objectName, root)) != nullptr; }, 5000);
        return qobject_cast<QQuickItem *>(found);
    }

    // A real mouse click in the middle of the item.
    bool click(QQuickItem *target) const { return m_app.click(target); }

    // Focuses the field and types into it as a user would.
    void type(QQuickItem *field, const QString &text)
    {
        QVERIFY(field);
        field->forceActiveFocus();
        // typeText is not told which field is meant, so the focus must have arrived before the
        // first key.
        QTRY_VERIFY(field->hasActiveFocus());
        m_app.typeText(text);
    }

    void screenshot(const QString &name)
    {
        Screenshots::save(m_app.window(), name);
    }

    // Brightness 2 is dark and 1 is light. The value is set before notify(), so whoever reacts to
    // the notice already reads the new one.
    void setDark(bool dark)
    {
        SettingUtil::instance()->setBrightness(dark ? 2 : 1);
        ThemeProvider::instance()->notify();
    }

    // Asks the credential store directly instead of the application. Failures come back as marker
    // texts or the store's error, so a failed comparison shows whether the entry was absent, the
    // store gave an error or no answer came in time.
    QString keyringPassword()
    {
        KeychainCredentialStore store(QStringLiteral("Fotarium"));
        std::optional<CredentialStore::Result> result;
        // The answer comes through a callback that writes into the local result, so the wait below
        // has to keep both the store and result alive until then.
        store.read(QStringLiteral("password"), [&](const CredentialStore::Result &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return QStringLiteral("<no answer>");
        return result->ok ? result->value : (result->notFound ? QStringLiteral("<not found>") : result->error);
    }

    // Runs the loading screen and chooses the image server; returns the main frame.
    QQuickItem *passLoadingScreen()
    {
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"), 10000);
        if (!loading)
            return nullptr;
        auto *controller = m_app.findController<LoadDataPageController>(loading);
        // The list may need the server's answers first, so it gets 15 seconds. Null here also
        // covers a loading screen that left for the login screen instead.
        if (!controller || !QTest::qWaitFor([&] { return controller->showServerList(); }, 15000))
            return nullptr;
        // The notice is closed first, as a user would do before choosing a server.
        controller->setNoticeOpen(false);
        const QVariantList servers = ServerInfo::instance()->imageServers();
        // Takes the first enabled server. If none is enabled nothing is chosen, and the wait for
        // "/" below runs out.
        for (int i = 0; i < servers.size(); ++i) {
            if (servers.at(i).toMap().value(QStringLiteral("enable")).toBool()) {
                controller->chooseImageServer(i);
                break;
            }
        }
        return m_app.waitForScreen(QStringLiteral("/"), 10000);
    }

    // Searches under the frame first and then in the whole application. Null means there is no
    // such drawer.
    QObject *openUserDrawer(QQuickItem *frame)
    {
        QObject *drawer = m_app.find(QStringLiteral("customDrawer"), frame);
        if (!drawer)
            drawer = m_app.find(QStringLiteral("customDrawer"));
        if (!drawer)
            return nullptr;
        QMetaObject::invokeMethod(drawer, "open");
        // Position 1.0 is fully open. The result of the wait is ignored, so a drawer that is still
        // moving after 3 seconds is returned as well.
        QTest::qWaitFor([&] { return drawer->property("position").toReal() >= 1.0; }, 3000);
        return drawer;
    }

    // The opacity of the wash a modal popup lays over the page (0 when there is none shown).
    qreal modalWashOpacity() const
    {
        qreal most = 0;
        // Walks the visual tree with a list as its stack. The order of the visit does not matter,
        // because the largest opacity found is kept.
        QList<QQuickItem *> pending{m_app.window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *at = pending.takeLast();
            // Compared by prefix because the QML engine adds a generated suffix to the class name
            // of a type written in QML.
            if (QByteArray(at->metaObject()->className()).startsWith("ModalDim") && at->isVisible())
                most = qMax(most, at->opacity());
            pending << at->childItems();
        }
        return most;
    }

    // The marker tells a label that does not exist from one whose text is empty.
    QString labelText(const QString &objectName)
    {
        QObject *label = m_app.find(objectName);
        return label ? label->property("text").toString() : QStringLiteral("<missing>");
    }

    // Types the login into the login screen and presses the button.
    void logInOnTheLoginScreen(QQuickItem *login)
    {
        QQuickItem *account = item(QStringLiteral("accountOrEmailField"), login);
        QVERIFY(account);
        // The screen may already show the remembered login. A field that differs is cleared
        // through the controller first, so that the typed text does not join what was there.
        if (account->property("text").toString() != kAccount) {
            QMetaObject::invokeMethod(m_app.find(QStringLiteral("loginController"), login), "clearAccountOrEmail");
            type(account, kAccount);
        }
        QQuickItem *password = item(QStringLiteral("passwordField"), login);
        if (password->property("text").toString() != kPassword) {
            QMetaObject::invokeMethod(m_app.find(QStringLiteral("loginController"), login), "clearPassword");
            type(password, kPassword);
        }
        // A failure here ends this helper but not the calling test, which then stops at its own
        // check of passLoadingScreen().
        QVERIFY(click(item(QStringLiteral("passwordLoginButton"), login)));
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // Skips before standard error is touched, so there is nothing to restore on that path.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        // Everything the application logs during the run is kept, to look for the password.
        QVERIFY(m_stderrCopy.open());
        // Text still in the buffer belongs to the old target and would otherwise land in the copy.
        std::fflush(stderr);
        m_savedStderr = dup(STDERR_FILENO);
        // Done before the server and the application start, so their start-up messages in this
        // process are captured too.
        dup2(m_stderrCopy.handle(), STDERR_FILENO);

        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        // Typed text needs an active window to reach a focused field.
        m_app.window()->requestActivate();
        setDark(false);
    }

    void cleanupTestCase()
    {
        // Still -1 if initTestCase skipped. Otherwise the buffer is flushed into the copy before
        // the original is put back, and the duplicate is closed.
        if (m_savedStderr >= 0) {
            std::fflush(stderr);
            dup2(m_savedStderr, STDERR_FILENO);
            close(m_savedStderr);
            m_savedStderr = -1;
        }
    }

    void registerLogInShowAndLogOut()
    {
        // Nobody is remembered: the loading screen goes straight to the image servers.
        QVERIFY(passLoadingScreen());
        QVERIFY(!UserManager::instance()->user()->signedIn());

        // Goes to the login screen directly, since the loading screen has just led to the main
        // frame.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/LoginPage"));
        QQuickItem *login = m_app.waitForScreen(QStringLiteral("/LoginPage"));
        QVERIFY(login);
        QCOMPARE(item(QStringLiteral("headImage"), login)->property("status").toInt(), 1); // Image.Ready
        screenshot(QStringLiteral("accounts-login-wide-light.png"));

        // Registration, typed as a user does; Enter in the last field submits.
        QVERIFY(click(item(QStringLiteral("registerButton"), login)));
        QQuickItem *registration = m_app.waitForScreen(QStringLiteral("/RegisterPage"));
        QVERIFY(registration);
        type(item(QStringLiteral("emailField"), registration), kEmail);
        type(item(QStringLiteral("accountField"), registration), QStringLiteral("flow_user_0 1!")); // filtered as typed
        // The space and the exclamation mark must be gone, which leaves flow_user_01.
        QCOMPARE(item(QStringLiteral("accountField"), registration)->property("text").toString(), kAccount);
        type(item(QStringLiteral("nickNameField"), registration), kNickName);
        type(item(QStringLiteral("passwordField"), registration), kPassword);
        type(item(QStringLiteral("confirmPasswordField"), registration), kPassword);
        screenshot(QStringLiteral("accounts-register-wide-light.png"));
        // The focus is still in the confirmation field, the last one typed into.
        m_app.pressKey(Qt::Key_Return);

        // A new login screen over the registration screen, showing the new login.
        QTRY_COMPARE_WITH_TIMEOUT(RouteManager::instance()->routeNames(),
                                  (QStringList{"/LoginPage", "/RegisterPage", "/LoginPage"}), 10000);
        QCOMPARE(Toast::instance()->text(), QStringLiteral("注册成功"));
        // Fetched again because the old pointer belongs to the first login screen, which is still
        // at the bottom of the stack.
        login = m_app.waitForScreen(QStringLiteral("/LoginPage"));
        QVERIFY(login);
        QCOMPARE(item(QStringLiteral("accountOrEmailField"), login)->property("text").toString(), kAccount);
        // Polled, unlike the account, because the password may arrive later: the credential store
        // answers through a callback.
        QTRY_COMPARE(item(QStringLiteral("passwordField"), login)->property("text").toString(), kPassword);

        // Log in: the loading screen takes its place and restores the login.
        logInOnTheLoginScreen(login);
        QQuickItem *frame = passLoadingScreen();
        // The message carries the route stack and the toast, which tell on which screen the login
        // got stuck and why.
        QVERIFY2(frame, qPrintable(RouteManager::instance()->routeNames().join(u' ') + QStringLiteral(" / toast: ")
                                   + Toast::instance()->text()));
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/"});
        User *user = UserManager::instance()->user();
        QCOMPARE(user->account(), kAccount);
        QCOMPARE(user->nickName(), kNickName);
        QCOMPARE(user->email(), kEmail);
        QVERIFY(user->userId() > 0);

        // The user has an address: no prompt.
        QTest::qWait(100);
        QObject *prompt = m_app.find(QStringLiteral("bindEmailPrompt"));
        QVERIFY(prompt);
        QCOMPARE(prompt->property("open").toBool(), false);

        QObject *drawer = openUserDrawer(frame);
        QVERIFY(drawer);
        QCOMPARE(labelText(QStringLiteral("drawerAccount")), QStringLiteral("账号:") + kAccount);
        QCOMPARE(labelText(QStringLiteral("drawerNickName")), QStringLiteral("用户名:") + kNickName);
        QCOMPARE(labelText(QStringLiteral("drawerEmail")), QStringLiteral("邮箱:") + kEmail);
        QCOMPARE(labelText(QStringLiteral("drawerRegisterTime")), QStringLiteral("注册时间:") + user->registerTime());
        // Without this check the line above would also pass with an empty time on both sides.
        QVERIFY(!user->registerTime().isEmpty());
        // The same button serves both states: it reads "退出登录" with a user and "登录" without one, as
        // drawerWithoutUser checks.
        QCOMPARE(m_app.find(QStringLiteral("loginButton"))->property("text").toString(),
                 QStringLiteral("退出登录"));
        screenshot(QStringLiteral("accounts-drawer-wide-light.png"));
        setDark(true);
        screenshot(QStringLiteral("accounts-drawer-wide-dark.png"));
        setDark(false);

        // A signed-in user with an address: "绑定邮箱" only tells it.
        QVERIFY(click(qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("drawerEntry_2")))));
        QTRY_COMPARE(Toast::instance()->text(), QStringLiteral("已绑定邮箱") + kEmail);
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/"});

        // An entry opens its screen over the frame; coming back shows the drawer still open,
        // over the page dimmed as before.
        QTRY_COMPARE(modalWashOpacity(), 1.0);
        QVERIFY(click(qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("drawerEntry_6")))));
        QTRY_COMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/AboutPage"));
        // The drawer has to be hidden while another screen lies over the frame; its reappearance
        // below would otherwise prove nothing.
        QTRY_VERIFY(!drawer->property("visible").toBool());
        // It never slides: back on the frame it is open at once, not sliding in again.
        RouteManager::instance()->pop();
        QTRY_VERIFY(drawer->property("visible").toBool());
        QElapsedTimer watched;
        watched.start();
        // Samples the position about every 5 ms for 400 ms, since a single look at the end would
        // find a finished slide at 1.0 too.
        while (watched.elapsed() < 400) {
            const qreal position = drawer->property("position").toReal();
            QVERIFY2(position == 1.0, qPrintable(QStringLiteral("the drawer slides back in (position %1)").arg(position)));
            QTest::qWait(5);
        }
        QCOMPARE(modalWashOpacity(), 1.0);

        // Log out: the remembered login is gone, the login screen is all that is left.
        QVERIFY(click(qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("loginButton")))));
        login = m_app.waitForScreen(QStringLiteral("/LoginPage"));
        QVERIFY(login);
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/LoginPage"});
        PreferenceStore *prefs = SharedPreferencesUtil::sharedPreferences();
        // The default "<absent>" would come back for a missing key, so an empty result means that
        // the key is still there with an empty text. The same holds for the e-mail below.
        QCOMPARE(prefs->getString(QStringLiteral("account"), QStringLiteral("<absent>")), QString());
        QCOMPARE(prefs->getString(QStringLiteral("email"), QStringLiteral("<absent>")), QString());
        QCOMPARE(prefs->getBool(QStringLiteral("use_account")), true); // untouched
        // Repeated until the entry is gone, since its removal may finish after the login screen
        // has appeared.
        QTRY_COMPARE(keyringPassword(), QStringLiteral("<not found>"));
        QCOMPARE(item(QStringLiteral("accountOrEmailField"), login)->property("text").toString(), QString());
        QCOMPARE(item(QStringLiteral("passwordField"), login)->property("text").toString(), QString());

        // The next start does not log in.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/AsyncLoadInitDataPage"));
        QVERIFY(passLoadingScreen());
        QCOMPARE(UserManager::rememberedAccount(), QString());
    }

    void loginFromAnotherComputerStopsTheNextAutomaticLogin()
    {
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/LoginPage"));
        QQuickItem *login = m_app.waitForScreen(QStringLiteral("/LoginPage"));
        QVERIFY(login);
        // The logout in the test before emptied both fields, so account and password are typed in
        // full here.
        logInOnTheLoginScreen(login);
        QVERIFY(passLoadingScreen());
        QCOMPARE(UserManager::instance()->user()->nickName(), kNickName);

        // The same account logs in on another computer.
        Platform::instance().setDeviceIdentifier(std::make_unique<FixedDeviceIdentifier>("another-computer"));
        bool recorded = false;
        UserManager::instance()->updateUDID(this, [&](bool ok, const QString &) { recorded = ok; });
        // The answer must be in before the real identifier is put back, or the request could still
        // be on its way with the swap undone.
        QTRY_VERIFY(recorded);
        Platform::instance().setDeviceIdentifier(std::make_unique<SystemDeviceIdentifier>());

        // This computer's next start leaves for the login screen with the device message.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/AsyncLoadInitDataPage"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/LoginPage"), 15000));
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/LoginPage"});
        QCOMPARE(Toast::instance()->text(), QStringLiteral("与上一次登录的设备不同, 自动登录失败"));
        QVERIFY(Toast::instance()->showing());
        // The remembered login is kept: logging in here again takes the account back.
        QCOMPARE(keyringPassword(), kPassword);
        logInOnTheLoginScreen(m_app.waitForScreen(QStringLiteral("/LoginPage")));
        QVERIFY(passLoadingScreen());
        QCOMPARE(UserManager::instance()->user()->nickName(), kNickName);
    }

    void drawerWithoutUser()
    {
        // The test before leaves a signed-in user, so the user is reset before the frame is shown
        // again.
        UserManager::instance()->resetUser();
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QQuickItem *frame = m_app.waitForScreen(QStringLiteral("/"));
        QVERIFY(frame);
        QObject *drawer = openUserDrawer(frame);
        QVERIFY(drawer);
        // Without a user the captions stay and nothing follows them.
        QCOMPARE(labelText(QStringLiteral("drawerAccount")), QStringLiteral("账号:"));
        QCOMPARE(labelText(QStringLiteral("drawerEmail")), QStringLiteral("邮箱:"));
        auto entry = [&](int i) {
            return qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("drawerEntry_%1").arg(i)));
        };
        QStringList texts;
        for (int i = 0; i < 7; ++i)
            texts << entry(i)->property("text").toString();
        // The order is a rule the other tests lean on: drawerEntry_2 is "绑定邮箱" and drawerEntry_6
        // is "关于".
        QCOMPARE(texts, (QStringList{"我的收藏", "浏览历史", "绑定邮箱", "修改密码", "设置", "反馈", "关于"}));

        // Binding an e-mail and changing the password need a user. Both give the same message, so
        // the previous toast is hidden before the next click.
        for (int i : {2, 3}) {
            Toast::instance()->hide();
            QVERIFY(click(entry(i)));
            QTRY_COMPARE(Toast::instance()->text(), QStringLiteral("请先登录"));
            QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/"});
        }
        // The history opens without a login, and the drawer must be open again after the return.
        QVERIFY(click(entry(1)));
        QTRY_COMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/HistoryMainPage"));
        RouteManager::instance()->pop();
        QTRY_COMPARE(drawer->property("position").toReal(), 1.0);

        QObject *button = m_app.find(QStringLiteral("loginButton"));
        QCOMPARE(button->property("text").toString(), QStringLiteral("登录"));
        QVERIFY(click(qobject_cast<QQuickItem *>(button)));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/LoginPage")));
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/LoginPage"});
    }

    void endDrawerEntries()
    {
        // The narrow shape is set before the frame is created; the width check below depends on
        // it.
        m_app.resize(600, 960);
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QQuickItem *frame = m_app.waitForScreen(QStringLiteral("/"));
        QVERIFY(frame);
        QObject *drawer = m_app.find(QStringLiteral("endDrawerPanel"));
        QVERIFY(drawer);
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_COMPARE(drawer->property("position").toReal(), 1.0);
        // The drawer takes 0.6 of the window's width, here 360 of 600.
        QCOMPARE(drawer->property("width").toReal(), 600 * 0.6);
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << m_app.find(QStringLiteral("endDrawerEntry_%1").arg(i))->property("text").toString();
        QCOMPARE(texts, (QStringList{"模特大全", "所有分类", "搜索", "下载软件", "永久地址"}));
        screenshot(QStringLiteral("accounts-end-drawer-tall-light.png"));
        // Entry 2 is "搜索" in the list just checked, so the search page has to open.
        QVERIFY(click(qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("endDrawerEntry_2")))));
        QTRY_COMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/SearchPage"));
        RouteManager::instance()->pop();
        QTRY_COMPARE(drawer->property("position").toReal(), 1.0);
        // Closed before the window goes back to its wide shape for the tests that follow.
        QMetaObject::invokeMethod(drawer, "close");
        m_app.resize(1800, 960);
    }

    void bindEmailPromptForAUserWithoutAddress()
    {
        User *user = UserManager::instance()->user();
        // The earlier test reset the user, so a user with an account but no address is made up
        // here, in memory and without a request from this test. This is done before "/" is shown,
        // because the prompt is expected to open by itself with the frame.
        user->setAccount(kAccount);
        user->setEmail(QString());
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        QObject *prompt = m_app.find(QStringLiteral("bindEmailPrompt"));
        QVERIFY(prompt);
        QTRY_VERIFY(prompt->property("open").toBool());
        QQuickItem *page = item(QStringLiteral("promptBingEmailPage"));
        QVERIFY(page);
        // Inside the panel the page must do without its own app bar, so both the flag and the
        // header are checked.
        QCOMPARE(page->property("showAppbar").toBool(), false);
        QCOMPARE(page->property("header").value<QObject *>(), nullptr);
        screenshot(QStringLiteral("accounts-bind-email-prompt-wide-light.png"));

        // The form works inside the panel: a refused address is told.
        type(item(QStringLiteral("emailField"), page), QStringLiteral("a@b.c"));
        m_app.pressKey(Qt::Key_Return);
        QTRY_COMPARE(Toast::instance()->text(), QStringLiteral("邮箱长度应在6-100位之间"));

        QVERIFY(click(item(QStringLiteral("panelCloseButton"), prompt)));
        QTRY_VERIFY(!prompt->property("open").toBool());
    }

    void screensInTheTallWindow()
    {
        // The test is there for its pictures and checks little else, so without a request it would
        // just cost time.
        if (!Screenshots::requested())
            QSKIP("screenshots only on request");
        m_app.resize(600, 960);
        setDark(true);
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/LoginPage"));
        QQuickItem *login = m_app.waitForScreen(QStringLiteral("/LoginPage"));
        screenshot(QStringLiteral("accounts-login-tall-dark.png"));
        QVERIFY(click(item(QStringLiteral("emailModeTab"), login)));
        screenshot(QStringLiteral("accounts-login-email-tall-dark.png"));
        RouteManager::instance()->push(QStringLiteral("/RegisterPage"));
        m_app.waitForScreen(QStringLiteral("/RegisterPage"));
        screenshot(QStringLiteral("accounts-register-tall-dark.png"));
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QQuickItem *frame = m_app.waitForScreen(QStringLiteral("/"));
        QObject *prompt = m_app.find(QStringLiteral("bindEmailPrompt"));
        // The user left by the test before has no address, so the prompt may open with the frame
        // and would cover the drawer in the picture.
        if (prompt)
            prompt->setProperty("open", false);
        openUserDrawer(frame);
        screenshot(QStringLiteral("accounts-drawer-tall-dark.png"));
        // Back to the wide window, which the last picture needs too; the theme follows after it.
        m_app.resize(1800, 960);
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/LoginPage"));
        m_app.waitForScreen(QStringLiteral("/LoginPage"));
        screenshot(QStringLiteral("accounts-login-wide-dark.png"));
        setDark(false);
    }

    // Last: everything the run wrote outside the credential store.
    void passwordNeverLeavesTheCredentialStore()
    {
        // Messages still in the buffer would be missing from the file. Standard error is still
        // redirected here, as cleanupTestCase runs after the last test.
        std::fflush(stderr);
        // Opened a second time by name: reading through m_stderrCopy would move the file position
        // that the redirected standard error shares with it.
        QFile log(m_stderrCopy.fileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY2(!logged.contains(kPassword.toUtf8()), "the password appeared in the log");

        // The path of the file is known to the concrete store alone, hence the cast; another kind
        // of store fails the test here.
        auto *store = dynamic_cast<SettingsPreferenceStore *>(SharedPreferencesUtil::sharedPreferences());
        QVERIFY(store);
        // Reads the raw file and not the keys, so the password would be found under whatever name
        // it had been saved.
        QFile prefs(store->filePath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        QVERIFY2(!prefs.readAll().contains(kPassword.toUtf8()), "the password appeared in the preference store");
        QVERIFY(!Toast::instance()->text().contains(kPassword));

        // Covers hidden files and subfolders of the cache as well; on a hit the message names the
        // file.
        QDirIterator cached(CustomCacheManager::instance()->folder(), QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
        while (cached.hasNext()) {
            QFile file(cached.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(kPassword.toUtf8()), qPrintable(file.fileName()));
        }
    }
};

FOTARIUM_QML_TEST_MAIN(TestAccountsFlow)
#include "tst_accounts_flow.moc"
