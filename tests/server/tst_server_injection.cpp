// Text that looks like SQL is plain data to fotarium-server. Every text key of the API
// gets SQL metacharacters (quotes, comments, a second statement, LIKE wildcards,
// parameter markers, a NUL character). A key that only looks something up answers
// exactly as for any other value that finds nothing; a key whose value is stored reads
// back unchanged; and afterwards the accounts, notes and catalogue are as they were.

#include "server_harness.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The "comment" payload repeats this account name before its quote and comment sign, so if it ran
// as SQL it would find a real account.
const QString kAccount = QStringLiteral("owner_01");
const QString kPassword = QStringLiteral("Owner12345");
const QString kEmail = QStringLiteral("owner@example.com");

// The name only labels the test row; the text is what goes to the server.
struct Payload {
    const char *name;
    QString text;
};

// Each fits the shortest stored text (a note's name, at most 30 characters).
QList<Payload> payloads()
{
    // The longest text, the UNION one, has exactly 30 characters, so it just fits. "%_%" would
    // match almost any title if it reached LIKE unescaped. The last text has three characters with
    // the NUL in the middle; code that stopped there would keep only "a".
    return {
        {"quote or", QStringLiteral("' OR '1'='1")},
        {"second statement", QStringLiteral("x'; DROP TABLE users; --")},
        {"double quotes", QStringLiteral("\" OR \"\"=\"")},
        {"comment", QStringLiteral("owner_01'--")},
        {"union", QStringLiteral("' UNION SELECT id FROM users--")},
        {"like wildcards", QStringLiteral("%_%")},
        {"backslashes", QStringLiteral("\\' \\\\ \\%")},
        {"parameter markers", QStringLiteral("?1 :name @p $x")},
        {"statement after a number", QStringLiteral("1; DELETE FROM notes")},
        {"nul character", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
    };
}

// Works on its own copy of the body and replaces the key if it is there, so one valid registration
// can serve four keys in turn.
QJsonObject with(QJsonObject body, const QString &key, const QString &value)
{
    body.insert(key, value);
    return body;
}

// The body with any encrypted "data" decrypted, for readable failure messages.
QString readable(const ServerReply &reply)
{
    // The decrypted text is added only when decryption reports success; otherwise the status and
    // the raw body stand alone. Because the result holds all of the answer, it is also what the
    // lookup test compares.
    QString text = QString::fromUtf8(reply.body);
    bool ok = false;
    const QByteArray plain = opensslDecrypt(reply.json().value(u"data").toString().toLatin1(), &ok);
    if (ok)
        text += QStringLiteral(" (data: %1)").arg(QString::fromUtf8(plain));
    return QString::number(reply.status) + u' ' + text;
}

} // namespace

class ServerInjectionTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    qint64 m_userId = -1;
    // Answers taken after the registration and before the first payload. The catalogue ones are
    // compared byte for byte at the end, while the notes are parsed because the storing test adds
    // to them.
    QByteArray m_notesBefore;
    QByteArray m_categoriesBefore;
    QByteArray m_newestBefore;

    QJsonObject user() const { return {{"user_id", m_userId}}; }

    QJsonArray favourites(const char *path)
    {
        return decryptMember(httpPost(m_server, path, user()).json().value(u"data"), true).array();
    }

private slots:
    void initTestCase()
    {
        // Hundreds of wrong passwords from one address, each compared with its ordinary
        // twin: the login throttle (tested in server_accounts) would answer the later ones
        // with its refusal instead.
        m_server.setConfig(QJsonObject{{"limits", QJsonObject{{"login_account_free", 100000},
                                                              {"login_account_lock", 100000},
                                                              {"login_address_free", 100000},
                                                              {"login_address_lock", 100000}}}});
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        m_userId = registerAccount(m_server, kAccount, kPassword, kEmail);
        QVERIFY(m_userId > 0);
        m_notesBefore = httpPost(m_server, "/GetNotes", QByteArray("{}")).body;
        m_categoriesBefore = httpPost(m_server, "/CountTableAllInfo", QByteArray("{}")).body;
        m_newestBefore = httpPost(m_server, "/MostNewImage", QJsonObject{{"startIndex", 0}, {"requestCount", 54}}).body;
    }

    // Keys that only look something up (or are refused by their rules): the answer to
    // metacharacters is byte for byte the answer to an ordinary value that also finds
    // nothing (answers are encrypted with a fixed key and IV, so equal payloads give
    // equal bodies).
    void lookupsTreatMetacharactersAsText_data()
    {
        // The body of a row lacks the key under test or holds a valid value for it; the test
        // inserts the ordinary value and then the payload under that key.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("ordinary");
        QTest::addColumn<QString>("payload");

        // Valid as a whole, so the refusal comes from the one key a row replaces. If a row were
        // accepted it would create the account, and later rows would meet a name already in use.
        const QJsonObject registration{{"account", "new_user_01"}, {"email", "new@example.com"},
                                       {"password", "Passw0rd1"}, {"nickName", "新用户"}, {"sex", 1}};
        // No account has the id 0, so these rows cannot leave a favourite behind.
        const QJsonObject imageFavourite{{"user_id", 0}, {"item_id", "1_10001"}, {"collect", "{}"}};
        struct Key {
            const char *path;
            QJsonObject body;
            const char *key;
            const char *ordinary;
        };
        // In the first two login rows the other identifier is empty, so the tested key alone has
        // to find the user. The third names the real account: a password such as "' OR '1'='1"
        // must be answered like any wrong one. With 26 keys and 10 payloads there are 260 rows.
        const QList<Key> keys{
            {"/UserLoginCheck", {{"email", ""}, {"password", "Wrong12345"}}, "account", "nobody_here"},
            {"/UserLoginCheck", {{"account", ""}, {"password", "Wrong12345"}}, "email", "nobody@example.com"},
            {"/UserLoginCheck", {{"account", kAccount}, {"email", ""}}, "password", "Wrong12345"},
            {"/CheckUDID", {{"udid", "device-a"}}, "account", "nobody_here"},
            {"/CheckUDID", {{"account", "nobody_here"}}, "udid", "device-b"},
            {"/UpdateUDID", {{"udid", "device-a"}}, "account", "nobody_here"},
            {"/UserAllInfo", {}, "account", "nobody_here"},
            {"/PlatformInfo", {{"platform", "linux"}, {"version", "1.0.0"}}, "account", "nobody_here"},
            {"/PlatformInfo", {{"account", kAccount}, {"version", "1.0.0"}}, "platform", "linux"},
            {"/PlatformInfo", {{"account", kAccount}, {"platform", "linux"}}, "version", "1.0.0"},
            {"/GetAuthCode", {}, "email", "not an address"},
            {"/ForgetPassword", {}, "email", "not an address"},
            {"/ModifyPassword", {{"password", "Newpass123"}}, "account", "nobody_here"},
            {"/ModifyPassword", {{"account", kAccount}}, "password", "not allowed!"},
            {"/BindEmail", {{"account", kAccount}}, "email", "not an address"},
            {"/BindEmail", {{"email", "fresh@example.com"}}, "account", "nobody_here"},
            {"/UserRegister", registration, "account", "not allowed!"},
            {"/UserRegister", registration, "email", "not an address"},
            {"/UserRegister", registration, "password", "not allowed!"},
            {"/UserRegister", registration, "nickName", "not allowed!"},
            {"/Image/ImageUrl", {{"type", 1}, {"imageId", 10001}, {"fromMem", false}}, "account", "nobody_here"},
            {"/SearchText", {{"desc", true}}, "text", "zqxj"},
            {"/AddCollectImage", imageFavourite, "item_id", "not an id"},
            {"/AddCollectImage", imageFavourite, "collect", "not an entry"},
            {"/CancelCollectName", {{"user_id", 0}, {"collect", ""}}, "item_id", "not an id"},
            {"/CancelCollectAlbum", {{"user_id", 0}, {"item_id", "1"}}, "collect", "星影社"},
        };
        for (const Key &key : keys) {
            for (const Payload &payload : payloads()) {
                // The ordinary values include a Chinese category name, hence UTF-8 there; paths
                // and keys are plain ASCII.
                QTest::addRow("%s %s, %s", key.path, key.key, payload.name)
                    << QString::fromLatin1(key.path) << key.body << QString::fromLatin1(key.key)
                    << QString::fromUtf8(key.ordinary) << payload.text;
            }
        }
    }

    void lookupsTreatMetacharactersAsText()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, key);
        QFETCH(QString, ordinary);
        QFETCH(QString, payload);
        // Both requests are made anew for each row, so they meet the same stored data and can
        // differ only through the value.
        const ServerReply expected = httpPost(m_server, path, with(body, key, ordinary));
        const ServerReply answer = httpPost(m_server, path, with(body, key, payload));
        // This has to come before the comparison: two timeouts (status 0) or two equal server
        // errors would otherwise pass as equal answers.
        QVERIFY2(answer.status != 0 && answer.status < 500, qPrintable(readable(answer)));
        QCOMPARE(readable(answer), readable(expected));
        // The payload must not have stopped the server either.
        QCOMPARE(httpPost(m_server, "/ServerInfo", QByteArray("{}")).status, 200);
    }

    // Keys whose value is stored: it reads back exactly as sent.
    void storedTextReadsBackUnchanged_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("payload");
        // Ten keys with ten payloads give 100 rows. In the note and reply keys the word after the
        // blank is the name of the JSON member to fill, so the spelling matters.
        for (const char *key : {"note account", "note name", "note text", "reply account", "reply name",
                                "reply text", "device", "category favourite", "model favourite",
                                "album favourite"}) {
            for (const Payload &payload : payloads())
                QTest::addRow("%s, %s", key, payload.name) << QString::fromLatin1(key) << payload.text;
        }
    }

    void storedTextReadsBackUnchanged()
    {
        QFETCH(QString, key);
        QFETCH(QString, payload);
        if (key.startsWith(u"note ") || key.startsWith(u"reply ")) {
            const bool reply = key.startsWith(u"reply ");
            QJsonObject note{{"account", kAccount}, {"name", "留言者"}, {"text", "留言内容"}};
            // Everything after the first blank is the member name: "reply name" puts the payload
            // into "name" and leaves the other two members at their defaults.
            note.insert(key.section(u' ', 1), payload);
            if (reply)
                note.insert("index", 1);
            const ServerReply stored = httpPost(m_server, reply ? "/ReplyNoteSubmit" : "/NoteSubmit", note);
            QVERIFY2(stored.status == 200, qPrintable(readable(stored)));
            const QJsonArray notes = httpPost(m_server, "/GetNotes", QByteArray("{}")).json().value(u"data").toArray();
            if (reply) {
                // Replies come as the JSON text of their list, under the note they answer.
                QJsonArray replies;
                for (const QJsonValue &entry : notes) {
                    // Note 1 is found by its index and not by position, because the note rows
                    // before have pushed it down the list.
                    if (entry["index"].toInteger() == 1)
                        replies = QJsonDocument::fromJson(entry["replyList"].toString().toUtf8()).array();
                }
                // Guards the call of last() below, which needs at least one element. The newest
                // reply is the last one.
                QVERIFY(!replies.isEmpty());
                const QJsonObject shown = replies.last().toObject();
                // Name and text are both compared, also when the payload sits in the account,
                // which must not disturb its neighbours.
                QCOMPARE(shown["replyName"].toString(), note["name"].toString());
                QCOMPARE(shown["replyNoteText"].toString(), note["text"].toString());
            } else {
                // Newest first; the account is kept but not shown.
                QCOMPARE(notes.at(0)["userName"].toString(), note["name"].toString());
                QCOMPARE(notes.at(0)["userNoteText"].toString(), note["text"].toString());
            }
        } else if (key == u"device") {
            QCOMPARE(httpPost(m_server, "/UpdateUDID", QJsonObject{{"account", kAccount}, {"udid", payload}}).status, 200);
            // Returns the JSON value itself, so a missing member equals neither true nor false and
            // fails both checks.
            const auto different = [&](const QString &udid) {
                return httpPost(m_server, "/CheckUDID", QJsonObject{{"account", kAccount}, {"udid", udid}})
                    .json().value(u"last_device_different");
            };
            QCOMPARE(different(payload), QJsonValue(false));
            // One more character must count as another device. For the NUL payload this shows that
            // the part after the NUL is compared too: cut there, both ids would be "a" and seem
            // equal.
            QCOMPARE(different(payload + u'x'), QJsonValue(true));
        } else if (key == u"category favourite") {
            // The rows share category 7, so each one also checks that adding an item again
            // replaces its stored text and brings it to the front.
            QCOMPARE(httpPost(m_server, "/AddCollectAlbum",
                              QJsonObject{{"user_id", m_userId}, {"item_id", "7"}, {"collect", payload}}).status, 200);
            QCOMPARE(favourites("/GetUserCollectAlbumInfo").at(0).toObject(),
                     (QJsonObject{{"type", 7}, {"type_name", payload}}));
        } else if (key == u"model favourite") {
            // Sent as indented JSON, with the NUL character written as an escape. The server has
            // to read the entry, not just keep its text, to return an equal object.
            const QJsonObject model{{"id", 3}, {"name", payload}, {"headImageUrl", "/images/models/3.jpg"}};
            QCOMPARE(httpPost(m_server, "/AddCollectName",
                              QJsonObject{{"user_id", m_userId}, {"item_id", "3"},
                                          {"collect", QString::fromUtf8(QJsonDocument(model).toJson())}}).status, 200);
            QCOMPARE(favourites("/GetUserCollectNameInfo").at(0).toObject(), model);
        } else {
            // The payload fills the title and the cover path. The title must not be empty, because
            // the server would then take the one from its catalogue.
            const QJsonObject album{{"type", 2}, {"imageId", 10005}, {"title", payload}, {"coverUrl", payload}};
            QCOMPARE(httpPost(m_server, "/AddCollectImage",
                              QJsonObject{{"user_id", m_userId}, {"item_id", "2_10005"},
                                          {"collect", QString::fromUtf8(QJsonDocument(album).toJson())}}).status, 200);
            QCOMPARE(favourites("/GetUserCollectImageIdList").at(0).toObject(), album);
        }
    }

    // Nothing the payloads held ran as SQL: the account still signs in with its password,
    // the first notes and the catalogue are unchanged.
    void databaseIsWholeAfterwards()
    {
        // A registered account that still signs in shows that the users table exists and that the
        // password was not changed by the ModifyPassword rows.
        const ServerReply login = httpPost(m_server, "/UserLoginCheck",
                                           QJsonObject{{"account", kAccount}, {"email", ""}, {"password", kPassword}});
        const QJsonObject check = decryptMember(login.json().value(u"data")).object();
        QCOMPARE(check.value(u"PasswordCorrect").toBool(), true);
        QCOMPARE(check.value(u"Email").toString(), kEmail);
        const QJsonArray before = QJsonDocument::fromJson(m_notesBefore).object().value(u"data").toArray();
        const QJsonArray after = httpPost(m_server, "/GetNotes", QByteArray("{}")).json().value(u"data").toArray();
        // Makes sure there are older notes to compare, so the loop below cannot pass by running
        // zero times.
        QVERIFY(before.size() >= 3);
        // Newest first: the notes of this test, then the ones from before, unchanged but
        // for the replies this test added to note 1.
        QCOMPARE(after.size(), before.size() + 3 * payloads().size());
        // Three note keys with ten payloads add 30 notes in front, and replies add none, so the
        // old note 0 is now at position 30.
        const qsizetype offset = after.size() - before.size();
        for (qsizetype i = 0; i < before.size(); ++i) {
            QJsonObject was = before.at(i).toObject();
            QJsonObject is = after.at(offset + i).toObject();
            if (was["index"].toInteger() == 1) {
                // The old list without its closing bracket must begin the new one: "[a]" is cut to
                // "[a", which starts "[a,b]". This needs a list text that is not empty from the
                // start, as a last character has to be there to cut.
                QVERIFY(is["replyList"].toString().startsWith(was["replyList"].toString().chopped(1)));
                was.remove("replyList");
                is.remove("replyList");
            }
            QCOMPARE(is, was);
        }
        QCOMPARE(httpPost(m_server, "/CountTableAllInfo", QByteArray("{}")).body, m_categoriesBefore);
        QCOMPARE(httpPost(m_server, "/MostNewImage", QJsonObject{{"startIndex", 0}, {"requestCount", 54}}).body,
                 m_newestBefore);
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_server.stop(), 0);
    }
};

QTEST_MAIN(ServerInjectionTest)
#include "tst_server_injection.moc"
