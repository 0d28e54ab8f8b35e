// fotarium-server under bad input, configured faults and restrictions, its images,
// deterministic seeding, restarts and shutdown.

#include "server_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>

namespace {

// The length is counted from the body itself, so a body holding NUL bytes or invalid UTF-8 is
// still announced exactly. Rows that need a wrong or missing length use request() instead.
QByteArray post(const QByteArray &path, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The path goes into the request line as it stands. No URL class normalises it first, so dot-dot
// steps, backslashes and percent escapes reach the server exactly as the row spells them.
QByteArray get(const QByteArray &path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// A request of any method with the given extra header lines and body, as sent.
QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &headers,
                   const QByteArray &body = {})
{
    // Only the blank line is added after the headers, so each header line passed in must end with
    // its own CRLF. No Content-Length is added for the body, which lets a caller announce a false
    // length, two lengths or none.
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers
           + "\r\n" + body;
}

// Takes text rather than a number so that "-5" or "abc" can be sent. The result ends with CRLF, so
// two calls can be joined into two header lines.
QByteArray length(const QByteArray &value)
{
    return "Content-Length: " + value + "\r\n";
}

// Returns an empty string if the file can't be opened or written in full. Opening for writing
// truncates, so a name may be used again, as bad.json is for each row of badStartsAreRefused. The
// file is closed when the function returns, before a server is started on it.
QString writeConfig(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

// Bytes that don't decode give the invalid size -1 x -1, which equals none of the sizes the tests
// expect, so a failed decode fails the comparison too.
QSize jpegSize(const QByteArray &bytes)
{
    QImage image;
    return image.loadFromData(bytes, "JPG") ? image.size() : QSize();
}

} // namespace

// Most tests share two servers that run from initTestCase to cleanupTestCase: one without settings
// and one with faults, restrictions and a forbidden account. Comparing the two shows that an
// effect comes from the settings. Tests that restart, signal or compare fresh servers start their
// own, so the shared ones stay up for the slots that follow.
class ServerRobustnessTest : public QObject {
    Q_OBJECT

private:
    // Declared before the servers and therefore destroyed after them, so the configuration file
    // outlives the process that was given it.
    QTemporaryDir m_configDir;
    // Runs without a configuration file. It takes all the bad input and serves as the reference
    // for unaltered images.
    ServerProcess m_plain;
    // A pointer because it can't be built until m_plain has told which albums the configuration
    // should name.
    std::unique_ptr<ServerProcess> m_configured;
    // Index 0 has the cut cover, 1 is restricted by its bare number, 2 by type and number, and 3
    // stays open. Changing these roles in initTestCase means changing the tests that index this
    // list.
    QList<QJsonObject> m_oldest; // the five oldest listed albums, oldest first

    // "/<type>/<imageId>" of the i-th oldest album.
    QString album(int i) const
    {
        // Type 3 and image 10001 give "/3/10001". There is no trailing slash, so callers append
        // "/cover.jpg" or "/001.jpg". The image number is read as a 64-bit integer.
        return QStringLiteral("/%1/%2").arg(m_oldest[i]["type"].toInt()).arg(m_oldest[i]["imageId"].toInteger());
    }

    // Decrypts a string member at the top level of the reply. The success flag isn't passed on, so
    // a caller that compares two results should first check that one isn't empty, as
    // seedingIsDeterministic does.
    static QByteArray plainText(const ServerReply &result, const char *member = "data")
    {
        bool ok = false;
        const QJsonValue value = result.json().value(QLatin1String(member));
        return opensslDecrypt(value.toString().toLatin1(), &ok);
    }

private slots:
    // The order matters: the plain server must run first, because the albums read from it go into
    // the settings of the second one.
    void initTestCase()
    {
        QVERIFY(m_configDir.isValid());
        QString error;
        QVERIFY2(m_plain.start(&error), qPrintable(error));

        // The catalogue is the same in every data folder: the oldest albums found here
        // are the ones the configured server restricts.
        const QJsonObject total = httpPost(m_plain, "/MostNewImage", QJsonObject{{"startIndex", 0},
                                                                                 {"requestCount", 0}}).json();
        // A request for zero entries still reports the total. The list is newest first, so the
        // five oldest start at total - 5: with 3000 albums, at index 2995.
        const int count = total.value(u"data").toObject().value(u"totalCount").toInt();
        const ServerReply oldest = httpPost(m_plain, "/MostNewImage",
                                           QJsonObject{{"startIndex", count - 5}, {"requestCount", 5}});
        const QJsonArray page = decryptMember(oldest.json().value(u"data").toObject().value(u"list")).array();
        QCOMPARE(page.size(), 5);
        // Walks the page backwards to turn newest first into oldest first. The index is signed, so
        // the loop can end by going below zero.
        for (qsizetype i = page.size() - 1; i >= 0; --i)
            m_oldest << page.at(i).toObject();
        // Type 3 and image 10001 give "3_10001", the second form restricted_albums accepts besides
        // a bare image number.
        const QString typed = QStringLiteral("%1_%2").arg(m_oldest[2]["type"].toInt())
                                  .arg(m_oldest[2]["imageId"].toInteger());

        // The server puts its own base URL in place of {base}; serverInfoOverrides checks the
        // result. The port isn't known while this file is being written.
        const QJsonObject imageServer{{"enable", true}, {"name", "唯一图床"}, {"tip", ""},
                                      {"image_cover_base", "{base}/img/cover"},
                                      {"image_big_base", "{base}/img/big"},
                                      {"image_thumbnail_base", "{base}/img/thumb"}};
        // A fault is keyed by request path, and a trailing asterisk covers the paths below it. The
        // cover fault names one category, so only covers of that category are cut. The null for
        // main_server removes that key from the answer, and the empty type list is a real
        // override, not an absent one.
        const QJsonObject settings{
            {"server_info", QJsonObject{{"notice", "配置的公告"}, {"version", "9.9.9"},
                                        {"main_server", QJsonValue::Null},
                                        {"home_show_type_list", QJsonArray()},
                                        {"image_server_list", QJsonArray{imageServer}}}},
            {"faults", QJsonObject{{"/GetNotes", QJsonObject{{"status", 500}}},
                                   {"/CoverRandom", QJsonObject{{"delay_ms", 1200}}},
                                   {"/GetModelList", QJsonObject{{"malformed", true}}},
                                   {"/CountTableAllInfo", QJsonObject{{"bad_cipher", true}}},
                                   {"/MostNewImage", QJsonObject{{"bad_cipher", true}}},
                                   {"/NoSuchEndpoint", QJsonObject{{"status", 503}}},
                                   {QStringLiteral("/img/thumb/") + u'*', QJsonObject{{"status", 503}}},
                                   {QStringLiteral("/img/cover/%1/").arg(m_oldest[0]["type"].toInt()) + u'*',
                                    QJsonObject{{"malformed", true}}}}},
            {"restricted_albums", QJsonArray{m_oldest[1]["imageId"], typed}},
            {"forbidden_accounts", QJsonArray{"blocked_01"}},
        };
        const QString config = writeConfig(m_configDir, "faults.json", QJsonDocument(settings).toJson());
        QVERIFY(!config.isEmpty());
        m_configured = std::make_unique<ServerProcess>(QString(), config);
        QVERIFY2(m_configured->start(&error), qPrintable(error));
    }

    // Each row is a complete request as raw bytes with the status it must get: 400 for content
    // that can't be accepted, 413 for a body that is too large, 414 for a URI that is too long and
    // 404 for a path or method that isn't served. They go to the plain server, so no configured
    // fault can be the cause of an answer.
    void badInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // The text breaks off inside "true". cleanupTestCase looks for that fragment in the log to
        // show that bodies aren't written there, so keep the two in step.
        QTest::addRow("malformed JSON") << post("/SearchText", R"({"text": "ab", "desc": tru)") << 400;
        QTest::addRow("array body") << post("/SearchText", "[1, 2]") << 400;
        QTest::addRow("string body") << post("/ServerInfo", R"("hello")") << 400;
        QTest::addRow("missing key") << post("/SearchText", R"({"text": "ab"})") << 400;
        QTest::addRow("text for integer") << post("/MostNewImage", R"({"startIndex": "0", "requestCount": 54})") << 400;
        QTest::addRow("fraction for integer") << post("/MostNewImage", R"({"startIndex": 0, "requestCount": 5.5})") << 400;
        // 1e300 is a valid JSON number without a fraction, but far beyond a 64-bit integer, so a
        // check for whole numbers alone would let it through.
        QTest::addRow("huge integer") << post("/Image/AllCategory", R"({"type": 1e300, "startIndex": 0, "requestCount": 5})") << 400;
        QTest::addRow("negative count") << post("/RandomImage", R"({"type": 1, "count": -5})") << 400;
        QTest::addRow("boolean for text") << post("/GetAuthCode", R"({"email": true})") << 400;
        QTest::addRow("null for boolean") << post("/SearchText", R"({"text": "ab", "desc": null})") << 400;
        QTest::addRow("object for integer") << post("/GetWorksList", R"({"id": {"id": 1}})") << 400;
        // The bytes FF and FE never occur in UTF-8. They must be refused rather than replaced by
        // substitute characters and searched for.
        QTest::addRow("invalid UTF-8") << post("/SearchText", "{\"text\": \"\xff\xfe\", \"desc\": true}") << 400;
        // The brackets balance, so this is well-formed JSON and the depth is what strains a
        // parser. The follow-up request in badInputIsRefused shows that the process survived it.
        QTest::addRow("nesting 5000 deep") << post("/ServerInfo", QByteArray(5000, '[') + QByteArray(5000, ']')) << 400;
        // 1100 * 1024 is 1126400 bytes of text, above the 1048576 of 1 MiB. This body is really
        // sent, unlike the announced ones further down.
        QTest::addRow("body over 1 MiB") << post("/NoteSubmit", "{\"account\": \"\", \"name\": \"x\", \"text\": \""
                                                 + QByteArray(1100 * 1024, 'a') + "\"}") << 413;
        // The explicit length 5 is needed: without it the QByteArray would end at the NUL and send
        // just "{}", which is a valid body and gets 200.
        QTest::addRow("bytes after the object") << post("/ServerInfo", QByteArray("{}\0{}", 5)) << 400;
        QTest::addRow("array for text") << post("/UserLoginCheck", R"({"account": ["a"], "email": "", "password": ""})") << 400;
        QTest::addRow("number for boolean") << post("/Image/ImageUrl", R"({"account": "a", "type": 1, "imageId": 10001, "fromMem": 1})") << 400;
        QTest::addRow("text for user id") << post("/GetUserCollectImageIdList", R"({"user_id": "1"})") << 400;
        QTest::addRow("number for text") << post("/NoteSubmit", R"({"account": "", "name": 5, "text": "x"})") << 400;
        QTest::addRow("null for text") << post("/SearchText", R"({"text": null, "desc": true})") << 400;
        QTest::addRow("negative start") << post("/MostNewImage", R"({"startIndex": -1, "requestCount": 5})") << 400;
        QTest::addRow("count over the limit") << post("/MostNewImage", R"({"startIndex": 0, "requestCount": 1001})") << 400;
        // 101 characters here and 201 in the next row are one past their limits, so a comparison
        // that is off by one shows up.
        QTest::addRow("search text over 100") << post("/SearchText", "{\"text\": \"" + QByteArray(101, 'a') + "\", \"desc\": true}") << 400;
        QTest::addRow("account over 200") << post("/UserAllInfo", "{\"account\": \"" + QByteArray(201, 'a') + "\"}") << 400;
        // Refused from the headers alone: the server neither waits for the announced
        // body nor reads an unreadable length as an empty one.
        QTest::addRow("announced body of 10 GiB") << request("POST", "/ServerInfo", length("10737418240"), "{}") << 413;
        // 1048577 is 1024 * 1024 + 1, the smallest length over the limit. Just two body bytes
        // follow, so a server that waited for the rest would not answer.
        QTest::addRow("announced body just over 1 MiB") << request("POST", "/ServerInfo", length("1048577"), "{}") << 413;
        QTest::addRow("negative body length") << request("POST", "/ServerInfo", length("-5"), "{}") << 400;
        QTest::addRow("body length not a number") << request("POST", "/ServerInfo", length("abc"), "{}") << 400;
        // The first length fits the two bytes sent and the second doesn't. Picking either would
        // leave it unclear where the request ends, so the pair is refused.
        QTest::addRow("two body lengths") << request("POST", "/ServerInfo", length("2") + length("3"), "{}") << 400;
        // A chunk that would take the body over the limit is refused from its size line.
        QTest::addRow("chunked body over 1 MiB") << request("POST", "/ServerInfo", "Transfer-Encoding: chunked\r\n",
                                                            "100001\r\n" + QByteArray(0x100001, 'a') + "\r\n0\r\n\r\n") << 413;
        // 9000 letters exceed the 8192 bytes of 8 KiB. The answer is 414, not the 404 that a
        // shorter unknown path gets.
        QTest::addRow("URI over 8 KiB") << get("/" + QByteArray(9000, 'a')) << 414;
        QTest::addRow("unknown endpoint") << post("/NoSuchThing", "{}") << 404;
        // Endpoint names must match exactly: a trailing slash or another letter case makes a
        // different, unknown path.
        QTest::addRow("endpoint with a trailing slash") << post("/ServerInfo/", "{}") << 404;
        QTest::addRow("endpoint in another case") << post("/serverinfo", "{}") << 404;
        // Endpoints answer to POST. With another method the path counts as unknown, so the status
        // is 404 and not 405.
        QTest::addRow("PUT of an endpoint") << request("PUT", "/ServerInfo", length("2"), "{}") << 404;
        QTest::addRow("DELETE of an endpoint") << request("DELETE", "/ServerInfo", {}) << 404;
        QTest::addRow("GET of an endpoint") << get("/ServerInfo") << 404;
        QTest::addRow("unknown page") << get("/index.html") << 404;
        // From here on the rows try to climb out of the image tree to a file beside it, each with
        // another spelling of the step upwards.
        QTest::addRow("dot-dot in image path") << get("/img/big/../../fotarium.sqlite3") << 404;
        QTest::addRow("encoded dot-dot") << get("/img/big/%2e%2e/%2e%2e/fotarium.sqlite3") << 404;
        QTest::addRow("upper-case encoded dot-dot") << get("/img/big/%2E%2E/%2E%2E/fotarium.sqlite3") << 404;
        // Decoded once, %252e becomes %2e, which is still no dot. A second decoding would turn it
        // into a step upwards, so this row guards against decoding twice.
        QTest::addRow("double-encoded dot-dot") << get("/img/big/%252e%252e/%252e%252e/fotarium.sqlite3") << 404;
        QTest::addRow("dot-dot with encoded slashes") << get("/img/big/..%2f..%2ffotarium.sqlite3") << 404;
        QTest::addRow("backslashes") << get("/img/big/..\\..\\fotarium.sqlite3") << 404;
        QTest::addRow("encoded backslashes") << get("/img/big/%5c..%5c..%5cfotarium.sqlite3") << 404;
        QTest::addRow("dot-dot out of /img") << get("/img/../fotarium.sqlite3") << 404;
        QTest::addRow("dot-dot out of the root") << get("/../fotarium.sqlite3") << 404;
        // With a real album in front, the path starts out valid, so these rows can't pass merely
        // because the album doesn't exist.
        const QByteArray oldest = album(0).toLatin1();
        QTest::addRow("dot-dot after a real album") << get("/img/big" + oldest + "/../../../../fotarium.sqlite3") << 404;
        QTest::addRow("encoded dot-dot after a real album") << get("/img/big" + oldest + "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/fotarium.sqlite3") << 404;
        // %00 decodes to NUL. Code that treats the name as a C string would see "cover.jpg", which
        // exists, and serve it.
        QTest::addRow("NUL before another extension") << get("/img/cover" + oldest + "/cover.jpg%00.png") << 404;
        // Keeps the image number and raises the type by one: type 3 and image 10001 become
        // "/4/10001". The number exists, so the refusal shows that type and number are checked
        // together.
        const QByteArray otherType = QStringLiteral("/%1/%2").arg(m_oldest[0]["type"].toInt() + 1)
                                         .arg(m_oldest[0]["imageId"].toInteger()).toLatin1();
        QTest::addRow("image kind unknown") << get("/img/huge" + oldest + "/001.jpg") << 404;
        // Pages count from 001 and are written with three digits, so 000 and 01 name no page.
        QTest::addRow("page zero") << get("/img/big" + oldest + "/000.jpg") << 404;
        QTest::addRow("page with two digits") << get("/img/big" + oldest + "/01.jpg") << 404;
        QTest::addRow("album under another category") << get("/img/big" + otherType + "/001.jpg") << 404;
        QTest::addRow("no such album") << get("/img/cover/1/99/cover.jpg") << 404;
        QTest::addRow("cover of another format") << get("/img/cover" + oldest + "/cover.png") << 404;
    }

    // A refusal must be a JSON object with a text under "error", whatever the cause, so a client
    // can read it like other replies.
    void badInputIsRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        // The bytes are sent as built by the row; many of them are not requests that a regular
        // HTTP client would produce.
        const ServerReply result = rawHttp(m_plain, request);
        QCOMPARE(result.status, status);
        QVERIFY(result.headers.value("content-type").startsWith("application/json"));
        QVERIFY(QJsonDocument::fromJson(result.body).object().value(u"error").isString());
        // The server keeps serving.
        const ServerReply after = httpPost(m_plain, "/ServerInfo", QByteArray("{}"));
        QCOMPARE(after.status, 200);
        QVERIFY(after.json().value(u"data").isObject());
    }

    // An empty body stands for {}. /ServerInfo needs no keys and answers 200, while /SearchText
    // gets 400 because its keys are missing, not because the body is empty.
    void emptyBodyReadsAsEmptyObject()
    {
        QCOMPARE(rawHttp(m_plain, post("/ServerInfo", "")).status, 200);
        QCOMPARE(rawHttp(m_plain, post("/SearchText", "")).status, 400);
    }

    // The effect text selects the branch in configuredFaults. A text that matches none falls
    // through to the check for a normal answer, so spell it the same in both places.
    void configuredFaults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("effect");
        QTest::addRow("status 500") << "/GetNotes" << QJsonObject() << 500 << "error body";
        QTest::addRow("status on an unknown path") << "/NoSuchEndpoint" << QJsonObject() << 503 << "error body";
        QTest::addRow("delay") << "/CoverRandom" << QJsonObject() << 200 << "slow";
        QTest::addRow("malformed body") << "/GetModelList" << QJsonObject() << 200 << "not JSON";
        QTest::addRow("bad ciphertext") << "/CountTableAllInfo" << QJsonObject() << 200 << "undecryptable";
        QTest::addRow("bad ciphertext in a paged list") << "/MostNewImage"
            << QJsonObject{{"startIndex", 0}, {"requestCount", 5}} << 200 << "undecryptable list";
        QTest::addRow("other endpoints unaffected") << "/GetWorksList" << QJsonObject{{"id", 1}} << 200 << "normal";
    }

    void configuredFaults()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, request);
        QFETCH(int, status);
        QFETCH(QString, effect);
        const ServerReply result = httpPost(*m_configured, path, request);
        QCOMPARE(result.status, status);
        // Starts as true so that the checks for a failed decryption pass only if opensslDecrypt
        // itself sets it to false.
        bool ok = true;
        if (effect == u"error body") {
            QVERIFY(result.json().value(u"error").isString());
        } else if (effect == u"slow") {
            // The configured delay is 1200 ms; 50 ms of tolerance allow for differences between
            // the clocks. An answer after 1160 ms passes, an undelayed one doesn't.
            QVERIFY2(result.elapsedMs >= 1150, qPrintable(QString::number(result.elapsedMs)));
            decryptMember(result.json().value(u"data"), true);
        } else if (effect == u"not JSON") {
            QVERIFY(!result.body.isEmpty());
            // The status is still 200, so a client notices this fault only when it parses the
            // body.
            QVERIFY(!result.isJson());
        } else if (effect == u"undecryptable") {
            QVERIFY(result.json().value(u"data").isString());
            opensslDecrypt(result.json().value(u"data").toString().toLatin1(), &ok);
            QVERIFY(!ok);
        } else if (effect == u"undecryptable list") {
            // In a paged answer the fault spoils the encrypted list alone; the total beside it
            // stays readable.
            const QJsonObject data = result.json().value(u"data").toObject();
            QVERIFY(data.value(u"totalCount").toInt() > 0);
            opensslDecrypt(data.value(u"list").toString().toLatin1(), &ok);
            QVERIFY(!ok);
        } else {
            QCOMPARE(decryptMember(result.json().value(u"data"), true).array().isEmpty(), false);
        }
    }

    void serverInfoOverrides()
    {
        const QJsonObject info = httpPost(*m_configured, "/ServerInfo", QByteArray("{}")).json()
                                     .value(u"data").toObject();
        QCOMPARE(info.value(u"notice").toString(), QStringLiteral("配置的公告"));
        QCOMPARE(info.value(u"version").toString(), QStringLiteral("9.9.9"));
        // The null in the settings takes the key out altogether instead of sending a null to the
        // client.
        QVERIFY(!info.contains(u"main_server"));
        QCOMPARE(info.value(u"home_show_type_list").toArray().size(), 0);
        const QJsonArray servers = info.value(u"image_server_list").toArray();
        QCOMPARE(servers.size(), 1);
        // Shows that {base} was replaced by this server's own address, including the port it got
        // at start.
        QCOMPARE(servers.at(0)["image_big_base"].toString(), m_configured->baseUrl() + "/img/big");
        // Keys not overridden keep the server's values.
        QVERIFY(info.value(u"image_data").toObject().value(u"cover_count").toInt() > 0);
        QVERIFY(info.value(u"download_path").toObject().contains(u"windows_download_path"));
    }

    // The first column is an index into m_oldest and depends on the roles given out in
    // initTestCase.
    void restrictionsAndForbiddenAccounts_data()
    {
        QTest::addColumn<int>("oldest");
        QTest::addColumn<bool>("allowed");
        QTest::addRow("restricted by number") << 1 << false;
        QTest::addRow("restricted by type and number") << 2 << false;
        QTest::addRow("open album") << 3 << true;
    }

    void restrictionsAndForbiddenAccounts()
    {
        QFETCH(int, oldest);
        QFETCH(bool, allowed);
        // Static, so the account is registered once, on the first row, and its id is kept for the
        // others. Registering on each row would ask for an account name that is already taken.
        static const qint64 user = registerAccount(*m_configured, "viewer_01", "Viewer123", "viewer@example.com");
        QVERIFY(user > 0);
        const QJsonObject entry = m_oldest[oldest];
        const ServerReply answer = httpPost(*m_configured, "/Image/ImageUrl",
                                           QJsonObject{{"account", "viewer_01"}, {"type", entry["type"]},
                                                       {"imageId", entry["imageId"]}, {"fromMem", true}});
        QCOMPARE(answer.status, 200);
        // A refusal isn't an HTTP error here: the status stays 200 and "allow" carries the
        // decision.
        QCOMPARE(answer.json().value(u"allow").toBool(), allowed);
        QVERIFY(answer.json().value(u"info").isString());
        // The text must be empty exactly when access is allowed: a restricted album needs a
        // reason, an open one must not give any.
        QCOMPARE(answer.json().value(u"info").toString().isEmpty(), allowed);
        // Covers stay visible in the lists; the pages are closed too.
        QCOMPARE(httpGet(*m_configured, "/img/cover" + album(oldest) + "/cover.jpg").status, 200);
        // Asking for the page directly must not get round the decision of /Image/ImageUrl. The
        // status is 403 and not 404, as the album exists.
        QCOMPARE(httpGet(*m_configured, "/img/big" + album(oldest) + "/001.jpg").status, allowed ? 200 : 403);
        // The same album is open on a server without the restriction.
        QCOMPARE(httpGet(m_plain, "/img/big" + album(oldest) + "/001.jpg").status, 200);
    }

    void forbiddenAccount()
    {
        // Being forbidden doesn't prevent registration. The login check then reports that the
        // account exists and is forbidden, so a client can tell this from an unknown account.
        QVERIFY(registerAccount(*m_configured, "blocked_01", "Blocked123", "blocked@example.com") > 0);
        const ServerReply check = httpPost(*m_configured, "/UserLoginCheck",
                                          QJsonObject{{"account", "blocked_01"}, {"email", ""},
                                                      {"password", "Blocked123"}});
        const QJsonObject answer = decryptMember(check.json().value(u"data")).object();
        QCOMPARE(answer.value(u"AccountForbidden").toBool(), true);
        QCOMPARE(answer.value(u"UserExist").toBool(), true);
        // Uses the open album at index 3, which viewer_01 may see, so the refusal can come only
        // from the account.
        const ServerReply view = httpPost(*m_configured, "/Image/ImageUrl",
                                         QJsonObject{{"account", "blocked_01"}, {"type", m_oldest[3]["type"]},
                                                     {"imageId", m_oldest[3]["imageId"]}, {"fromMem", true}});
        QCOMPARE(view.json().value(u"allow").toBool(), false);
    }

    void imageFaults()
    {
        QCOMPARE(httpGet(*m_configured, "/img/thumb" + album(0) + "/001.jpg").status, 503);
        const ServerReply cut = httpGet(*m_configured, "/img/cover" + album(0) + "/cover.jpg");
        QCOMPARE(cut.status, 200);
        // The length matches the shortened body, so the transfer looks complete and the damage
        // shows only in the picture data.
        QCOMPARE(cut.headers.value("content-length").toInt(), cut.body.size());
        const ServerReply whole = httpGet(m_plain, "/img/cover" + album(0) + "/cover.jpg");
        QCOMPARE(jpegSize(whole.body), QSize(360, 540));
        // Half of the real picture: the JPEG has no end.
        QCOMPARE(cut.body, whole.body.left(whole.body.size() / 2));
        // FF D9 is the marker that ends a JPEG. The check rules out that the half happens to stop
        // right after such a marker.
        QVERIFY(!whole.body.left(whole.body.size() / 2).endsWith("\xff\xd9"));
        QCOMPARE(httpGet(m_plain, "/img/thumb" + album(0) + "/001.jpg").status, 200);
        // Other covers are whole.
        QCOMPARE(jpegSize(httpGet(*m_configured, "/img/cover" + album(1) + "/cover.jpg").body), QSize(360, 540));
    }

    // Takes the newest album, whereas the other image tests use the oldest ones. The local
    // variable named album hides the member function of that name.
    void imagesHaveTheirSizes()
    {
        const ServerReply urls = httpPost(m_plain, "/MostNewImage", QJsonObject{{"startIndex", 0}, {"requestCount", 1}});
        const QJsonObject album = decryptMember(urls.json().value(u"data").toObject().value(u"list"))
                                      .array().first().toObject();
        const QString prefix = QStringLiteral("/%1/%2/").arg(album["type"].toInt()).arg(album["imageId"].toInteger());

        // coverUrl starts with a slash and is relative to the cover folder, so it is appended
        // directly.
        const ServerReply cover = httpGet(m_plain, "/img/cover" + album["coverUrl"].toString());
        QCOMPARE(cover.status, 200);
        QCOMPARE(cover.headers.value("content-type"), QByteArray("image/jpeg"));
        QCOMPARE(cover.headers.value("content-length").toLongLong(), qlonglong(cover.body.size()));
        QCOMPARE(jpegSize(cover.body), QSize(360, 540));

        // A page may have any of these four sizes. All sides divide by five, so the thumbnails
        // come out exact: 1000 x 1500 gives 200 x 300.
        const QList<QSize> fullSizes{{1000, 1500}, {1050, 1400}, {1400, 1050}, {1200, 1200}};
        // Collects the content of each page. Eight distinct entries at the end prove that no two
        // pages share a picture.
        QSet<QString> seen;
        for (int page = 1; page <= 8; ++page) {
            // Pads the page number with zeros to three digits: page 1 becomes "001.jpg".
            const QString path = prefix + QStringLiteral("%1.jpg").arg(page, 3, 10, QChar('0'));
            const ServerReply big = httpGet(m_plain, "/img/big" + path);
            const ServerReply thumb = httpGet(m_plain, "/img/thumb" + path);
            QCOMPARE(big.status, 200);
            QCOMPARE(big.headers.value("content-length").toLongLong(), qlonglong(big.body.size()));
            const QSize size = jpegSize(big.body);
            QVERIFY2(fullSizes.contains(size), qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
            QCOMPARE(jpegSize(thumb.body), size / 5);
            seen.insert(QString::fromLatin1(big.body.toBase64()));
            // Served again from the disk cache, byte for byte.
            QCOMPARE(httpGet(m_plain, "/img/big" + path).body, big.body);
            // The path below images/big in the data folder is the same as in the URL, so the
            // cached file can be found from the request.
            QVERIFY(QFile::exists(m_plain.dataDir() + "/images/big" + path));
        }
        QCOMPARE(seen.size(), 8);
    }

    // Runs two new servers side by side and compares what they serve. A time, a random value or an
    // order that differs between processes would show up as a difference.
    void seedingIsDeterministic()
    {
        ServerProcess first;
        ServerProcess second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        const QList<QPair<QString, QJsonObject>> requests{
            {"/CountTableAllInfo", {}},
            {"/GetModelList", {}},
            {"/GetWorksList", {{"id", 5}}},
            {"/SearchText", {{"text", "旅拍"}, {"desc", true}}},
        };
        for (const auto &[path, body] : requests) {
            // Compares the decrypted text, so the test doesn't depend on the ciphertexts being
            // equal. The check for emptiness keeps two empty results from passing as a match.
            const QByteArray a = plainText(httpPost(first, path, body));
            QVERIFY(!a.isEmpty());
            QCOMPARE(a, plainText(httpPost(second, path, body)));
        }
        for (int start : {0, 1500, 2990}) {
            const QJsonObject body{{"startIndex", start}, {"requestCount", 54}};
            // plainText() can't be used here, since the encrypted list sits one level deeper,
            // inside the data object.
            const auto list = [&](ServerProcess &server) {
                bool ok = false;
                const QJsonObject data = httpPost(server, "/MostNewImage", body).json().value(u"data").toObject();
                return opensslDecrypt(data.value(u"list").toString().toLatin1(), &ok);
            };
            QCOMPARE(list(first), list(second));
        }
        const auto info = [](ServerProcess &server) {
            // The image servers are listed with addresses that contain the server's own port,
            // which differs between two running processes. That list and main_server are left out,
            // and everything else must be equal.
            QJsonObject data = httpPost(server, "/ServerInfo", QByteArray("{}")).json().value(u"data").toObject();
            data.remove("image_server_list");
            data.remove("main_server");
            return data;
        };
        QCOMPARE(info(first), info(second));
        QCOMPARE(httpPost(first, "/GetNotes", QByteArray("{}")).body, httpPost(second, "/GetNotes", QByteArray("{}")).body);
        // The album was read from a third server, so fetching it here also shows that its number
        // holds across data folders.
        const QString image = "/img/big" + album(0) + "/003.jpg";
        const ServerReply picture = httpGet(first, image);
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.body, httpGet(second, image).body);
        QCOMPARE(first.stop(), 0);
        QCOMPARE(second.stop(), 0);
    }

    // The folder belongs to the test and outlives both servers. The inner scope ends the first
    // process before the second opens the same folder.
    void restartKeepsAccountsAndCatalogue()
    {
        QTemporaryDir dir;
        QByteArray table;
        {
            ServerProcess server(dir.path());
            QVERIFY(server.start());
            QVERIFY(registerAccount(server, "keeper_01", "Keeper123", "keeper@example.com") > 0);
            table = plainText(httpPost(server, "/CountTableAllInfo", QByteArray("{}")));
            QCOMPARE(server.stop(), 0);
        }
        ServerProcess again(dir.path());
        QVERIFY(again.start());
        const ServerReply check = httpPost(again, "/UserLoginCheck",
                                          QJsonObject{{"account", "keeper_01"}, {"email", ""}, {"password", "Keeper123"}});
        // Checks the password and not just the existence of the account, so the stored credentials
        // must have survived as well.
        QVERIFY(decryptMember(check.json().value(u"data")).object().value(u"PasswordCorrect").toBool());
        QCOMPARE(plainText(httpPost(again, "/CountTableAllInfo", QByteArray("{}"))), table);
        QCOMPARE(again.stop(), 0);
    }

    // Exit code 2 stands for a configuration or argument that can't be accepted; a busy port gives
    // 1, as busyPortIsReported shows.
    void badStartsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("extraArguments");
        QTest::addColumn<int>("exitCode");
        QTest::addRow("config not JSON") << QByteArray("{\"faults\": ") << QStringList() << 2;
        // "fault" instead of "faults" must stop the start. If unknown keys were ignored, a
        // misspelt file would run without any fault and tests relying on it would mislead.
        QTest::addRow("unknown config key") << QByteArray(R"({"fault": {}})") << QStringList() << 2;
        // 42 is not a valid HTTP status, which has three digits. The same value is used in
        // faultsAreReloadedOnHangUp to get a reload refused.
        QTest::addRow("fault status out of range") << QByteArray(R"({"faults": {"/ServerInfo": {"status": 42}}})")
                                                   << QStringList() << 2;
        QTest::addRow("unknown fault key") << QByteArray(R"({"faults": {"/ServerInfo": {"slow": true}}})")
                                           << QStringList() << 2;
        // "abc" is neither an image number nor a type and number joined by an underscore.
        QTest::addRow("bad restricted album") << QByteArray(R"({"restricted_albums": ["abc"]})") << QStringList() << 2;
        QTest::addRow("unknown option") << QByteArray("{}") << QStringList{"--verbose"} << 2;
        // The highest TCP port is 65535. The configuration in this row is valid, so the option
        // alone causes the refusal.
        QTest::addRow("bad port") << QByteArray("{}") << QStringList{"--port", "70000"} << 2;
    }

    void badStartsAreRefused()
    {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, extraArguments);
        QFETCH(int, exitCode);
        QTemporaryDir data;
        const QString configFile = writeConfig(m_configDir, "bad.json", config);
        QProcess process;
        // Runs the binary directly to get at its exit code and both output streams. The
        // environment variable must hold the path of the server program.
        process.start(qEnvironmentVariable("FOTARIUM_SERVER_BIN"),
                      QStringList{"--data", data.path(), "--config", configFile} + extraArguments);
        // A server that accepted the bad start would go on running, so that failure shows up here
        // as a timeout.
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY(!process.readAllStandardOutput().contains("listening"));
        QVERIFY(!process.readAllStandardError().isEmpty());
    }

    // The shared plain server still holds its port, which makes the conflict certain without
    // reserving one separately.
    void busyPortIsReported()
    {
        QTemporaryDir data;
        QProcess process;
        process.start(qEnvironmentVariable("FOTARIUM_SERVER_BIN"),
                      {"--port", QString::number(m_plain.port()), "--data", data.path()});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(!process.readAllStandardOutput().contains("listening"));
    }

    // SIGTERM while a request waits out an injected 15 s delay: the server stops at once.
    void terminationCutsDelaysShort()
    {
        const QString config = writeConfig(m_configDir, "slow.json",
                                           R"({"faults": {"/ServerInfo": {"delay_ms": 15000}}})");
        ServerProcess server(QString(), config);
        QVERIFY(server.start());
        // Waiting 1 s for an answer that takes 15 s must fail; status 0 means that no reply
        // arrived. This proves the delay is in force before the signal is tested.
        const ServerReply timedOut = httpPost(server, "/ServerInfo", QByteArray("{}"), 1000);
        QCOMPARE(timedOut.status, 0);
        // Another request is still waiting inside the server when the signal comes.
        QTcpSocket pending;
        // A bare socket sends the request without waiting for the answer, which leaves the test
        // free to stop the server in the meantime.
        pending.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        QVERIFY(pending.waitForConnected(5000));
        pending.write(post("/ServerInfo", "{}"));
        QVERIFY(pending.waitForBytesWritten(5000));
        // Gives the server time to read the request and enter its delay. Without the pause the
        // signal could arrive before anything is waiting.
        QTest::qWait(200);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(server.stop(5000), 0);
        // The bound is far below the 15 s delay, so a server that sat the delay out would fail
        // here.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(server.log().contains("SIGTERM"));
    }

    // SIGHUP puts the file's new faults in force while requests keep flowing; a file that
    // no longer reads keeps the faults in force; the other settings stay as read at start.
    void faultsAreReloadedOnHangUp()
    {
        ServerProcess server;
        server.setConfig(QJsonObject{{"server_info", QJsonObject{{"notice", "启动时的公告"}}},
                                     {"faults", QJsonObject{{"/GetNotes", QJsonObject{{"status", 500}}}}}});
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // Establishes the state before the reload: one endpoint fails and the other works. After
        // it the two must have changed places.
        QCOMPARE(httpPost(server, "/GetNotes", QByteArray("{}")).status, 500);
        QCOMPARE(httpPost(server, "/CoverRandom", QByteArray("{}")).status, 200);

        // The new set replaces the old one instead of being merged with it: /GetNotes isn't listed
        // any more and answers 200 again.
        QVERIFY2(server.setFaults(QJsonObject{{"/CoverRandom", QJsonObject{{"status", 502}}}}),
                 qPrintable(server.error()));
        QCOMPARE(httpPost(server, "/GetNotes", QByteArray("{}")).status, 200);
        QCOMPARE(httpPost(server, "/CoverRandom", QByteArray("{}")).status, 502);
        QCOMPARE(httpPost(server, "/ServerInfo", QByteArray("{}")).json()["data"].toObject()["notice"].toString(),
                 QStringLiteral("启动时的公告"));

        // The reload is refused as a whole and /CoverRandom keeps its 502, so a bad file neither
        // clears the faults nor ends the server.
        QVERIFY(!server.setFaults(QJsonObject{{"/CoverRandom", QJsonObject{{"status", 42}}}}));
        QVERIFY(server.log().contains("SIGHUP: faults unchanged"));
        QCOMPARE(httpPost(server, "/CoverRandom", QByteArray("{}")).status, 502);

        // An empty object is a valid set and removes all faults, unlike the unreadable file before
        // it.
        QVERIFY2(server.setFaults(QJsonObject()), qPrintable(server.error()));
        QCOMPARE(httpPost(server, "/CoverRandom", QByteArray("{}")).status, 200);
        QCOMPARE(server.stop(), 0);
    }

    // Exit code 0 from both servers shows that neither crashed during the tests, bad input and
    // faults included.
    void cleanupTestCase()
    {
        QCOMPARE(m_plain.stop(), 0);
        QCOMPARE(m_configured->stop(), 0);
        // One line per request, never a body.
        const QByteArray log = m_plain.log();
        // A log line holds method, path and status; the space at the end makes sure that the
        // status is complete and that something follows it.
        QVERIFY(log.contains("POST /ServerInfo 200 "));
        // "tru" occurs in the cut-off body of the malformed row and within each "true" that other
        // bodies contain, so a logged body would very likely be caught.
        QVERIFY(!log.contains("tru"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it; otherwise its meta-object would be missing at link time.
QTEST_MAIN(ServerRobustnessTest)
#include "tst_server_robustness.moc"
