// The login screen's logic against fotarium-server with the real credential store: what the
// screen starts with, the fields' filters, every check of both logins in order with its
// message, the send action's 30 s countdown and discard rule, and a successful login.
// FOTARIUM_TEST_NEEDS_KEYRING
#include "fotarium_server.h"
#include "http_request.h"
#include "keychain_credential_store.h"
#include "login_page_controller.h"
#include "loopback_http_server.h"
#include "platform.h"
#include "route_manager.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "toast.h"
#include "user_manager.h"
#include "fixed_device_identifier.h"
#include "form_reaction.h"
#include "remembered_password.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Nine letters and digits: it passes the password field's filter unchanged and lies within the 6
// to 30 characters the login accepts, so a test using it never fails on the form's own checks.
const QString kPassword = QStringLiteral("secret123");

} // namespace

class TestUserLoginForm : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase(). Its accounts and the last device of each one persist from
    // test to test.
    FotariumServer m_server;
    QTemporaryDir m_dir;
    // SharedPreferencesUtil holds a raw pointer to this object, so each replacement must be
    // followed by setStore().
    std::unique_ptr<SettingsPreferenceStore> m_store;
    int m_storeCount = 0;

    using Shown = FormReaction;

    // Runs one user action and reports how the form reacted: the message text, how long it shows,
    // and whether the server was asked. An empty text means that no message appeared.
    Shown act(LoginPageController &controller, const std::function<void()> &action)
    {
        return reactionTo(controller, action);
    }

    // The leading colons reach the free function of the same name, which this member would
    // otherwise hide.
    void storePassword(const QString &password)
    {
        QString error;
        QVERIFY2(::storePassword(password, &error), qPrintable(error));
    }

    void registerAccount(const QString &account, const QString &email)
    {
        // The request is asynchronous, so the optional stays empty until the callback runs, and
        // the wait below keeps the event loop going for up to ten seconds.
        std::optional<HttpResult> answer;
        HttpRequest::instance()->post(QStringLiteral("/UserRegister"),
                                      QJsonObject{{"email", email}, {"account", account}, {"password", kPassword},
                                                  {"nickName", QStringLiteral("测试用户")}, {"sex", 0}},
                                      this, [&](const HttpResult &r) { answer = r; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        // A request can succeed while the server refuses the registration, so the transport result
        // and the RegisterResult flag must both be true.
        QVERIFY2(answer->ok && answer->answer.value("RegisterResult").toBool(), qPrintable(answer->error));
    }

    // Asks for a code for `email` and waits for it.
    QString requestCode(LoginPageController &controller, const QString &email)
    {
        // Without the delay the request goes out at once. A successful call also leaves the
        // controller in its 30 s countdown, which the tests of a second tap build on. If no code
        // arrives within ten seconds the result is empty, so callers check it.
        controller.setSendDelay(0);
        controller.editEmail(email);
        controller.onSendAuthCode();
        QTest::qWaitFor([&] { return !controller.receivedCode().isEmpty(); }, 10000);
        return controller.receivedCode();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class, so a build without the server
        // reports no failures.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        m_server.setConfig(QJsonObject{{"forbidden_accounts", QJsonArray{"banned_user1"}}});
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // The address is read after the start and has to be set before the registrations below,
        // which already go through HttpRequest.
        HttpRequest::instance()->setBaseUrl(QUrl(m_server.baseUrl()));
        Platform::instance().setCredentialStore(std::make_unique<KeychainCredentialStore>(QStringLiteral("FotariumTest")));
        Platform::instance().setDeviceIdentifier(std::make_unique<FixedDeviceIdentifier>("login-test-computer"));
        registerAccount(QStringLiteral("alice_01"), QStringLiteral("alice@example.com"));
        // Being on the forbidden list does not prevent registration, which registerAccount()
        // verifies. The ban shows only when this account logs in.
        registerAccount(QStringLiteral("banned_user1"), QStringLiteral("banned@example.com"));
    }

    // The credential store is not emptied here, so a password from an earlier test may still be in
    // it. Tests that depend on its content write it themselves.
    void init()
    {
        m_store = std::make_unique<SettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_storeCount)));
        SharedPreferencesUtil::setStore(m_store.get());
        UserManager::instance()->resetUser();
        // Some tests leave the address of a loopback server behind that no longer exists, so the
        // real one is set again each time.
        HttpRequest::instance()->setBaseUrl(QUrl(m_server.baseUrl()));
        // Starts with the login page as the only route, so a test can compare the whole stack
        // after an action.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/LoginPage"));
    }

    void startsWithTheRememberedLogin_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("useAccount");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("password");

        // The flag use_account decides which of the two remembered texts fills the field: the
        // account name when true, the address when false.
        QTest::addRow("by account name") << "alice_01" << "alice@example.com" << true << "alice_01" << kPassword;
        QTest::addRow("by e-mail address") << "alice_01" << "alice@example.com" << false << "alice@example.com" << kPassword;
        QTest::addRow("nothing remembered") << "" << "" << false << "" << "";
        // After a logout the flag may still be true while the account is empty; the field and the
        // password must then stay empty.
        QTest::addRow("logged out, use_account kept") << "" << "" << true << "" << "";
    }

    void startsWithTheRememberedLogin()
    {
        QFETCH(QString, account);
        QFETCH(QString, email);
        QFETCH(bool, useAccount);
        QFETCH(QString, shown);
        QFETCH(QString, password);

        // The remembered login has to be in place before the controller is built, because the
        // controller takes its starting texts from it.
        UserManager::rememberLogin(account, email, useAccount);
        storePassword(kPassword); // even a stored password is not shown without an account
        LoginPageController controller;
        QCOMPARE(controller.loginMode(), 0);
        QCOMPARE(controller.accountOrEmail(), shown);
        QCOMPARE(controller.email(), email);
        QCOMPARE(controller.account(), account);
        QCOMPARE(controller.authCode(), QString());
        // The password comes from the credential store a little later than the other fields, so it
        // is waited for and not compared at once.
        if (!password.isEmpty())
            QTRY_COMPARE(controller.password(), password);
        // Gives a late password time to arrive. For the rows without an account an immediate
        // comparison would pass simply because the credential store had not answered yet.
        QTest::qWait(200);
        QCOMPARE(controller.password(), password);
    }

    void fieldFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");

        QTest::addRow("account or e-mail: spaces go") << "accountOrEmail" << " a b@c.com\t" << "ab@c.com";
        QTest::addRow("account or e-mail: 100 at most") << "accountOrEmail" << QString(105, 'a') << QString(100, 'a');
        // Of "ab c!1é中_Z" the space, the exclamation mark, the underscore and both characters
        // outside ASCII go, which leaves abc1Z. Letters therefore means a to z and A to Z only.
        QTest::addRow("password: letters and digits only") << "password" << "ab c!1é中_Z" << "abc1Z";
        QTest::addRow("password: 30 at most") << "password" << QString(35, '7') << QString(30, '7');
        // 28 x, two spaces and "ab" make 32 characters. The cut to 30 removes "ab", and the filter
        // then removes the spaces, leaving 28. In the opposite order "ab" would have been kept.
        QTest::addRow("password: the limit applies before the filter")
            << "password" << QString(28, 'x') + "  ab" << QString(28, 'x');
        // The cut gives 12a345 and the filter then removes the a, so five digits remain although
        // more were typed.
        QTest::addRow("code: 6 at most, then digits only") << "authCode" << "12a3456789" << "12345";
        QTest::addRow("e-mail: no filters") << "email" << " a b " << " a b ";
    }

    void fieldFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        LoginPageController controller;
        // Watches for the notification that makes the input field take the filtered text back,
        // which is needed even if the kept password is the same as before.
        QSignalSpy changed(&controller, &LoginPageController::passwordChanged);
        if (field == QLatin1String("accountOrEmail")) {
            controller.editAccountOrEmail(typed);
            QCOMPARE(controller.accountOrEmail(), kept);
            controller.clearAccountOrEmail();
            QCOMPARE(controller.accountOrEmail(), QString());
        } else if (field == QLatin1String("password")) {
            controller.editPassword(typed);
            QCOMPARE(controller.password(), kept);
            QVERIFY(changed.count() >= 1); // the field is told even when a refused character left no change
            controller.clearPassword();
            QCOMPARE(controller.password(), QString());
        } else if (field == QLatin1String("authCode")) {
            controller.editAuthCode(typed);
            QCOMPARE(controller.authCode(), kept);
        } else {
            controller.editEmail(typed);
            QCOMPARE(controller.email(), kept);
        }
    }

    void passwordLoginChecks_data()
    {
        QTest::addColumn<QString>("accountOrEmail");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");

        // The rows follow the order of the checks: name or address first, then the password, then
        // the server's verdict. The first failed check decides the message, and for local checks
        // asked is false.
        QTest::addRow("nothing typed") << "" << "" << "账号或邮箱不能为空" << false;
        QTest::addRow("e-mail of 5") << "a@b.c" << kPassword << "邮箱长度应在6-100位之间" << false;
        // 89 letters and the 12 characters of "@example.com" make 101. The field cuts the last m,
        // and what remains still has the form of an address, so the server is asked and knows no
        // such account.
        QTest::addRow("e-mail of 101 is cut to 100 as typed")
            << QString(89, 'a') + "@example.com" << kPassword << "该账号不存在, 请先注册" << true;
        // The @ alone makes the text count as an address. Its six characters pass the length
        // check, and only the missing dot fails the format check.
        QTest::addRow("6 with @ and no dot") << "ab@cde" << kPassword << "邮箱格式不正确, 请重新输入" << false;
        QTest::addRow("account of 5") << "abcde" << kPassword << "账号长度应在6-30位之间" << false;
        // The field accepts up to 100 characters because it also takes addresses, so the upper
        // limit of 30 for account names has to be checked at login.
        QTest::addRow("account of 31") << QString(31, 'a') << kPassword << "账号长度应在6-30位之间" << false;
        QTest::addRow("no password") << "alice_01" << "" << "密码不能为空" << false;
        QTest::addRow("password of 5") << "alice_01" << "abc12" << "密码长度应在6-30位之间" << false;
        // Both limits of the password length are inclusive: 6 and 30 characters reach the server,
        // which then finds the password wrong.
        QTest::addRow("password of 6 is sent") << "alice_01" << "abc123" << "密码错误, 请重新输入" << true;
        QTest::addRow("password of 30 is sent") << "alice_01" << QString(30, 'z') << "密码错误, 请重新输入" << true;
        QTest::addRow("account of 30 is sent") << QString(30, 'q') << kPassword << "该账号不存在, 请先注册" << true;
        QTest::addRow("unknown address") << "nobody@example.com" << kPassword << "该账号不存在, 请先注册" << true;
        QTest::addRow("disabled, right password") << "banned_user1" << kPassword << "该账号已被禁用" << true;
        // The ban is reported whether or not the password is right, so this row and the one before
        // expect the same message.
        QTest::addRow("disabled, wrong password") << "banned_user1" << "wrong1234" << "该账号已被禁用" << true;
        QTest::addRow("address, wrong password") << "alice@example.com" << "wrong1234" << "密码错误, 请重新输入" << true;
    }

    void passwordLoginChecks()
    {
        QFETCH(QString, accountOrEmail);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, asked);

        LoginPageController controller;
        // Text left in the field of the e-mail login must not affect a login by password.
        controller.editEmail(QStringLiteral("left@over.com"));
        controller.editAccountOrEmail(accountOrEmail);
        controller.editPassword(password);
        const Shown shown = act(controller, [&] { controller.onPasswordLogin(); });
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.durationMs, 1000);
        QCOMPARE(shown.asked, asked);
        // The message must also reach the shared toast, not just the controller's own signal.
        QCOMPARE(Toast::instance()->text(), message);
        // Nothing remembered, the fields keep their texts, the screen stays.
        QCOMPARE(UserManager::rememberedAccount(), QString());
        // The expected text is computed with the controller's own rule, because the row with 101
        // characters is kept as 100.
        QCOMPARE(controller.accountOrEmail(), InputFilter::apply(accountOrEmail, LoginPageController::accountOrEmailRule()));
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/LoginPage"));
        QVERIFY(!UserManager::instance()->user()->signedIn());
    }

    void passwordLoginSucceeds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("useAccount");
        QTest::addRow("by account name") << "alice_01" << true;
        QTest::addRow("by e-mail address") << "alice@example.com" << false;
    }

    void passwordLoginSucceeds()
    {
        QFETCH(QString, typed);
        QFETCH(bool, useAccount);

        LoginPageController controller;
        controller.editAccountOrEmail(typed);
        controller.editPassword(kPassword);
        QSignalSpy loggedIn(&controller, &LoginPageController::loggedIn);
        const Shown shown = act(controller, [&] { controller.onPasswordLogin(); });
        QCOMPARE(shown.text, QString());
        QCOMPARE(loggedIn.count(), 1);
        // The whole stack is replaced, so the login page is gone and going back cannot lead to it.
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/AsyncLoadInitDataPage"});

        // The answer's account and address are remembered, the password only in the credential store.
        QCOMPARE(controller.account(), QStringLiteral("alice_01"));
        QCOMPARE(controller.email(), QStringLiteral("alice@example.com"));
        QCOMPARE(m_store->getString(QStringLiteral("account"), {}), QStringLiteral("alice_01"));
        QCOMPARE(m_store->getString(QStringLiteral("email"), {}), QStringLiteral("alice@example.com"));
        // Records which kind of text was typed, and so which one the login screen shows at the
        // next start.
        QCOMPARE(m_store->getBool(QStringLiteral("use_account")), useAccount);
        QVERIFY(!m_store->contains(QStringLiteral("password")));
        m_store->flush(); // what reaches the file, written now instead of shortly after
        QFile prefs(m_store->filePath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        // Searches the raw bytes of the file, so the password would be found under whatever key it
        // had been written.
        QVERIFY(!prefs.readAll().contains(kPassword.toUtf8()));
        QCOMPARE(storedPassword(), kPassword);
        User *user = UserManager::instance()->user();
        QCOMPARE(user->account(), QStringLiteral("alice_01"));
        QCOMPARE(user->email(), QStringLiteral("alice@example.com"));
        QCOMPARE(user->password(), kPassword);

        // This computer is now the account's last device.
        std::optional<bool> different;
        // The value counts only if the request itself succeeded. It is false here because the
        // login has just registered this computer with the account.
        UserManager::instance()->checkUDID(this, [&](bool ok, bool value, const QString &) { different = ok && value; });
        QTRY_VERIFY(different.has_value());
        QCOMPARE(*different, false);
        // A different machine identifier gives a different digest, so the server must now report
        // that the account was last used on another device.
        Platform::instance().setDeviceIdentifier(std::make_unique<FixedDeviceIdentifier>("another-computer"));
        // Without the reset the wait below would end at once with the first answer still in place.
        different.reset();
        UserManager::instance()->checkUDID(this, [&](bool ok, bool value, const QString &) { different = ok && value; });
        QTRY_VERIFY(different.has_value());
        QCOMPARE(*different, true);
        // The identifier is shared by the whole process and init() does not set it, so it is put
        // back here for the tests that follow.
        Platform::instance().setDeviceIdentifier(std::make_unique<FixedDeviceIdentifier>("login-test-computer"));
    }

    void failedRequestLeavesTheScreenSilent()
    {
        LoopbackHttpServer loopback;
        // A 500 answer stands for a failed request. The password login then shows no message at
        // all, unlike the request for a code, which reports the failed connection.
        loopback.on(QStringLiteral("/UserLoginCheck"), LoopbackHttpServer::Response::json(500, R"({"code":500})"));
        HttpRequest::instance()->setBaseUrl(loopback.baseUrl());
        LoginPageController controller;
        controller.editAccountOrEmail(QStringLiteral("alice_01"));
        controller.editPassword(kPassword);
        const Shown shown = act(controller, [&] { controller.onPasswordLogin(); });
        QVERIFY(shown.asked);
        QCOMPARE(shown.text, QString());
        QCOMPARE(UserManager::rememberedAccount(), QString());
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/LoginPage"));
    }

    void emailLoginChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");       // "<received>": the code the server mailed
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<bool>("asked");

        // The checks run in the order address, code, match. All three are made on the form itself,
        // so no request goes out until the typed code equals the received one.
        QTest::addRow("no address") << "" << "123456" << "邮箱不能为空" << 1000 << false;
        QTest::addRow("no code") << "alice@example.com" << "" << "邮箱验证码不能为空" << 1000 << false;
        // No code was requested in this row, so there is nothing the typed one could match. This
        // message stays for 3000 ms, the others for 1000.
        QTest::addRow("wrong code") << "alice@example.com" << "000000" << "邮箱验证码错误" << 3000 << false;
        // The server sends a code to an address without an account too, so the missing account is
        // discovered only at the login.
        QTest::addRow("unknown address") << "nobody@example.com" << "<received>" << "该账号不存在, 请先注册" << 1000 << true;
        QTest::addRow("disabled account") << "banned@example.com" << "<received>" << "该账号已被禁用" << 1000 << true;
    }

    void emailLoginChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, durationMs);
        QFETCH(bool, asked);

        LoginPageController controller;
        controller.setLoginMode(1);
        if (code == QLatin1String("<received>")) {
            // The code has to be requested through the same controller that logs in, because it
            // compares the typed code with the one it received itself.
            code = requestCode(controller, email);
            // Also catches a request that timed out, which returns an empty text.
            QCOMPARE(code.size(), 6);
        }
        controller.editEmail(email);
        controller.editAuthCode(code);
        const Shown shown = act(controller, [&] { controller.onEmailLogin(); });
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.durationMs, durationMs);
        QCOMPARE(shown.asked, asked);
        QCOMPARE(UserManager::rememberedAccount(), QString());
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/LoginPage"));
    }

    void emailLoginSucceeds()
    {
        LoginPageController controller;
        controller.setLoginMode(1);
        const QString code = requestCode(controller, QStringLiteral("alice@example.com"));
        controller.editAuthCode(code);
        const Shown shown = act(controller, [&] { controller.onEmailLogin(); });
        QCOMPARE(shown.text, QString());
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/AsyncLoadInitDataPage"});
        QCOMPARE(m_store->getString(QStringLiteral("account"), {}), QStringLiteral("alice_01"));
        QCOMPARE(m_store->getString(QStringLiteral("email"), {}), QStringLiteral("alice@example.com"));
        // A login by code counts as a login by address, so the next start shows the e-mail
        // address.
        QCOMPARE(m_store->getBool(QStringLiteral("use_account")), false);

        // The server handed out a login secret in place of the password; it is what is remembered,
        // and it passes the automatic login's account check.
        const QString secret = storedPassword();
        QVERIFY(secret != QLatin1String("<none>"));
        QVERIFY(!secret.isEmpty());
        QCOMPARE(UserManager::instance()->user()->password(), secret);
        std::optional<bool> valid;
        // With the address emptied, the check has only the account name and the secret to go by.
        UserManager::instance()->user()->setEmail(QString());
        UserManager::instance()->checkAccountValid(this, [&](bool ok, bool value, const QString &) { valid = ok && value; });
        QTRY_VERIFY(valid.has_value());
        QVERIFY(*valid);
    }

    void sendActionCountsDownThirtySeconds()
    {
        LoginPageController controller;
        // At 5 ms per tick the 30 steps take roughly 150 ms, so the whole countdown can be
        // watched.
        controller.setTickInterval(5);
        controller.setSendDelay(0);
        QCOMPARE(controller.sendText(), QStringLiteral("发送验证码"));

        // An address that is not one: a message, no countdown, nothing sent.
        controller.editEmail(QStringLiteral("alice@example"));
        Shown shown = act(controller, [&] { controller.onSendAuthCode(); });
        QCOMPARE(shown.text, QStringLiteral("邮箱格式不正确, 请重新输入"));
        QVERIFY(!shown.asked);
        QCOMPARE(controller.countdown(), 0);

        // Connected only after the refused attempt, so the list holds the values of the real
        // countdown and nothing from before.
        QList<int> seen;
        connect(&controller, &LoginPageController::countdownChanged, this, [&] { seen << controller.countdown(); });
        controller.editEmail(QStringLiteral("alice@example.com"));
        controller.editAuthCode(QStringLiteral("999"));
        controller.onSendAuthCode();
        QCOMPARE(controller.authCode(), QString()); // the code field is emptied
        // The countdown starts with the tap itself and does not wait for the server's answer,
        // hence no waiting before this comparison.
        QCOMPARE(controller.countdown(), 30);
        QCOMPARE(controller.sendText(), QStringLiteral("重发(30秒)"));
        QTRY_VERIFY(!controller.receivedCode().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(controller.countdown(), 0, 5000);
        QTRY_VERIFY(!controller.countdownRunning());
        QList<int> expected;
        for (int n = 30; n >= 0; --n)
            expected << n;
        // Exactly 31 values from 30 down to 0: a skipped step, a repeated signal or a second start
        // would show up here.
        QCOMPARE(seen, expected);
        QCOMPARE(controller.sendText(), QStringLiteral("发送验证码"));
    }

    void secondTapWithinTheCountdownSendsNothingAndDiscardsTheCode()
    {
        LoginPageController controller;
        controller.setSendDelay(0);
        const QString first = requestCode(controller, QStringLiteral("alice@example.com"));
        QVERIFY(!first.isEmpty());
        // The tick interval is left at its normal length, so the countdown is still running when
        // the second tap follows.
        QCOMPARE(controller.countdown(), 30);

        controller.editAuthCode(first);
        // During the countdown a tap sends no request but drops the received code. The user then
        // has to wait for the end of the countdown to get a usable one.
        const Shown shown = act(controller, [&] { controller.onSendAuthCode(); });
        QVERIFY(!shown.asked);
        QCOMPARE(controller.receivedCode(), QString());
        QCOMPARE(controller.authCode(), first); // only a counted-down send empties the field
        QVERIFY(controller.countdown() > 0);

        // The typed code was right a moment ago, but the received one is now empty, so the
        // comparison fails without asking the server.
        const Shown login = act(controller, [&] { controller.onEmailLogin(); });
        QCOMPARE(login.text, QStringLiteral("邮箱验证码错误"));
        QCOMPARE(login.durationMs, 3000);
        QVERIFY(!login.asked);
    }

    void lateAnswerOfADiscardedTapIsIgnored()
    {
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/GetAuthCode"), LoopbackHttpServer::Response::json(200, R"({"data":"424242"})").withDelay(300));
        HttpRequest::instance()->setBaseUrl(loopback.baseUrl());
        LoginPageController controller;
        controller.setSendDelay(0);
        controller.editEmail(QStringLiteral("alice@example.com"));
        controller.onSendAuthCode();
        QTRY_VERIFY(controller.sending());
        // A code typed before the answer has arrived does not match.
        controller.editAuthCode(QStringLiteral("424242"));
        controller.onEmailLogin();
        QCOMPARE(Toast::instance()->text(), QStringLiteral("邮箱验证码错误"));
        controller.onSendAuthCode(); // discards, during the countdown
        QTRY_VERIFY(!controller.sending());
        QCOMPARE(controller.receivedCode(), QString());
        QCOMPARE(loopback.requestCount(QStringLiteral("/GetAuthCode")), 1);
    }

    void failedCodeRequestKeepsTheCountdown()
    {
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/GetAuthCode"), LoopbackHttpServer::Response::json(500, R"({"code":500})"));
        HttpRequest::instance()->setBaseUrl(loopback.baseUrl());
        LoginPageController controller;
        controller.setSendDelay(0);
        controller.editEmail(QStringLiteral("alice@example.com"));
        QSignalSpy toasts(&controller, &AccountFormController::toastShown);
        controller.onSendAuthCode();
        // The signal carries the text first and the duration second, which the next two
        // comparisons read by position.
        QTRY_COMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("服务器连接失败..."));
        QCOMPARE(toasts.first().at(1).toInt(), 1000);
        QCOMPARE(controller.receivedCode(), QString());
        // A failed request does not end the countdown early, so trying again has to wait just as
        // after a successful one.
        QVERIFY(controller.countdown() > 0);
        QVERIFY(controller.countdownRunning());
    }

    void passwordLoginLeavesTheEmailFieldAsTyped_data()
    {
        QTest::addColumn<QString>("accountOrEmail");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("emailAfter");
        // The address used for the login and the text in the e-mail field are two separate values.
        // A password login sets the first to the typed address, or to empty if none was typed,
        // even when the attempt is refused.
        QTest::addRow("refused before asking") << "" << kPassword << "账号或邮箱不能为空" << "";
        QTest::addRow("account, wrong password") << "alice_01" << "wrong1234" << "密码错误, 请重新输入" << "";
        QTest::addRow("address, wrong password") << "alice@example.com" << "wrong1234" << "密码错误, 请重新输入"
                                                 << "alice@example.com";
    }

    // The e-mail field keeps what was typed into it; the e-mail mode then works with that text.
    void passwordLoginLeavesTheEmailFieldAsTyped()
    {
        QFETCH(QString, accountOrEmail);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, emailAfter);

        LoginPageController controller;
        // Counts changes of the visible field. Exactly one is expected, from editEmail() below, so
        // the login itself must not touch the field.
        QSignalSpy fieldChanges(&controller, &LoginPageController::emailTextChanged);
        controller.editEmail(QStringLiteral("typed@example.com"));
        controller.editAccountOrEmail(accountOrEmail);
        controller.editPassword(password);
        QCOMPARE(act(controller, [&] { controller.onPasswordLogin(); }).text, message);
        QCOMPARE(controller.email(), emailAfter);
        QCOMPARE(controller.emailText(), QStringLiteral("typed@example.com"));
        QCOMPARE(fieldChanges.count(), 1);

        // Not "邮箱不能为空": the address in the field is the one the e-mail login uses.
        controller.setLoginMode(1);
        // The complaint about the missing code proves that the address check before it has passed,
        // although the login address may have been empty after the password attempt.
        QCOMPARE(act(controller, [&] { controller.onEmailLogin(); }).text, QStringLiteral("邮箱验证码不能为空"));
        QCOMPARE(controller.email(), QStringLiteral("typed@example.com"));
    }

    void modeSwitchAndLinks()
    {
        LoginPageController controller;
        QSignalSpy mode(&controller, &LoginPageController::loginModeChanged);
        controller.setLoginMode(1);
        controller.setLoginMode(1);
        // Setting the same mode again and setting an unknown one such as 7 both change nothing and
        // send no signal, so one change is counted for three calls.
        controller.setLoginMode(7);
        QCOMPARE(controller.loginMode(), 1);
        QCOMPARE(mode.count(), 1);
        controller.toRegister();
        // The register page is put on top of the login page, so the user can go back, unlike after
        // a login, which replaces the stack.
        QCOMPARE(RouteManager::instance()->routeNames(), (QStringList{"/LoginPage", "/RegisterPage"}));
        controller.toForgetPassword();
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/ForgetPasswordPage"));
    }
};

// Runs with an event loop but without a graphical interface, since the controllers are driven
// directly and no page is drawn.
QTEST_GUILESS_MAIN(TestUserLoginForm)
#include "tst_user_login_form.moc"
