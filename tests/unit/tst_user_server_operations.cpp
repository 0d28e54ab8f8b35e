// UserManager's server operations: the account check's truth table (decision and real server),
// the device check and update, the user information (including answers that lack a key), the
// platform report, and the automatic login's order of steps with every way it can end.
// Real HTTP against fotarium-server, and a loopback fixture for answers the server never gives.
#include "auto_login_step.h"
#include "build_config.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "platform.h"
#include "route_manager.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "toast.h"
#include "user_manager.h"
#include "server_cipher.h"
#include "fixed_device_identifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <openssl/evp.h>


namespace {

// Platform is a singleton and takes ownership of the identifier, so a call replaces the previous
// device for the whole process. Calling it again within a test plays the part of another computer.
void useDevice(const QByteArray &id)
{
    Platform::instance().setDeviceIdentifier(std::make_unique<FixedDeviceIdentifier>(id));
}

// Encrypts an answer member the way the application server does.
QString encrypted(const QJsonObject &payload)
{
    return encryptAsServer(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

// The payload travels as encrypted text under "data". In these tests /UserLoginCheck and
// /UserAllInfo are answered this way, while /CheckUDID, /UpdateUDID and /PlatformInfo answer with
// plainAnswer().
LoopbackHttpServer::Response encryptedAnswer(const QJsonObject &payload)
{
    return LoopbackHttpServer::Response::json(
        200, QJsonDocument(QJsonObject{{"data", encrypted(payload)}}).toJson(QJsonDocument::Compact));
}

LoopbackHttpServer::Response plainAnswer(const QJsonObject &answer)
{
    return LoopbackHttpServer::Response::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Holds the one combination of the three truth values, out of eight, that counts as a valid login.
// A row that needs another outcome supplies its own object.
const QJsonObject kValidCheck{{"AccountForbidden", false}, {"UserExist", true}, {"PasswordCorrect", true},
                              {"Account", "alice_01"}, {"Email", "alice@example.com"}, {"Password", ""}};
// The complete answer that the faulty ones are derived from. Its values are repeated as expected
// results in userInfoWithAFaultyAnswer_data() and restoreLogin(), so a change here has to be made
// there too.
const QJsonObject kUserInfo{{"UserID", 17}, {"Email", "alice@example.com"}, {"NickName", "小爱"},
                            {"RegisterTime", "2024-06-01 12:00:00"}, {"HeadImageUrl", ""}};

} // namespace

class TestUserServerOperations : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run and not reset by init(), so accounts and recorded devices
    // carry over from one test to the next.
    FotariumServer m_server;
    // Declared before m_store because members are destroyed in reverse order: the store goes
    // first, and the directory holding its file after it.
    QTemporaryDir m_dir;
    // Owned here, while SharedPreferencesUtil receives only a raw pointer. Whoever replaces the
    // store must hand the new pointer to setStore() again.
    std::unique_ptr<SettingsPreferenceStore> m_store;
    // Numbers the preference files (prefs-1.ini, prefs-2.ini and so on), so that no test or data
    // row reads an account remembered by an earlier one.
    int m_storeCount = 0;

    UserManager *manager() { return UserManager::instance(); }
    User *user() { return UserManager::instance()->user(); }

    // The base URL belongs to the HttpRequest singleton and so outlives the test that set it.
    // After a test with a loopback server it names a server that is gone, until init() points it
    // back to the real one.
    void useServer(const QString &url) { HttpRequest::instance()->setBaseUrl(QUrl(url)); }

    // The QVERIFY macros return from this helper only, not from its caller. The failure is still
    // recorded, and since the helper runs inside initTestCase(), QtTest then runs none of the
    // tests.
    void registerAccount(const QString &account, const QString &email, const QString &password)
    {
        std::optional<HttpResult> answer;
        HttpRequest::instance()->post(QStringLiteral("/UserRegister"),
                                      QJsonObject{{"email", email}, {"account", account}, {"password", password},
                                                  {"nickName", QStringLiteral("昵称_") + account.left(6)}, {"sex", 0}},
                                      this, [&](const HttpResult &r) { answer = r; });
        // The answer arrives through the event loop, which qWaitFor() keeps running until the
        // callback has filled the optional or ten seconds have passed.
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        QVERIFY2(answer->ok, qPrintable(answer->error));
        // A successful request is not yet a successful registration. A missing RegisterResult also
        // fails here, because toBool() gives false for an undefined value.
        QVERIFY(answer->answer.value("RegisterResult").toBool());
    }

    // Fills in the local user only and sends nothing. The session on the server is opened by a
    // later checkAccountValid().
    void signInUser(const QString &account, const QString &email, const QString &password)
    {
        user()->setAccount(account);
        user()->setEmail(email);
        user()->setPassword(password);
    }

    // Keeps two kinds of "no" apart: ok tells whether the operation got a usable answer, and value
    // is that answer. A wrong password is ok = true with value = false; a failed request is ok =
    // false, and value then means nothing.
    struct Checked {
        bool ok = false;
        bool value = false;
        QString error;
    };

    // Turns the callback into a return value by waiting for it. If the callback is not heard
    // within ten seconds, the result is ok = false with the error "no answer".
    Checked checkAccountValid()
    {
        // The optional tells "not called yet" apart from a negative result, which a plain Checked
        // with its false defaults could not do.
        std::optional<Checked> result;
        manager()->checkAccountValid(this, [&](bool ok, bool value, const QString &error) { result = Checked{ok, value, error}; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return Checked{false, false, QStringLiteral("no answer")};
        return *result;
    }

    // Waits like checkAccountValid(), but here value = true is the unwelcome answer: the last
    // login came from a different device.
    Checked checkUDID()
    {
        std::optional<Checked> result;
        manager()->checkUDID(this, [&](bool ok, bool value, const QString &error) { result = Checked{ok, value, error}; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return Checked{false, false, QStringLiteral("no answer")};
        return *result;
    }

    // Shares the waiting between operations that report only success and an error. The caller
    // passes a lambda that starts the operation with the given Done; value stays false, as Done
    // carries none.
    Checked runDone(const std::function<void(UserManager::Done)> &operation)
    {
        std::optional<Checked> result;
        operation([&](bool ok, const QString &error) { result = Checked{ok, false, error}; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return Checked{false, false, QStringLiteral("no answer")};
        return *result;
    }

    // Empty when the callback was not heard in time. Tests therefore compare with
    // std::optional<bool>(false), so that a timeout cannot pass for a reported failure.
    std::optional<bool> getUserInfo()
    {
        std::optional<bool> result;
        manager()->getUserInfo(this, [&](bool ok) { result = ok; });
        QTest::qWaitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

    // Like getUserInfo(), returns an empty optional on a timeout, so a caller has to check
    // has_value() before reading the outcome.
    std::optional<UserManager::RestoreOutcome> runRestoreLogin()
    {
        std::optional<UserManager::RestoreOutcome> result;
        manager()->restoreLogin(this, [&](const UserManager::RestoreOutcome &o) { result = o; });
        QTest::qWaitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, including the tests that talk only to
        // the loopback server.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        // The account is registered below like the others, with the same password. Only this list
        // makes it disabled, so its row in the account check fails for that reason alone.
        m_server.setConfig(QJsonObject{{"forbidden_accounts", QJsonArray{"banned_user1"}}});
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // QtTest calls init() only after initTestCase(), so the base URL has to be set here before
        // the registrations are posted.
        useServer(m_server.baseUrl());
        registerAccount(QStringLiteral("alice_01"), QStringLiteral("alice@example.com"), QStringLiteral("secret123"));
        registerAccount(QStringLiteral("banned_user1"), QStringLiteral("banned@example.com"), QStringLiteral("secret123"));
        // Kept for deviceCheckAndUpdate() alone, which relies on the server having no device
        // recorded for it at the start.
        registerAccount(QStringLiteral("device_user"), QStringLiteral("device@example.com"), QStringLiteral("secret123"));
    }

    // QtTest runs this before every test function and again before every data row. The singletons
    // keep their state between tests, so the store, user, favourites loader, device and server
    // address are all set anew here.
    void init()
    {
        m_store = std::make_unique<SettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_storeCount)));
        SharedPreferencesUtil::setStore(m_store.get());
        manager()->resetUser();
        manager()->setFavouritesLoader({});
        useDevice("test-computer");
        useServer(m_server.baseUrl());
    }

    void accountValidDecision_data()
    {
        QTest::addColumn<QJsonObject>("check");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<bool>("valid");

        // Builds all eight combinations and computes the expectation. Only forbidden = 0, exists =
        // 1, correct = 1 gives true; the other seven are well formed but not valid.
        for (bool forbidden : {false, true}) {
            for (bool exists : {false, true}) {
                for (bool correct : {false, true}) {
                    QTest::addRow("forbidden=%d exists=%d correct=%d", forbidden, exists, correct)
                        << QJsonObject{{"AccountForbidden", forbidden}, {"UserExist", exists}, {"PasswordCorrect", correct}}
                        << true << (!forbidden && exists && correct);
                }
            }
        }
        // In the malformed rows the last column is not an expected result, since the test compares
        // the decision only when the check is well formed.
        QTest::addRow("PasswordCorrect missing")
            << QJsonObject{{"AccountForbidden", false}, {"UserExist", true}} << false << false;
        // The text "true" must not be taken for the boolean true, even though the other two
        // members would allow the login.
        QTest::addRow("UserExist as text")
            << QJsonObject{{"AccountForbidden", false}, {"UserExist", "true"}, {"PasswordCorrect", true}} << false << false;
    }

    void accountValidDecision()
    {
        QFETCH(QJsonObject, check);
        QFETCH(bool, wellFormed);
        QFETCH(bool, valid);
        // Starts as the opposite of the expected value, so an accountValid() that returned true
        // without writing the result would fail. For the valid row it starts as false and has to
        // become true.
        bool result = !valid;
        QString error;
        QCOMPARE(UserManager::accountValid(check, &result, &error), wellFormed);
        if (wellFormed)
            QCOMPARE(result, valid);
        else
            QVERIFY(!error.isEmpty());
    }

    void checkAccountValidAgainstServer_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");

        QTest::addRow("right password") << "alice_01" << "" << "secret123" << true;
        // Differs from the registered password in the last character only.
        QTest::addRow("wrong password") << "alice_01" << "" << "secret124" << false;
        QTest::addRow("empty password") << "alice_01" << "" << "" << false;
        QTest::addRow("unknown account") << "nobody_here" << "" << "secret123" << false;
        QTest::addRow("disabled account, right password") << "banned_user1" << "" << "secret123" << false;
        // With an empty account the e-mail address alone has to identify the user.
        QTest::addRow("by e-mail address") << "" << "alice@example.com" << "secret123" << true;
    }

    void checkAccountValidAgainstServer()
    {
        QFETCH(QString, account);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, valid);
        signInUser(account, email, password);
        const Checked result = checkAccountValid();
        // A refused login is still a proper answer, so ok must be true in every row, also for the
        // wrong password and the unknown account. Only value tells them apart.
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.value, valid);
    }

    // Each row breaks the answer at a later stage: the HTTP status, the decryption, the presence
    // of "data", and finally the content of a payload that decrypts correctly.
    void checkAccountValidFailsOnABrokenAnswer_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("answer");
        QTest::addRow("status 500") << LoopbackHttpServer::Response::json(500, R"({"code":500})");
        QTest::addRow("data not encrypted") << plainAnswer(QJsonObject{{"data", "not base64 !"}});
        QTest::addRow("data missing") << plainAnswer(QJsonObject{{"code", 200}});
        // UserExist is left out. The two members that are present would both allow the login, so
        // the missing one must not be passed over.
        QTest::addRow("a truth value missing")
            << encryptedAnswer(QJsonObject{{"AccountForbidden", false}, {"PasswordCorrect", true}});
    }

    void checkAccountValidFailsOnABrokenAnswer()
    {
        QFETCH(LoopbackHttpServer::Response, answer);
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/UserLoginCheck"), answer);
        useServer(loopback.baseUrl().toString());
        signInUser(QStringLiteral("alice_01"), QString(), QStringLiteral("secret123"));
        const Checked result = checkAccountValid();
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        // The password was set on the user just before the check, so an error text that quoted it
        // would be caught here.
        QVERIFY(!result.error.contains(QStringLiteral("secret123")));
    }

    void deviceCheckAndUpdate()
    {
        // Only the account is known at this point and no login has taken place, so this first
        // device check has to work without a session.
        signInUser(QStringLiteral("device_user"), QString(), QStringLiteral("secret123"));
        // No device recorded yet: never "different".
        Checked result = checkUDID();
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.value, false);

        // The login check opens the session that the device update needs.
        QVERIFY(checkAccountValid().value);
        // Records computer-A on the server. From here on the answer depends only on which
        // identifier is in place when checkUDID() asks.
        useDevice("computer-A");
        QVERIFY(runDone([&](auto done) { manager()->updateUDID(this, done); }).ok);
        QCOMPARE(checkUDID().value, false);
        useDevice("computer-B");
        QCOMPARE(checkUDID().value, true);
        // Going back to computer-A shows that a check only compares. Had the check from computer-B
        // recorded that device, this one would now report a difference.
        useDevice("computer-A");
        QCOMPARE(checkUDID().value, false);
    }

    void deviceRequestsCarryTheDigest()
    {
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/CheckUDID"), plainAnswer(QJsonObject{{"last_device_different", true}}));
        loopback.on(QStringLiteral("/UpdateUDID"), plainAnswer(QJsonObject{{"code", 200}}));
        useServer(loopback.baseUrl().toString());
        signInUser(QStringLiteral("alice_01"), QString(), QStringLiteral("secret123"));
        useDevice("computer-A");

        // The scripted answer says "different", so value must be true. With the default of false,
        // an answer that was never read could go unnoticed.
        QVERIFY(checkUDID().value);
        QVERIFY(runDone([&](auto done) { manager()->updateUDID(this, done); }).ok);
        // deviceIdentifier() is read after both requests with computer-A still in place, so it has
        // to give the same value for the same device each time. Comparing whole objects ignores
        // the order of keys but fails on any extra member.
        const QJsonObject expected{{"account", "alice_01"}, {"udid", UserManager::deviceIdentifier()}};
        for (const char *path : {"/CheckUDID", "/UpdateUDID"})
            QCOMPARE(QJsonDocument::fromJson(loopback.lastRequest(QLatin1String(path)).body).object(), expected);

        // An answer without the key fails the check.
        loopback.on(QStringLiteral("/CheckUDID"), plainAnswer(QJsonObject{{"code", 200}}));
        // The missing key has to be reported as an error and not read as false, which would mean
        // "same device".
        QVERIFY(!checkUDID().ok);
    }

    void userInfoFromTheServer()
    {
        signInUser(QStringLiteral("alice_01"), QString(), QStringLiteral("secret123"));
        QVERIFY(checkAccountValid().value); // opens the session
        // Puts a different name in the user than in the preferences. The checks below hold only if
        // getUserInfo() asks for the remembered account and writes it back into the user.
        user()->setAccount(QStringLiteral("someone_else"));
        m_store->setString(QStringLiteral("account"), QStringLiteral("alice_01"));

        QCOMPARE(getUserInfo(), std::optional<bool>(true));
        QCOMPARE(user()->account(), QStringLiteral("alice_01"));
        // The server assigns the number, so only its sign can be checked.
        QVERIFY(user()->userId() > 0);
        QCOMPARE(user()->email(), QStringLiteral("alice@example.com"));
        // registerAccount() builds the nickname from the first six characters of the account, so
        // alice_01 becomes 昵称_alice_.
        QCOMPARE(user()->nickName(), QStringLiteral("昵称_alice_"));
        QVERIFY(!user()->registerTime().isEmpty());
    }

    // The expected values show the order in which the answer is taken over: UserID, Email,
    // NickName, RegisterTime, HeadImageUrl. Members before the faulty one are applied, while that
    // one and those after it keep their earlier values. With NickName missing, the id becomes 17
    // and the e-mail address is new, but the nickname and the register time stay old.
    void userInfoWithAFaultyAnswer_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("nickName");
        QTest::addColumn<QString>("registerTime");

        // Works on a copy, so kUserInfo stays complete for the other rows.
        auto without = [](const char *key) {
            QJsonObject o = kUserInfo;
            o.remove(QLatin1String(key));
            return o;
        };
        auto with = [](const char *key, const QJsonValue &value) {
            QJsonObject o = kUserInfo;
            o.insert(QLatin1String(key), value);
            return o;
        };
        // Earlier values: userId 5, "old@example.com", "旧", "old".
        QTest::addRow("UserID missing") << without("UserID") << 5 << "old@example.com" << "旧" << "old";
        QTest::addRow("UserID as text") << with("UserID", "17") << 5 << "old@example.com" << "旧" << "old";
        // 17.5 is a JSON number but not a whole one. It has to be refused and not cut down to 17.
        QTest::addRow("UserID a fraction") << with("UserID", 17.5) << 5 << "old@example.com" << "旧" << "old";
        QTest::addRow("Email missing") << without("Email") << 17 << "old@example.com" << "旧" << "old";
        QTest::addRow("NickName missing") << without("NickName") << 17 << "alice@example.com" << "旧" << "old";
        // A number is not converted to text: the register time stays "old", although the three
        // members before it have been applied.
        QTest::addRow("RegisterTime a number") << with("RegisterTime", 2024) << 17 << "alice@example.com" << "小爱" << "old";
        // The last member in the order, so all the others are already applied when it fails. The
        // operation still has to report false.
        QTest::addRow("HeadImageUrl missing")
            << without("HeadImageUrl") << 17 << "alice@example.com" << "小爱" << "2024-06-01 12:00:00";
        // The key is present here, but null does not count as text. An empty string does, as
        // kUserInfo itself shows in the "signed in" row of restoreLogin_data().
        QTest::addRow("HeadImageUrl null")
            << with("HeadImageUrl", QJsonValue()) << 17 << "alice@example.com" << "小爱" << "2024-06-01 12:00:00";
    }

    void userInfoWithAFaultyAnswer()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(int, userId);
        QFETCH(QString, email);
        QFETCH(QString, nickName);
        QFETCH(QString, registerTime);

        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/UserAllInfo"), encryptedAnswer(payload));
        useServer(loopback.baseUrl().toString());
        m_store->setString(QStringLiteral("account"), QStringLiteral("alice_01"));
        // These earlier values differ from those in kUserInfo, which makes it visible for each
        // member whether it was taken over or kept.
        user()->setUserId(5);
        user()->setEmail(QStringLiteral("old@example.com"));
        user()->setNickName(QStringLiteral("旧"));
        user()->setRegisterTime(QStringLiteral("old"));

        // False in every row, even where some members were applied: a false result does not mean
        // that the user is unchanged.
        QCOMPARE(getUserInfo(), std::optional<bool>(false));
        QCOMPARE(user()->userId(), userId);
        QCOMPARE(user()->email(), email);
        QCOMPARE(user()->nickName(), nickName);
        QCOMPARE(user()->registerTime(), registerTime);
    }

    void userInfoCatchesAFailedRequest()
    {
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/UserAllInfo"), LoopbackHttpServer::Response::json(403, R"({"code":403})"));
        useServer(loopback.baseUrl().toString());
        // init() has just installed an empty store, so there is no remembered account. Unlike
        // restoreLogin(), getUserInfo() sends its request all the same.
        QCOMPARE(getUserInfo(), std::optional<bool>(false));
        // Nobody remembered: the account sent is "".
        QCOMPARE(QJsonDocument::fromJson(loopback.lastRequest(QStringLiteral("/UserAllInfo")).body).object(),
                 (QJsonObject{{"account", ""}}));
    }

    void platformReport()
    {
        LoopbackHttpServer loopback;
        loopback.on(QStringLiteral("/PlatformInfo"), plainAnswer(QJsonObject{{"code", 200}}));
        useServer(loopback.baseUrl().toString());
        // The report takes its account from the user. The store is empty in this test, so a report
        // that read the remembered account would send "".
        user()->setAccount(QStringLiteral("alice_01"));
        QVERIFY(runDone([&](auto done) { manager()->updatePlatform(this, done); }).ok);
        QCOMPARE(QJsonDocument::fromJson(loopback.lastRequest(QStringLiteral("/PlatformInfo")).body).object(),
                 (QJsonObject{{"account", "alice_01"}, {"platform", UserManager::platformName()},
                              {"version", UserManager::appVersion()}}));
        // The comparison above reads appVersion() on the expected side as well and would also hold
        // for an empty version, hence this separate check.
        QVERIFY(!UserManager::appVersion().isEmpty());

        // Against the real server an unknown account fails the report.
        useServer(m_server.baseUrl());
        user()->setAccount(QStringLiteral("nobody_here"));
        QVERIFY(!runDone([&](auto done) { manager()->updatePlatform(this, done); }).ok);
    }

    // The automatic login against scripted answers; there is no credential store in this test,
    // so the password of this run's own login stays in place.
    void restoreLogin_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QJsonObject>("udid");             // the /CheckUDID answer; {} = status 500
        QTest::addColumn<QJsonObject>("check");            // the decrypted /UserLoginCheck payload; {} = 500
        QTest::addColumn<QJsonObject>("info");             // the decrypted /UserAllInfo payload; {} = 500
        QTest::addColumn<bool>("platformOk");
        QTest::addColumn<bool>("favouritesOk");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("asked");            // paths posted, in order

        const QJsonObject same{{"last_device_different", false}};
        const QJsonObject wrongPassword{{"AccountForbidden", false}, {"UserExist", true}, {"PasswordCorrect", false}};
        // The order of a login that reaches the end. Every shorter list below is a beginning of
        // this one, because a step that fails or refuses stops the sequence.
        const QStringList all{"/CheckUDID", "/UserLoginCheck", "/UserAllInfo", "/PlatformInfo"};

        QTest::addRow("nobody remembered: nothing asked")
            << "" << same << kValidCheck << kUserInfo << true << true << int(UserManager::NotSignedIn) << QStringList{};
        QTest::addRow("signed in")
            << "alice_01" << same << kValidCheck << kUserInfo << true << true << int(UserManager::SignedIn) << all;
        // The check itself succeeds, but its answer ends the login before the password is sent.
        // The row after it, where the check fails, stops at the same place with Error instead.
        QTest::addRow("another device")
            << "alice_01" << QJsonObject{{"last_device_different", true}} << kValidCheck << kUserInfo << true << true
            << int(UserManager::DeviceChanged) << QStringList{"/CheckUDID"};
        QTest::addRow("device check fails")
            << "alice_01" << QJsonObject{} << kValidCheck << kUserInfo << true << true << int(UserManager::Error)
            << QStringList{"/CheckUDID"};
        // A refusal by the server gives LoginInvalid, while a failed request in the same step, as
        // in the next row, gives Error.
        QTest::addRow("wrong password")
            << "alice_01" << same << wrongPassword << kUserInfo << true << true << int(UserManager::LoginInvalid)
            << QStringList{"/CheckUDID", "/UserLoginCheck"};
        QTest::addRow("account check fails")
            << "alice_01" << same << QJsonObject{} << kUserInfo << true << true << int(UserManager::Error)
            << QStringList{"/CheckUDID", "/UserLoginCheck"};
        // This step has its own result in place of Error, and loadingScreenStep_data() shows why
        // that matters: it leads to the login page, while Error does not.
        QTest::addRow("user information fails")
            << "alice_01" << same << kValidCheck << QJsonObject{} << true << true << int(UserManager::UserInfoFailed)
            << QStringList{"/CheckUDID", "/UserLoginCheck", "/UserAllInfo"};
        QTest::addRow("platform report fails")
            << "alice_01" << same << kValidCheck << kUserInfo << false << true << int(UserManager::Error) << all;
        // All four paths are asked, because the favourites come last and the loader in this test
        // posts nothing.
        QTest::addRow("favourites fail")
            << "alice_01" << same << kValidCheck << kUserInfo << true << false << int(UserManager::Error) << all;
    }

    void restoreLogin()
    {
        QFETCH(QString, account);
        QFETCH(QJsonObject, udid);
        QFETCH(QJsonObject, check);
        QFETCH(QJsonObject, info);
        QFETCH(bool, platformOk);
        QFETCH(bool, favouritesOk);
        QFETCH(int, result);
        QFETCH(QStringList, asked);

        LoopbackHttpServer loopback;
        const auto failed = LoopbackHttpServer::Response::json(500, R"({"code":500})");
        // An empty object in the row stands for a failing request, here and in the two lines
        // below.
        loopback.on(QStringLiteral("/CheckUDID"), udid.isEmpty() ? failed : plainAnswer(udid));
        loopback.on(QStringLiteral("/UserLoginCheck"), check.isEmpty() ? failed : encryptedAnswer(check));
        loopback.on(QStringLiteral("/UserAllInfo"), info.isEmpty() ? failed : encryptedAnswer(info));
        loopback.on(QStringLiteral("/PlatformInfo"), platformOk ? plainAnswer(QJsonObject{{"code", 200}}) : failed);
        QStringList posted;
        connect(&loopback, &LoopbackHttpServer::requestReceived, this, [&](const QString &path) { posted << path; });
        int favouriteLoads = 0;
        // Stands in for the real loader: it counts its calls and reports at once, before
        // returning, with the success that the row asks for.
        manager()->setFavouritesLoader([&](QObject *, UserManager::Done done) {
            ++favouriteLoads;
            done(favouritesOk, favouritesOk ? QString() : QStringLiteral("favourites failed"));
        });
        useServer(loopback.baseUrl().toString());
        // Only the preferences receive the account. The check of user()->account() further down
        // therefore shows that restoreLogin() copied it into the user.
        m_store->setString(QStringLiteral("account"), account);
        user()->setPassword(QStringLiteral("secret123"));

        const auto outcome = runRestoreLogin();
        QVERIFY(outcome.has_value());
        QCOMPARE(int(outcome->result), result);
        // Compares the order as well as the set of paths, so a repeated or an additional request
        // fails too.
        QCOMPARE(posted, asked);
        QCOMPARE(user()->account(), account);
        // The loader runs once, and only after a successful platform report. "platform report
        // fails" asks four paths but expects 0 loads, "favourites fail" expects 1, and "another
        // device" with its single path expects 0.
        QCOMPARE(favouriteLoads, asked.size() == 4 && platformOk ? 1 : 0);
        if (result == UserManager::Error)
            QVERIFY(!outcome->error.isEmpty());
        if (result == UserManager::SignedIn) {
            QCOMPARE(user()->nickName(), QStringLiteral("小爱"));
            QCOMPARE(user()->userId(), 17);
        }
        // Rows that stop earlier never posted to this path, so there is no request body to
        // compare.
        if (asked.contains(QStringLiteral("/UserLoginCheck"))) {
            // A cold start has no e-mail address yet; the password is the one held.
            QCOMPARE(QJsonDocument::fromJson(loopback.lastRequest(QStringLiteral("/UserLoginCheck")).body).object(),
                     (QJsonObject{{"account", account}, {"email", ""}, {"password", "secret123"}}));
        }
    }

    // The enums are stored as int columns and cast back in the test. A duration of 0 beside an
    // empty toast is a filler that is not compared.
    void loadingScreenStep_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("next");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("toastMs");
        QTest::addColumn<QString>("route");

        QTest::addRow("nobody") << int(UserManager::NotSignedIn) << int(AutoLoginStep::Continue) << "" << 0 << "";
        QTest::addRow("signed in") << int(UserManager::SignedIn) << int(AutoLoginStep::Continue) << "" << 0 << "";
        QTest::addRow("another device") << int(UserManager::DeviceChanged) << int(AutoLoginStep::LeftForLogin)
                                        << "与上一次登录的设备不同, 自动登录失败" << 3000 << "/LoginPage";
        QTest::addRow("invalid login") << int(UserManager::LoginInvalid) << int(AutoLoginStep::LeftForLogin)
                                       << "自动登录失败" << 1000 << "/LoginPage";
        QTest::addRow("no user information") << int(UserManager::UserInfoFailed) << int(AutoLoginStep::LeftForLogin)
                                             << "" << 0 << "/LoginPage";
        // The only result that neither continues nor leaves for the login page: there is no toast
        // and no route, just the error passed on.
        QTest::addRow("request failed") << int(UserManager::Error) << int(AutoLoginStep::Failed) << "" << 0 << "";
    }

    void loadingScreenStep()
    {
        QFETCH(int, result);
        QFETCH(int, next);
        QFETCH(QString, toast);
        QFETCH(int, toastMs);
        QFETCH(QString, route);
        // Every row carries the error text "broken", so the last comparison can show that it is
        // passed on for Failed and dropped for all other results.
        const AutoLoginStep::Outcome outcome = AutoLoginStep::decide(
            UserManager::RestoreOutcome{UserManager::RestoreResult(result), QStringLiteral("broken")});
        QCOMPARE(int(outcome.next), next);
        QCOMPARE(outcome.toast, toast);
        if (!toast.isEmpty())
            QCOMPARE(outcome.toastMs, toastMs);
        QCOMPARE(outcome.route, route);
        QCOMPARE(outcome.error, next == AutoLoginStep::Failed ? QStringLiteral("broken") : QString());
    }

    void loadingScreenStepShowsAndNavigates()
    {
        LoopbackHttpServer loopback;
        // One scripted path is enough, because a different device ends the login after the first
        // request.
        loopback.on(QStringLiteral("/CheckUDID"), plainAnswer(QJsonObject{{"last_device_different", true}}));
        useServer(loopback.baseUrl().toString());
        m_store->setString(QStringLiteral("account"), QStringLiteral("alice_01"));
        // Must exist before run() is called, since a spy records only what is emitted after its
        // creation.
        QSignalSpy routes(RouteManager::instance(), &RouteManager::pushAndRemoveAllRequested);

        std::optional<AutoLoginStep::Outcome> outcome;
        AutoLoginStep::run(this, [&](const AutoLoginStep::Outcome &o) {
            outcome = o;
            // A failed comparison here returns from the lambda only, but QtTest still marks the
            // test as failed. The outcome is stored first, so the wait below ends either way.
            QCOMPARE(routes.count(), 0); // heard before the screen is removed
        });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(int(outcome->next), int(AutoLoginStep::LeftForLogin));
        QCOMPARE(Toast::instance()->text(), QStringLiteral("与上一次登录的设备不同, 自动登录失败"));
        QVERIFY(Toast::instance()->showing());
        // The count was 0 inside the callback and is 1 now, so the navigation came after the
        // callback and happened exactly once.
        QCOMPARE(routes.count(), 1);
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{"/LoginPage"});
    }
};

// Runs on a QCoreApplication, which provides the event loop the requests need without a display.
// Toast and RouteManager are therefore tested by their state and signals alone.
QTEST_GUILESS_MAIN(TestUserServerOperations)
#include "tst_user_server_operations.moc"
