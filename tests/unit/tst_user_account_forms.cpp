// Registration, password recovery, password change and e-mail binding against fotarium-server
// with the real credential store: every check in order with its message and duration, the
// server's answers, a failed request, and what a success remembers.
// FOTARIUM_TEST_NEEDS_KEYRING
#include "bing_email_page_controller.h"
#include "forget_password_page_controller.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "keychain_credential_store.h"
#include "login_page_controller.h"
#include "loopback_http_server.h"
#include "modify_password_page_controller.h"
#include "platform.h"
#include "register_page_controller.h"
#include "route_manager.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "user_manager.h"
#include "form_reaction.h"
#include "remembered_password.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// Nine letters and digits, so it passes the password filter unchanged and lies within the 6-30
// length check.
const QString kPassword = QStringLiteral("secret123");
// Seeds the credential store before each test. The password fields keep letters and digits only,
// so no form here can produce the angle brackets: finding this value again proves that nothing was
// written over it.
const QString kOld = QStringLiteral("<old>");

using Shown = FormReaction;

// The result carries the text shown, its duration and whether the server was asked. An empty text
// stands for a form that stayed silent.
Shown act(AccountFormController &form, const std::function<void()> &action) { return reactionTo(form, action); }

// Wraps an object as a status 200 answer, so a test varies only the keys and their types. Failed
// requests are built directly with another status or a broken body instead.
LoopbackHttpServer::Response answer(const QJsonObject &object)
{
    return LoopbackHttpServer::Response::json(200, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name ending in
// _data. The helpers therefore stay in the plain private section, where they are not taken for
// tests.
class TestUserAccountForms : public QObject
{
    Q_OBJECT

private:
    // One server runs for the whole class, so an account registered by one test is still there for
    // the next. That is why tests that register use unique() names.
    FotariumServer m_server;
    // Declared before m_store so that it is destroyed after it: members go in reverse order, and
    // the preference files live in this directory.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsPreferenceStore> m_store;
    int m_storeCount = 0;
    int m_unique = 0;

    // The counter is shared by all prefixes and rises before use, so the calls give for example
    // fresh_user_1, then refused_2. Prefixes need to be long enough for the account check:
    // "binder_" plus one digit is 8 characters, above the minimum of 6.
    QString unique(const char *prefix) { return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++m_unique); }

    void storePassword(const QString &password)
    {
        QString error;
        // The leading :: reaches the free function; unqualified, the name would find this
        // one-argument member and not compile. A failed check returns from this helper only, not
        // from its caller.
        QVERIFY2(::storePassword(password, &error), qPrintable(error));
    }

    // Turns the asynchronous request into a blocking call. True means that the request itself went
    // through, not that the server agreed to it, so callers look into the result for that. The
    // result is written only on success.
    bool post(const QString &path, const QJsonObject &body, QJsonObject *result = nullptr)
    {
        std::optional<HttpResult> answer;
        HttpRequest::instance()->post(path, body, this, [&](const HttpResult &r) { answer = r; });
        // The wait comes first in the condition: after a timeout the answer is still empty, and
        // the short circuit keeps it from being read.
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000) || !answer->ok)
            return false;
        if (result)
            *result = answer->answer;
        return true;
    }

    // Posts straight to the endpoint rather than through the registration form, so the setup does
    // not depend on the code under test. The base URL must still point at the real server, so call
    // it before switching to a loopback.
    void registerAccount(const QString &account, const QString &email)
    {
        QJsonObject result;
        QVERIFY(post(QStringLiteral("/UserRegister"),
                     QJsonObject{{"email", email}, {"account", account}, {"password", kPassword},
                                 {"nickName", QStringLiteral("测试")}, {"sex", 0}},
                     &result));
        // A taken account also comes back as a successful request, so the result key has to be
        // checked separately.
        QVERIFY(result.value("RegisterResult").toBool());
    }

    // Signs `account` in as a login would: the user record, and the server's session.
    void signIn(const QString &account, const QString &password)
    {
        // Only account and password are filled in. The record's e-mail stays as resetUser() left
        // it, and bindEmailSucceeds compares against that empty value.
        User *user = UserManager::instance()->user();
        user->setAccount(account);
        user->setPassword(password);
        QJsonObject result;
        QVERIFY(post(QStringLiteral("/UserLoginCheck"), QJsonObject{{"account", account}, {"email", ""}, {"password", password}}, &result));
    }

    // Asks the server whether the pair is valid. The check takes no credentials of its own, so
    // they are put into the user record first. This overwrites the record: make any assertion
    // about the record before calling it.
    bool passwordAccepted(const QString &account, const QString &password)
    {
        User *user = UserManager::instance()->user();
        user->setAccount(account);
        user->setEmail(QString());
        user->setPassword(password);
        std::optional<bool> valid;
        // A failed request and a refused password both become false, and a timeout ends as false
        // below, so only a positive answer counts as accepted.
        UserManager::instance()->checkAccountValid(this, [&](bool ok, bool value, const QString &) { valid = ok && value; });
        QTest::qWaitFor([&] { return valid.has_value(); }, 10000);
        return valid.value_or(false);
    }

private slots:
    void initTestCase()
    {
        // Skipping here, in initTestCase, skips the whole class rather than one test.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // init() sets this too, but it first runs after initTestCase, and the registration below
        // already needs the address.
        HttpRequest::instance()->setBaseUrl(QUrl(m_server.baseUrl()));
        // In place before init() stores its first password.
        Platform::instance().setCredentialStore(std::make_unique<KeychainCredentialStore>(QStringLiteral("FotariumTest")));
        // The account that the "taken", "registered" and "bound to another account" rows rely on.
        // It must exist before any of them runs.
        registerAccount(QStringLiteral("alice_01"), QStringLiteral("alice@example.com"));
    }

    // Runs before every test and again before every data row, so no row sees what an earlier one
    // remembered. What the server has registered is not undone.
    void init()
    {
        // A new file name each time (prefs-1.ini, prefs-2.ini) starts with no preferences. The
        // assignment destroys the previous store while SharedPreferencesUtil still points at it,
        // so nothing may read preferences until the next line has run.
        m_store = std::make_unique<SettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_storeCount)));
        SharedPreferencesUtil::setStore(m_store.get());
        UserManager::instance()->resetUser();
        // Undoes a test that pointed the requests at its own loopback server, which ended with
        // that test.
        HttpRequest::instance()->setBaseUrl(QUrl(m_server.baseUrl()));
        // Reduces the route stack to one known entry, so that tests can compare the full list of
        // route names after a success.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        // The credential store outlives a test, so a password left by a successful form is
        // replaced here.
        storePassword(kOld);
    }

    // ----- Registration -----------------------------------------------------------------------

    void registerChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("nickName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");

        const QString p = kPassword;
        // Most rows break several rules at once, and the expected message shows which check comes
        // first. Here all five fields are empty and only the account is reported.
        QTest::addRow("all empty: the account comes first") << "" << "" << "" << "" << "" << "账号不能为空" << false;
        // Five characters, one below the minimum. The e-mail is empty as well, so the account's
        // length is checked before the e-mail is looked at.
        QTest::addRow("account of 5") << "" << "abcde" << "" << "" << "" << "账号长度应在6-30位之间" << false;
        QTest::addRow("no e-mail") << "" << "new_user" << "" << "" << "" << "邮箱不能为空" << false;
        // Six characters satisfy the length rule, so only the format can be the complaint.
        QTest::addRow("not an address") << "abcdef" << "new_user" << "" << "" << "" << "邮箱格式不正确, 请重新输入" << false;
        QTest::addRow("address of 5: format before length")
            << "a@b.c" << "new_user" << "" << "" << "" << "邮箱长度应在6-100位之间" << false;
        QTest::addRow("no nickname") << "new@example.com" << "new_user" << "" << p << p << "用户名不能为空" << false;
        // One character, though three bytes in UTF-8: the minimum of 2 counts characters. A byte
        // count would let this name through.
        QTest::addRow("nickname of 1") << "new@example.com" << "new_user" << "明" << p << p << "用户名长度应在2-30位之间" << false;
        QTest::addRow("no password") << "new@example.com" << "new_user" << "小明" << "" << p << "密码不能为空" << false;
        QTest::addRow("no confirmation") << "new@example.com" << "new_user" << "小明" << p << "" << "密码不能为空" << false;
        // The two passwords are too short and also differ by their last digit. The length message
        // wins.
        QTest::addRow("both of 5: length before comparison")
            << "new@example.com" << "new_user" << "小明" << "abc12" << "abc13" << "密码长度应在6-30位之间" << false;
        // The first password has 9 characters and is fine, so the confirmation's own length is
        // checked too, again before the comparison.
        QTest::addRow("confirmation of 5") << "new@example.com" << "new_user" << "小明" << p << "abc12" << "密码长度应在6-30位之间" << false;
        // Six is the lowest accepted length, so both pass and the comparison is reached.
        QTest::addRow("6 each, different")
            << "new@example.com" << "new_user" << "小明" << "abc123" << "abc124" << "两次密码不一致, 请重新输入" << false;
        // From here on the form's own checks pass and the server decides, which is why the last
        // column turns true.
        QTest::addRow("address taken")
            << "alice@example.com" << "new_user" << "小明" << p << p << "注册失败, 该邮箱已被注册, 请重新输入" << true;
        QTest::addRow("account taken")
            << "new@example.com" << "alice_01" << "小明" << p << p << "注册失败, 该账号已被注册, 请重新输入" << true;
        QTest::addRow("both taken: the address is told")
            << "alice@example.com" << "alice_01" << "小明" << p << p << "注册失败, 该邮箱已被注册, 请重新输入" << true;
    }

    void registerChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, account);
        QFETCH(QString, nickName);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(bool, asked);

        // The setters are called with the row's values in full before the action, so the checks
        // see the form as a user would submit it.
        RegisterPageController form;
        form.editEmail(email);
        form.editAccount(account);
        form.editNickName(nickName);
        form.editPassword(password);
        form.editConfirmPassword(confirm);
        const Shown shown = act(form, [&] { form.onRegister(); });
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.durationMs, 1000);
        QCOMPARE(shown.asked, asked);
        // Nothing stored, every field as it was.
        QCOMPARE(UserManager::rememberedAccount(), QString());
        QCOMPARE(storedPassword(), kOld);
        // Comparing with the typed value works because the rows use only characters the field
        // filters keep. A row with a space in its e-mail would have to expect the filtered text.
        QCOMPARE(form.email(), email);
        QCOMPARE(form.nickName(), nickName);
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/"));
    }

    void registerFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");

        QTest::addRow("e-mail: spaces go") << "email" << " x@y.z " << "x@y.z";
        // The excess is cut while typing: 120 characters become the first 100, so the upper limit
        // cannot be exceeded through this field.
        QTest::addRow("e-mail: 100 at most") << "email" << QString(120, 'e') << QString(100, 'e');
        // The space and the exclamation mark are dropped and the rest closes up; the input is not
        // rejected as a whole.
        QTest::addRow("account: letters, digits, underscore") << "account" << "user name!_1" << "username_1";
        QTest::addRow("account: 30 at most") << "account" << QString(40, 'k') << QString(30, 'k');
        // Chinese characters, ASCII letters, digits and the underscore stay. The accented é goes,
        // so "letter" does not mean any Unicode letter here.
        QTest::addRow("nickname: chinese too") << "nickName" << "小明 ab_1!é" << "小明ab_1";
        // The underscore is dropped here, unlike in the account and nickname fields.
        QTest::addRow("password: letters and digits") << "password" << "pass_word 1" << "password1";
        // Both password fields must filter alike, or the same typed text would end up as two
        // different passwords and fail the comparison.
        QTest::addRow("confirmation: same rules") << "confirm" << "pass_word 1" << "password1";
    }

    void registerFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        RegisterPageController form;
        if (field == QLatin1String("email")) {
            form.editEmail(typed);
            QCOMPARE(form.email(), kept);
        } else if (field == QLatin1String("account")) {
            form.editAccount(typed);
            QCOMPARE(form.account(), kept);
        } else if (field == QLatin1String("nickName")) {
            form.editNickName(typed);
            QCOMPARE(form.nickName(), kept);
        } else if (field == QLatin1String("password")) {
            form.editPassword(typed);
            QCOMPARE(form.password(), kept);
        } else {
            // Whatever is not named above is treated as the confirmation, so a row for a new field
            // needs its own branch.
            form.editConfirmPassword(typed);
            QCOMPARE(form.confirmPassword(), kept);
        }
    }

    void registerAnswers_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        QTest::addColumn<QString>("message");

        const QJsonObject refused{{"EmailUsed", false}, {"AccountUsed", false}, {"RegisterResult", false}};
        // The copy gains an errorInfo key with an empty text, while the original stays without the
        // key. The two cases differ: an empty reason still gives a message, a missing key gives
        // none.
        QJsonObject emptyReason = refused;
        emptyReason.insert(QStringLiteral("errorInfo"), QString());
        QTest::addRow("another reason, empty") << answer(emptyReason) << "注册失败, 原因:";
        QTest::addRow("another reason") << answer(QJsonObject{{"EmailUsed", false}, {"AccountUsed", false}, {"RegisterResult", false}, {"errorInfo", "昵称不合法"}})
                                        << "注册失败, 原因:昵称不合法";
        QTest::addRow("a key missing: silent") << answer(refused) << "";
        // RegisterResult is true, yet the text "false" in place of a boolean keeps the answer from
        // counting as a success. Nothing is shown and nothing is stored.
        QTest::addRow("a truth value as text: silent")
            << answer(QJsonObject{{"EmailUsed", "false"}, {"AccountUsed", false}, {"RegisterResult", true}, {"errorInfo", ""}}) << "";
        QTest::addRow("status 500") << LoopbackHttpServer::Response::json(500, R"({"code":500})") << "服务器连接失败...";
        // The status is 200 but the body breaks off, and the form reports it like a failed
        // request.
        QTest::addRow("not JSON") << LoopbackHttpServer::Response::json(200, "{\"EmailUsed\":") << "服务器连接失败...";
    }

    void registerAnswers()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        QFETCH(QString, message);
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/UserRegister"), response);
        // Redirects every request of this test to the local server; init() points them back before
        // the next one.
        HttpRequest::instance()->setBaseUrl(loopback.baseUrl());

        RegisterPageController form;
        form.editEmail(QStringLiteral("new@example.com"));
        form.editAccount(QStringLiteral("new_user"));
        form.editNickName(QStringLiteral("小明"));
        form.editPassword(kPassword);
        form.editConfirmPassword(kPassword);
        const Shown shown = act(form, [&] { form.onRegister(); });
        // Proves that the request went out, so an empty message comes from the answer and not from
        // a check that stopped the form earlier.
        QVERIFY(shown.asked);
        QCOMPARE(shown.text, message);
        QCOMPARE(UserManager::rememberedAccount(), QString());
        QCOMPARE(storedPassword(), kOld);
        // Compared as parsed objects, so the order of the keys does not matter. The confirmation
        // is not sent, and sex goes out as 0 although the test never sets it.
        QCOMPARE(QJsonDocument::fromJson(loopback.lastRequest(QStringLiteral("/UserRegister")).body).object(),
                 (QJsonObject{{"email", "new@example.com"}, {"account", "new_user"}, {"password", kPassword},
                              {"nickName", "小明"}, {"sex", 0}}));
    }

    void registerSucceeds()
    {
        // The server keeps accounts for the whole run, so a fixed name could collide with one
        // registered elsewhere.
        const QString account = unique("fresh_user_");
        const QString email = account + QStringLiteral("@example.com");
        RegisterPageController form;
        form.editEmail(email);
        form.editAccount(account);
        form.editNickName(QStringLiteral("小明"));  // 2 characters: accepted
        form.editPassword(QStringLiteral("newpass123"));
        form.editConfirmPassword(QStringLiteral("newpass123"));
        const Shown shown = act(form, [&] { form.onRegister(); });
        QCOMPARE(shown.text, QStringLiteral("注册成功"));
        QCOMPARE(shown.durationMs, 1000);
        QCOMPARE(m_store->getString(QStringLiteral("account"), {}), account);
        QCOMPARE(m_store->getString(QStringLiteral("email"), {}), email);
        QCOMPARE(m_store->getBool(QStringLiteral("use_account")), true);
        // The password belongs in the credential store only; the preferences file must never hold
        // it.
        QVERIFY(!m_store->contains(QStringLiteral("password")));
        QCOMPARE(storedPassword(), QStringLiteral("newpass123"));
        // A new login screen over this one; registering does not sign in.
        QCOMPARE(RouteManager::instance()->routeNames(), (QStringList{"/", "/LoginPage"}));
        QVERIFY(!UserManager::instance()->user()->signedIn());
        // Comes last because it fills the user record, which the line above needs to find not
        // signed in.
        QVERIFY(passwordAccepted(account, QStringLiteral("newpass123")));
    }

    // ----- Password recovery ------------------------------------------------------------------

    void forgetPasswordChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");

        QTest::addRow("empty") << "" << "邮箱不能为空" << false;
        QTest::addRow("not an address") << "abc" << "邮箱格式不正确, 请重新输入" << false;
        QTest::addRow("registered") << "alice@example.com" << "查询成功, 账号密码稍后会发送您绑定的邮箱" << true;
        // The account was registered in lower case, so the server's lookup must ignore the case of
        // the address.
        QTest::addRow("registered, other letter case") << "ALICE@example.com" << "查询成功, 账号密码稍后会发送您绑定的邮箱" << true;
        QTest::addRow("unknown") << "nobody@example.com" << "查询失败, 该邮箱未注册, 请点击注册按钮" << true;
        // 110 letters plus the 12 characters of "@example.com" make 122. Neither the field nor the
        // action limits them, unlike in registration, so the server is asked and does not know the
        // address.
        QTest::addRow("longer than 100: no length check")
            << QString(110, 'l') + "@example.com" << "查询失败, 该邮箱未注册, 请点击注册按钮" << true;
    }

    void forgetPasswordChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        ForgetPasswordPageController form;
        form.editEmail(email);
        const Shown shown = act(form, [&] { form.onQuery(); });
        QCOMPARE(shown.text, message);
        // Every message of these rows stays for 3 seconds, those of the form's own checks
        // included. A failed request is shown for 1 second, as the next test expects.
        QCOMPARE(shown.durationMs, 3000);
        QCOMPARE(shown.asked, asked);
        QCOMPARE(RouteManager::instance()->currentRoute(), QStringLiteral("/")); // stays either way
    }

    void forgetPasswordFailedRequest()
    {
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/ForgetPassword"), LoopbackHttpServer::Response::json(500, R"({"code":500})"));
        HttpRequest::instance()->setBaseUrl(loopback.baseUrl());
        ForgetPasswordPageController form;
        // The leading space is filtered out on input, so the address looked up is the plain one.
        form.editEmail(QStringLiteral(" alice@example.com"));
        QCOMPARE(form.email(), QStringLiteral("alice@example.com"));
        const Shown shown = act(form, [&] { form.onQuery(); });
        QCOMPARE(shown.text, QStringLiteral("服务器连接失败..."));
        QCOMPARE(shown.durationMs, 1000);

        // Setting the path again replaces its answer. The number 1 is not accepted as a truth
        // value, so the form says nothing instead of reporting a registered address.
        loopback.on(QStringLiteral("/ForgetPassword"), answer(QJsonObject{{"isRegister", 1}}));
        QCOMPARE(act(form, [&] { form.onQuery(); }).text, QString());

        form.toLogin();
        QCOMPARE(RouteManager::instance()->routeNames(), (QStringList{"/", "/LoginPage"}));
    }

    // ----- Password change --------------------------------------------------------------------

    void modifyPasswordChecks_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");

        QTest::addRow("no old password") << "" << "newpass1" << "newpass1" << "旧密码不能为空" << false;
        // The old password is compared with the one in the user record, without asking the server.
        // The message uses a full-width comma, unlike the other messages with a comma here, and
        // the comparison is exact.
        QTest::addRow("old password differs") << "secret124" << "newpass1" << "newpass1" << "修改失败，原密码不正确" << false;
        QTest::addRow("no new password") << kPassword << "" << "newpass1" << "新密码不能为空" << false;
        QTest::addRow("no confirmation") << kPassword << "newpass1" << "" << "新密码不能为空" << false;
        // Both too short and different: the length is reported first, as in registration.
        QTest::addRow("both of 5") << kPassword << "abc12" << "abc13" << "密码长度应在6-30位之间" << false;
        QTest::addRow("different") << kPassword << "newpass1" << "newpass2" << "两次密码不一致, 请重新输入" << false;
    }

    void modifyPasswordChecks()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        // Filling the record is enough, with no session on the server, because each of these rows
        // is stopped by the form itself.
        UserManager::instance()->user()->setAccount(QStringLiteral("alice_01"));
        UserManager::instance()->user()->setPassword(kPassword);
        ModifyPasswordPageController form;
        form.editOldPassword(oldPassword);
        form.editNewPassword(newPassword);
        form.editConfirmPassword(confirm);
        const Shown shown = act(form, [&] { form.onModify(); });
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.durationMs, 1000);
        QCOMPARE(shown.asked, asked);
        QCOMPARE(storedPassword(), kOld);
    }

    void modifyPasswordRefusedOrFailed()
    {
        const QString account = unique("refused_");
        UserManager::instance()->user()->setAccount(account);
        UserManager::instance()->user()->setPassword(kPassword);
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/ModifyPassword"), answer(QJsonObject{{"ModifyResult", false}}));
        HttpRequest::instance()->setBaseUrl(loopback.baseUrl());
        ModifyPasswordPageController form;
        form.editOldPassword(kPassword);
        form.editNewPassword(QStringLiteral("newpass1"));
        form.editConfirmPassword(QStringLiteral("newpass1"));
        const Shown shown = act(form, [&] { form.onModify(); });
        QCOMPARE(shown.text, QStringLiteral("修改失败"));
        QCOMPARE(storedPassword(), kOld);
        // The old password is not part of the request, since the form has already compared it with
        // the record.
        QCOMPARE(QJsonDocument::fromJson(loopback.lastRequest(QStringLiteral("/ModifyPassword")).body).object(),
                 (QJsonObject{{"account", account}, {"password", "newpass1"}}));

        // The same form is used again without typing anything: a refusal leaves the fields filled,
        // so the second attempt passes the checks and reaches the server.
        loopback.on(QStringLiteral("/ModifyPassword"), LoopbackHttpServer::Response::json(502, R"({"code":502})"));
        QCOMPARE(act(form, [&] { form.onModify(); }).text, QStringLiteral("服务器连接失败..."));
        QCOMPARE(storedPassword(), kOld);
    }

    void modifyPasswordSucceeds()
    {
        const QString account = unique("changer_");
        registerAccount(account, account + QStringLiteral("@example.com"));
        // The change goes to the real server here, so the account needs a session there as well as
        // a filled record.
        signIn(account, kPassword);
        ModifyPasswordPageController form;
        form.editOldPassword(kPassword);
        form.editNewPassword(QStringLiteral("changed456"));
        form.editConfirmPassword(QStringLiteral("changed456"));
        const Shown shown = act(form, [&] { form.onModify(); });
        QCOMPARE(shown.text, QStringLiteral("修改成功"));
        QCOMPARE(storedPassword(), QStringLiteral("changed456"));
        QCOMPARE(RouteManager::instance()->routeNames(), (QStringList{"/", "/LoginPage"}));
        // The record keeps the old password until the next login.
        QCOMPARE(UserManager::instance()->user()->password(), kPassword);
        // Placed after the check of the record, which these calls overwrite. The second call
        // matters as much as the first: it shows that the old password was replaced and not merely
        // joined by a new one.
        QVERIFY(passwordAccepted(account, QStringLiteral("changed456")));
        QVERIFY(!passwordAccepted(account, kPassword));
    }

    // ----- E-mail binding ---------------------------------------------------------------------

    void bindEmailChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<bool>("asked");

        // The duration is a column here because it depends on the check: 3 seconds for an empty or
        // malformed address, 1 second for a wrong length.
        QTest::addRow("empty") << "" << "邮箱不能为空" << 3000 << false;
        QTest::addRow("5 characters: length before format") << "a@b.c" << "邮箱长度应在6-100位之间" << 1000 << false;
        // 89 letters plus 12 characters make 101, one above the maximum. This field does not cut
        // the input at 100 as registration does, so the length check has to catch it.
        QTest::addRow("101 characters") << QString(89, 'm') + "@example.com" << "邮箱长度应在6-100位之间" << 1000 << false;
        QTest::addRow("6 characters, not an address") << "abcdef" << "邮箱格式不正确, 请重新输入" << 3000 << false;
        QTest::addRow("bound to another account") << "alice@example.com" << "该邮箱已被绑定, 请换个邮箱试试" << 3000 << true;
    }

    void bindEmailChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, message);
        QFETCH(int, durationMs);
        QFETCH(bool, asked);
        // Each row gets its own account, because the server keeps bindings and sessions between
        // rows.
        const QString account = unique("binder_");
        registerAccount(account, account + QStringLiteral("@example.com"));
        signIn(account, kPassword);
        BingEmailPageController form;
        form.editEmail(email);
        const Shown shown = act(form, [&] { form.onQuery(); });
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.durationMs, durationMs);
        QCOMPARE(shown.asked, asked);
    }

    void bindEmailSucceeds()
    {
        const QString account = unique("binder_");
        registerAccount(account, account + QStringLiteral("@example.com"));
        signIn(account, kPassword);
        // Gives the preferences an address to lose; without it, an unchanged value could not be
        // told from one never written.
        m_store->setString(QStringLiteral("email"), QStringLiteral("before@example.com"));
        BingEmailPageController form;
        const QString address = unique("bound") + QStringLiteral("@example.com");
        form.editEmail(address);
        const Shown shown = act(form, [&] { form.onQuery(); });
        QCOMPARE(shown.text, QStringLiteral("邮箱绑定成功"));
        QCOMPARE(shown.durationMs, 3000);
        // Neither the record nor the remembered address changes until the next login.
        QCOMPARE(UserManager::instance()->user()->email(), QString());
        QCOMPARE(m_store->getString(QStringLiteral("email"), {}), QStringLiteral("before@example.com"));
        // The address now belongs to the account.
        QCOMPARE(act(form, [&] { form.onQuery(); }).text, QStringLiteral("该邮箱已被绑定, 请换个邮箱试试"));

        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/BindEmail"), LoopbackHttpServer::Response::json(500, R"({"code":500})"));
        HttpRequest::instance()->setBaseUrl(loopback.baseUrl());
        QCOMPARE(act(form, [&] { form.onQuery(); }).text, QStringLiteral("服务器连接失败..."));
    }

    // ----- Every form --------------------------------------------------------------------------

    // Enter in a field runs the form's action as its button does, but the button is disabled
    // while the request is out and Enter is not: the action itself ignores a second start, so
    // the server hears one request and the form shows one outcome.
    void secondStartWhileTheRequestIsOutIsIgnored_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("endpoint");
        QTest::addRow("login by password") << "password login" << "/UserLoginCheck";
        QTest::addRow("login by mailed code") << "code login" << "/UserLoginCheck";
        QTest::addRow("registration") << "register" << "/UserRegister";
        QTest::addRow("password recovery") << "recovery" << "/ForgetPassword";
        QTest::addRow("password change") << "change" << "/ModifyPassword";
        QTest::addRow("e-mail binding") << "binding" << "/BindEmail";
    }

    void secondStartWhileTheRequestIsOutIsIgnored()
    {
        QFETCH(QString, form);
        QFETCH(QString, endpoint);
        LoopbackHttpServer loopback;
        // The delay keeps the request open for 400 ms, so that the second start falls inside it.
        loopback.on(endpoint, LoopbackHttpServer::Response::json(500, R"({"code":500})").withDelay(400));
        loopback.on(QStringLiteral("/GetAuthCode"), LoopbackHttpServer::Response::json(200, R"({"data":"123456"})"));
        HttpRequest::instance()->setBaseUrl(loopback.baseUrl());
        // The password change compares the old password with this record; without it the form
        // would stop before sending anything.
        User *user = UserManager::instance()->user();
        user->setAccount(QStringLiteral("alice_01"));
        user->setPassword(kPassword);

        // Owns the form, while the start function holds only a plain pointer to the same object.
        // It must therefore not be called once the controller is gone.
        std::unique_ptr<AccountFormController> controller;
        std::function<void()> start;
        if (form == QLatin1String("password login")) {
            auto *login = new LoginPageController;
            login->editAccountOrEmail(QStringLiteral("alice_01"));
            login->editPassword(kPassword);
            start = [login] { login->onPasswordLogin(); };
            controller.reset(login);
        } else if (form == QLatin1String("code login")) {
            auto *login = new LoginPageController;
            login->setLoginMode(1);
            login->setSendDelay(0);
            login->editEmail(QStringLiteral("alice@example.com"));
            login->onSendAuthCode();
            // Login by code needs a finished code request first: the code has to arrive and
            // sending has to end before the login can be tried.
            QTRY_COMPARE(login->receivedCode(), QStringLiteral("123456"));
            QTRY_VERIFY(!login->sending());
            login->editAuthCode(QStringLiteral("123456"));
            start = [login] { login->onEmailLogin(); };
            controller.reset(login);
        } else if (form == QLatin1String("register")) {
            auto *registration = new RegisterPageController;
            registration->editEmail(QStringLiteral("twice@example.com"));
            registration->editAccount(QStringLiteral("twice_01"));
            registration->editNickName(QStringLiteral("两次"));
            registration->editPassword(kPassword);
            registration->editConfirmPassword(kPassword);
            start = [registration] { registration->onRegister(); };
            controller.reset(registration);
        } else if (form == QLatin1String("recovery")) {
            auto *recovery = new ForgetPasswordPageController;
            recovery->editEmail(QStringLiteral("alice@example.com"));
            start = [recovery] { recovery->onQuery(); };
            controller.reset(recovery);
        } else if (form == QLatin1String("change")) {
            auto *change = new ModifyPasswordPageController;
            change->editOldPassword(kPassword);
            change->editNewPassword(QStringLiteral("another123"));
            change->editConfirmPassword(QStringLiteral("another123"));
            start = [change] { change->onModify(); };
            controller.reset(change);
        } else {
            auto *binding = new BingEmailPageController;
            binding->editEmail(QStringLiteral("bind@example.com"));
            start = [binding] { binding->onQuery(); };
            controller.reset(binding);
        }

        // Created after the preparation, so a message shown while the code was being fetched is
        // not counted.
        QSignalSpy toasts(controller.get(), &AccountFormController::toastShown);
        start();
        // The form must be busy as soon as the action returns, before the event loop runs;
        // otherwise a quick second Enter would slip through.
        QVERIFY(controller->busy());
        QTRY_COMPARE(loopback.requestCount(endpoint), 1);
        QVERIFY(controller->busy()); // its answer is held back
        start(); // Enter again, as the field lets it through
        QCOMPARE(toasts.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), 5000);
        // Leaves time for a second request that was sent late to arrive, so that the count below
        // would reveal it.
        QTest::qWait(100);
        QCOMPARE(loopback.requestCount(endpoint), 1);
        // The one outcome: the failed request's message (the logins stay silent about it).
        QCOMPARE(toasts.count(), form.contains(QLatin1String("login")) ? 0 : 1);

        // Once it has ended, the action starts again.
        start();
        // The action sets busy before it returns, so this waits for the new request to end and
        // cannot pass on the old idle state.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), 5000);
        QTRY_COMPARE(loopback.requestCount(endpoint), 2);
    }

    void bindEmailRouteArgument_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("showAppbar");
        QTest::addRow("from the drawer") << QVariant(QVariantMap{{"showAppbar", true}}) << true;
        QTest::addRow("from the prompt") << QVariant(QVariantMap{{"showAppbar", false}}) << false;
        // A missing key means that the bar is shown; only an explicit false hides it.
        QTest::addRow("without arguments") << QVariant(QVariantMap{}) << true;
        // Static because the script value belongs to this engine, and the rows are read only after
        // this function has returned.
        static QJSEngine engine; // QML hands its object literals over as script values
        QJSValue written = engine.newObject();
        written.setProperty(QStringLiteral("showAppbar"), false);
        // The variant holds the script value itself and not a map, so the function has to unwrap
        // it before looking for the key.
        QTest::addRow("written in QML") << QVariant::fromValue(written) << false;
    }

    void bindEmailRouteArgument()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, showAppbar);
        QCOMPARE(BingEmailPageController::showAppbar(arguments), showAppbar);
    }
};

// Provides an event loop without a graphical interface. The requests, delays and waits need the
// loop, and no test opens a window.
QTEST_GUILESS_MAIN(TestUserAccountForms)
#include "tst_user_account_forms.moc"
