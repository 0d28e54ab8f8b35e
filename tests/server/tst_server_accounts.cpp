// Accounts on fotarium-server: registration, the login check with passwords and login
// secrets, e-mail codes, recovery mail, devices, password change, e-mail binding, and
// the session that keeps one caller from another's account data.

#include "server_harness.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kOtherAddress = QStringLiteral("127.0.0.2");

} // namespace

// The tests share one server process, and Qt Test runs the slots in the order of their
// declaration, so state carries over: initTestCase registers banned_01, registration leaves
// alice_01 and carol_01 behind, and passwordChangeRevokesOldCredentials creates dave_001 for
// emailBinding. Moving a test, or running it alone, can take away the accounts and logins it
// counts on. A new test should use its own names, or leave the passwords and addresses of the
// shared accounts as they were.
class ServerAccountsTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_server and so destroyed after it: the folder with the config outlives the
    // server object.
    QTemporaryDir m_configDir;
    std::unique_ptr<ServerProcess> m_server;

    ServerReply post(const QString &path, const QJsonObject &body)
    {
        return httpPost(*m_server, path, body);
    }

    // Logs in by account or by address; the one left out is an empty text, and an empty password
    // goes with a login by e-mailed code. The verdict is in the decrypted data member, not in the
    // HTTP status, which is 200 for a wrong password too. Any other status gives {}, whose members
    // read as false or empty.
    QJsonObject loginCheck(const QString &account, const QString &email, const QString &password)
    {
        const ServerReply result = post("/UserLoginCheck", {{"account", account}, {"email", email},
                                                           {"password", password}});
        if (result.status != 200)
            return {};
        return decryptMember(result.json().value(u"data")).object();
    }

    // True just when this very call created the account: a taken name or address answers 200 as
    // well, so RegisterResult decides.
    bool registered(const QString &account, const QString &password, const QString &email)
    {
        const ServerReply result = post("/UserRegister", {{"email", email}, {"account", account},
                                                         {"password", password},
                                                         {"nickName", "测试"}, {"sex", 0}});
        return result.status == 200 && result.json().value(u"RegisterResult").toBool();
    }

    // The last recovery secret mailed to address, read from the server's log.
    QString mailedSecret(const QString &address)
    {
        // The subject part stops at a line end, so an address is never paired with the secret from
        // a later log line.
        static const QRegularExpression mail(QStringLiteral(
            "\\[mail\\] to=([^ ]+) subject=[^\\n]* 一次性登录密码是 ([0-9a-f]+)"));
        QString secret;
        auto it = mail.globalMatch(QString::fromUtf8(m_server->log()));
        // There is no early exit, so a later mail to the same address replaces the earlier find.
        // Without a match the result is empty, which recoveryMailsAOneTimeSecret takes as the sign
        // that nothing was mailed.
        while (it.hasNext()) {
            const auto match = it.next();
            if (match.captured(1) == address)
                secret = match.captured(2);
        }
        return secret;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_configDir.isValid());
        const QString config = m_configDir.filePath("config.json");
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"forbidden_accounts": ["banned_01"]})");
        // Closing writes out the buffered text, which the server must find complete when it
        // starts.
        file.close();
        m_server = std::make_unique<ServerProcess>(QString(), config);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // The forbidden list does not stop a registration. The account has to exist so that the
        // login tests can tell forbidden from unknown.
        QVERIFY(registered("banned_01", "Banned123", "banned@example.com"));
    }

    void registration_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("nickName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("emailUsed");
        QTest::addColumn<bool>("accountUsed");
        QTest::addColumn<bool>("created");
        // Rows run in order: the first creates the account the next ones collide with.
        QTest::addRow("new account") << "alice_01" << "alice@example.com" << "爱丽丝" << "Alice123"
                                     << false << false << true;
        QTest::addRow("account taken") << "alice_01" << "other1@example.com" << "别人" << "Other123"
                                       << false << true << false;
        QTest::addRow("address taken, other case") << "bob_0001" << "ALICE@Example.com" << "鲍勃"
                                                   << "Bob12345" << true << false << false;
        QTest::addRow("both taken") << "alice_01" << "alice@example.com" << "爱丽丝" << "Alice123"
                                    << true << true << false;
        QTest::addRow("space in account") << "bad acct" << "c1@example.com" << "名字" << "Abc123"
                                          << false << false << false;
        QTest::addRow("SQL in account") << "x'; DROP TABLE users;--" << "c2@example.com" << "名字"
                                        << "Abc123" << false << false << false;
        QTest::addRow("five-character password") << "carol_01" << "c3@example.com" << "名字"
                                                 << "abc12" << false << false << false;
        QTest::addRow("password with symbols") << "carol_01" << "c3@example.com" << "名字"
                                               << "abc123!!" << false << false << false;
        QTest::addRow("address without a dot") << "carol_01" << "carol@example" << "名字"
                                               << "Abc123" << false << false << false;
        QTest::addRow("one-character nickname") << "carol_01" << "c3@example.com" << "名"
                                                << "Abc123" << false << false << false;
        QTest::addRow("two-character nickname") << "carol_01" << "c3@example.com" << "名字"
                                                << "Abc123" << false << false << true;
    }

    void registration()
    {
        QFETCH(QString, account);
        QFETCH(QString, email);
        QFETCH(QString, nickName);
        QFETCH(QString, password);
        QFETCH(bool, emailUsed);
        QFETCH(bool, accountUsed);
        QFETCH(bool, created);
        const ServerReply result = post("/UserRegister", {{"email", email}, {"account", account},
                                                         {"password", password},
                                                         {"nickName", nickName}, {"sex", 0}});
        QCOMPARE(result.status, 200);
        const QJsonObject answer = result.json();
        QCOMPARE(answer.value(u"EmailUsed").toBool(), emailUsed);
        QCOMPARE(answer.value(u"AccountUsed").toBool(), accountUsed);
        QCOMPARE(answer.value(u"RegisterResult").toBool(), created);
        // Checked apart because toString() turns a missing errorInfo into an empty text. In the
        // comparison after it, "space in account" has all flags false and so needs a reason, while
        // "account taken" has accountUsed true and needs an empty one.
        QVERIFY(answer.value(u"errorInfo").isString());
        // Refused for another cause than a taken name: the reason is given.
        QCOMPARE(answer.value(u"errorInfo").toString().isEmpty(), created || emailUsed || accountUsed);
    }

    // matchedAccount is filled in whenever the account exists, even with a wrong password. The
    // forbidden row expects PasswordCorrect to be true as well, so a client has to look at
    // AccountForbidden too before it lets the user in.
    void loginCheck_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("forbidden");
        QTest::addColumn<bool>("correct");
        QTest::addColumn<QString>("matchedAccount");
        QTest::addRow("account, right password") << "alice_01" << "" << "Alice123" << true << false << true << "alice_01";
        QTest::addRow("account, wrong password") << "alice_01" << "" << "Alice124" << true << false << false << "alice_01";
        QTest::addRow("account, password in other case") << "alice_01" << "" << "alice123" << true << false << false << "alice_01";
        QTest::addRow("e-mail, right password") << "" << "Alice@example.com" << "Alice123" << true << false << true << "alice_01";
        QTest::addRow("e-mail, no password") << "" << "alice@example.com" << "" << true << false << false << "alice_01";
        QTest::addRow("unknown account") << "nobody_01" << "" << "Alice123" << false << false << false << "";
        QTest::addRow("unknown e-mail") << "" << "nobody@example.com" << "Alice123" << false << false << false << "";
        QTest::addRow("neither") << "" << "" << "Alice123" << false << false << false << "";
        QTest::addRow("forbidden account") << "banned_01" << "" << "Banned123" << true << true << true << "banned_01";
        QTest::addRow("SQL in password") << "alice_01" << "" << "' OR '1'='1" << true << false << false << "alice_01";
    }

    void loginCheck()
    {
        QFETCH(QString, account);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, exists);
        QFETCH(bool, forbidden);
        QFETCH(bool, correct);
        QFETCH(QString, matchedAccount);
        const QJsonObject answer = loginCheck(account, email, password);
        QCOMPARE(answer.value(u"UserExist").toBool(), exists);
        QCOMPARE(answer.value(u"AccountForbidden").toBool(), forbidden);
        QCOMPARE(answer.value(u"PasswordCorrect").toBool(), correct);
        QCOMPARE(answer.value(u"Account").toString(), matchedAccount);
        QCOMPARE(answer.value(u"Email").toString(),
                 exists ? (matchedAccount == u"alice_01" ? "alice@example.com" : "banned@example.com")
                        : QString());
        // No password is ever handed back by a password login.
        QCOMPARE(answer.value(u"Password").toString(), QString());
    }

    void passwordsAreNotKeptInClear()
    {
        QVERIFY(loginCheck("alice_01", "", "Alice123").value(u"PasswordCorrect").toBool());
        const QDir data(m_server->dataDir());
        // The wildcard also takes in the files SQLite keeps beside the database, such as the
        // write-ahead log, where recent writes may stand before they reach the main file.
        for (const QString &name : data.entryList({"fotarium.sqlite3*"}, QDir::Files)) {
            QFile file(data.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains("Alice123"), qPrintable(name));
            QVERIFY2(!bytes.contains("Banned123"), qPrintable(name));
        }
        const QByteArray log = m_server->log();
        // Shows that requests are logged at all; without it an empty log would pass the next
        // check.
        QVERIFY(log.contains("POST /UserLoginCheck 200"));
        QVERIFY(!log.contains("Alice123"));
    }

    // An address with an empty password asks for a login by code. Once a code has been requested,
    // Password in the answer holds a secret that works as a password for that account, beside the
    // real one. The first check has to come before /GetAuthCode, since afterwards the same call
    // hands out a secret.
    void emailCodeLoginHandsOutALoginSecret()
    {
        // No code was sent to the address: no secret.
        QCOMPARE(loginCheck("", "alice@example.com", "").value(u"Password").toString(), QString());

        const ServerReply code = post("/GetAuthCode", {{"email", "alice@example.com"}});
        QCOMPARE(code.status, 200);
        const QString digits = code.json().value(u"data").toString();
        QVERIFY(QRegularExpression("^[0-9]{6}$").match(digits).hasMatch());
        QVERIFY(m_server->log().contains("[mail] to=alice@example.com"));
        QVERIFY(m_server->log().contains(digits.toUtf8()));

        const QJsonObject answer = loginCheck("", "alice@example.com", "");
        QCOMPARE(answer.value(u"UserExist").toBool(), true);
        QCOMPARE(answer.value(u"Account").toString(), QStringLiteral("alice_01"));
        const QString secret = answer.value(u"Password").toString();
        // The client keeps it as a password: letters and digits, at most 30.
        QVERIFY(QRegularExpression("^[A-Za-z0-9]{6,30}$").match(secret).hasMatch());
        QVERIFY(secret != u"Alice123");

        // The automatic login later sends it as the password, by account name.
        QVERIFY(loginCheck("alice_01", "", secret).value(u"PasswordCorrect").toBool());
        // carol_01 exists, so the refusal means that the secret is tied to its own account.
        QVERIFY(!loginCheck("carol_01", "", secret).value(u"PasswordCorrect").toBool());
        QVERIFY(loginCheck("alice_01", "", "Alice123").value(u"PasswordCorrect").toBool());

        // A forbidden account gets no secret, code or not.
        QCOMPARE(post("/GetAuthCode", {{"email", "banned@example.com"}}).status, 200);
        const QJsonObject banned = loginCheck("", "banned@example.com", "");
        QCOMPARE(banned.value(u"AccountForbidden").toBool(), true);
        QCOMPARE(banned.value(u"Password").toString(), QString());
    }

    void recoveryMailsAOneTimeSecret()
    {
        const ServerReply unknown = post("/ForgetPassword", {{"email", "nobody@example.com"}});
        QCOMPARE(unknown.status, 200);
        QCOMPARE(unknown.json().value(u"isRegister").toBool(), false);
        // An unknown address must leave no mail behind, not just answer isRegister false.
        QVERIFY(mailedSecret("nobody@example.com").isEmpty());

        const ServerReply known = post("/ForgetPassword", {{"email", "c3@example.com"}});
        QCOMPARE(known.json().value(u"isRegister").toBool(), true);
        const QString secret = mailedSecret("c3@example.com");
        QVERIFY2(!secret.isEmpty(), "the mail in the log carries the secret");
        // Abc123 is the real password of carol_01 and was also sent in several refused
        // registrations; none of these requests may leave it in the log.
        QVERIFY(!m_server->log().contains("Abc123"));
        QVERIFY(secret.size() <= 30);

        // It signs in (and the client's follow-up check right after works too) ...
        QVERIFY(loginCheck("carol_01", "", secret).value(u"PasswordCorrect").toBool());
        QVERIFY(loginCheck("", "c3@example.com", secret).value(u"PasswordCorrect").toBool());
        // ... and the real password still works.
        QVERIFY(loginCheck("carol_01", "", "Abc123").value(u"PasswordCorrect").toBool());
    }

    // Follows one account through its devices: with none recorded, device-a is not different; once
    // device-a is stored, it matches and device-b differs; once device-b replaces it, device-a
    // differs. Just the last device counts. carol_01 has logged in from this address in earlier
    // tests, which matters because /UpdateUDID refuses a caller without a session, as
    // sessionGuardsAccountData shows.
    void deviceCheck()
    {
        auto different = [this](const QString &udid) {
            const ServerReply r = post("/CheckUDID", {{"account", "carol_01"}, {"udid", udid}});
            // Returned as a QJsonValue and not as a bool: a missing member is Undefined and
            // differs from false, which toBool() would hide.
            return r.json().value(u"last_device_different");
        };
        // No device recorded yet.
        QCOMPARE(different("device-a"), QJsonValue(false));
        QCOMPARE(post("/UpdateUDID", {{"account", "carol_01"}, {"udid", "device-a"}}).status, 200);
        QCOMPARE(different("device-a"), QJsonValue(false));
        QCOMPARE(different("device-b"), QJsonValue(true));
        QCOMPARE(post("/UpdateUDID", {{"account", "carol_01"}, {"udid", "device-b"}}).status, 200);
        QCOMPARE(different("device-a"), QJsonValue(true));
        // For an unknown account the check answers false, while the update has nothing to write to
        // and gives 404.
        QCOMPARE(post("/CheckUDID", {{"account", "nobody_01"}, {"udid", "x"}})
                     .json().value(u"last_device_different"), QJsonValue(false));
        QCOMPARE(post("/UpdateUDID", {{"account", "nobody_01"}, {"udid", "x"}}).status, 404);
    }

    void userInformation()
    {
        QCOMPARE(post("/PlatformInfo", {{"account", "alice_01"}, {"platform", "macos"},
                                        {"version", "1.0.0"}}).status, 200);
        const ServerReply result = post("/UserAllInfo", {{"account", "alice_01"}});
        QCOMPARE(result.status, 200);
        const QJsonObject info = decryptMember(result.json().value(u"data")).object();
        QVERIFY(info.value(u"UserID").toInteger() > 0);
        QCOMPARE(info.value(u"Email").toString(), QStringLiteral("alice@example.com"));
        QCOMPARE(info.value(u"NickName").toString(), QStringLiteral("爱丽丝"));
        QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")
                    .match(info.value(u"RegisterTime").toString()).hasMatch());
        // An empty text passes, but a missing or null member does not.
        QVERIFY(info.value(u"HeadImageUrl").isString());
        QCOMPARE(post("/UserAllInfo", {{"account", ""}}).status, 404);
        QCOMPARE(post("/PlatformInfo", {{"account", "nobody_01"}, {"platform", "macos"},
                                        {"version", "1.0.0"}}).status, 404);
    }

    // Both old ways in must end with the change: the first password and the secret from a login by
    // code. The secret is fetched before the change, so that there is something to revoke.
    // dave_001 stays behind with the password NewPass99, and emailBinding works on it.
    void passwordChangeRevokesOldCredentials()
    {
        QVERIFY(registered("dave_001", "Dave1234", "dave@example.com"));
        QCOMPARE(post("/GetAuthCode", {{"email", "dave@example.com"}}).status, 200);
        const QString secret = loginCheck("", "dave@example.com", "").value(u"Password").toString();
        QVERIFY(!secret.isEmpty());

        // One broken rule each: five characters, spaces, a symbol.
        for (const char *refused : {"short", "has space 1", "Dave1234!"}) {
            const ServerReply r = post("/ModifyPassword", {{"account", "dave_001"}, {"password", refused}});
            QCOMPARE(r.json().value(u"ModifyResult"), QJsonValue(false));
        }
        QCOMPARE(post("/ModifyPassword", {{"account", "nobody_01"}, {"password", "Valid123"}})
                     .json().value(u"ModifyResult"), QJsonValue(false));

        const ServerReply changed = post("/ModifyPassword", {{"account", "dave_001"}, {"password", "NewPass99"}});
        QCOMPARE(changed.json().value(u"ModifyResult"), QJsonValue(true));
        QVERIFY(!loginCheck("dave_001", "", "Dave1234").value(u"PasswordCorrect").toBool());
        QVERIFY(!loginCheck("dave_001", "", secret).value(u"PasswordCorrect").toBool());
        QVERIFY(loginCheck("dave_001", "", "NewPass99").value(u"PasswordCorrect").toBool());
    }

    void emailBinding_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("isRegister");
        QTest::addColumn<QString>("emailAfter");
        QTest::addRow("new address") << "dave.new@example.com" << 200 << false << "dave.new@example.com";
        QTest::addRow("the same address again") << "dave.new@example.com" << 200 << true << "dave.new@example.com";
        QTest::addRow("another user's address") << "ALICE@example.com" << 200 << true << "dave.new@example.com";
        QTest::addRow("not an address") << "dave@example" << 400 << false << "dave.new@example.com";
    }

    void emailBinding()
    {
        QFETCH(QString, email);
        QFETCH(int, status);
        QFETCH(bool, isRegister);
        QFETCH(QString, emailAfter);
        const ServerReply result = post("/BindEmail", {{"email", email}, {"account", "dave_001"}});
        QCOMPARE(result.status, status);
        // A 400 is judged by its status alone; isRegister in that row is a filler.
        if (status == 200)
            QCOMPARE(result.json().value(u"isRegister").toBool(), isRegister);
        const ServerReply info = post("/UserAllInfo", {{"account", "dave_001"}});
        QCOMPARE(decryptMember(info.json().value(u"data")).object().value(u"Email").toString(), emailAfter);
        // The previous address is free again and finds nobody.
        QCOMPARE(post("/ForgetPassword", {{"email", "dave@example.com"}}).json().value(u"isRegister"),
                 QJsonValue(false));
    }

    // Three of the paths refuse a caller without a session with 403. /ModifyPassword answers 200
    // instead and reports the refusal as ModifyResult false, which the test checks separately.
    void sessionGuardsAccountData_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<int>("status");
        QTest::addRow("user information") << "/UserAllInfo" << QJsonObject{{"account", "alice_01"}} << 403;
        QTest::addRow("device update") << "/UpdateUDID" << QJsonObject{{"account", "alice_01"}, {"udid", "evil"}} << 403;
        QTest::addRow("e-mail binding") << "/BindEmail"
                                        << QJsonObject{{"email", "evil@example.com"}, {"account", "alice_01"}} << 403;
        QTest::addRow("password change") << "/ModifyPassword"
                                         << QJsonObject{{"account", "alice_01"}, {"password", "Evil1234"}} << 200;
    }

    // Requests from another address than the one that logged in.
    void sessionGuardsAccountData()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, request);
        QFETCH(int, status);
        // Opens a session for the owner's address. The other address must have none for alice_01
        // yet, so this test has to run before loginFromAnotherAddressOpensASession, which opens
        // one there and would end the 403 answers.
        QVERIFY(loginCheck("alice_01", "", "Alice123").value(u"PasswordCorrect").toBool());
        const ServerReply result = rawPost(*m_server, path, request, kOtherAddress);
        QCOMPARE(result.status, status);
        if (path == u"/ModifyPassword")
            QCOMPARE(QJsonDocument::fromJson(result.body).object().value(u"ModifyResult"), QJsonValue(false));
        // Nothing changed for the owner.
        QVERIFY(loginCheck("alice_01", "", "Alice123").value(u"PasswordCorrect").toBool());
        // The login just above would catch a changed password, this request a changed address.
        const ServerReply info = post("/UserAllInfo", {{"account", "alice_01"}});
        QCOMPARE(decryptMember(info.json().value(u"data")).object().value(u"Email").toString(),
                 QStringLiteral("alice@example.com"));
        QCOMPARE(post("/CheckUDID", {{"account", "alice_01"}, {"udid", "evil"}})
                     .json().value(u"last_device_different"), QJsonValue(false));
    }

    // A session belongs to an account and a caller's address together. After its login from the
    // second address alice_01 is served there, while carol_01, whose login there fails, still gets
    // 403.
    void loginFromAnotherAddressOpensASession()
    {
        const ServerReply check = rawPost(*m_server, "/UserLoginCheck",
                                         {{"account", "alice_01"}, {"email", ""}, {"password", "Alice123"}},
                                         kOtherAddress);
        QCOMPARE(check.status, 200);
        QCOMPARE(rawPost(*m_server, "/UserAllInfo", {{"account", "alice_01"}}, kOtherAddress).status, 200);
        // A wrong password opens nothing.
        QVERIFY(!loginCheck("carol_01", "", "Wrong123").value(u"PasswordCorrect").toBool());
        QCOMPARE(rawPost(*m_server, "/UserLoginCheck",
                         {{"account", "carol_01"}, {"email", ""}, {"password", "Wrong123"}}, kOtherAddress)
                     .status, 200);
        // The earlier logins of carol_01 came from the first address and must not count for this
        // one.
        QCOMPARE(rawPost(*m_server, "/UserAllInfo", {{"account", "carol_01"}}, kOtherAddress).status, 403);
    }

    void cleanupTestCase()
    {
        // A result other than 0 from stop() fails the run even when the tests before it passed.
        QCOMPARE(m_server->stop(), 0);
    }
};

// Sets up a QCoreApplication, which the event loops of the harness need, without asking for a
// display. The .moc file is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ServerAccountsTest)
#include "tst_server_accounts.moc"
