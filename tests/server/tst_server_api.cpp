// The endpoints of fotarium-server answer in the forms the client reads: plain,
// encrypted, double-encoded, paged and top-level answers with the right keys and
// types, and the catalogue behind them is consistent.

#include "server_harness.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Drives one live server process over HTTP and judges its replies by shape and by how well they
// agree with each other. A shared account and three favourites are set up first, and later tests
// reuse that process and user id, so what one test stores can be seen by the next. The
// table-driven test picks a decoding by Form and hands the result to the key and element checkers.
// The remaining tests cross-check endpoints: totals against lists, model counts against works,
// album paths against files. The checkers report failures through Qt Test, whose macros return
// only from the function they stand in, so callers carry on unless they ask whether the test has
// failed.
enum Form { PlainObject, PlainArray, PlainText, EncryptedObject, EncryptedArray, DoubleArray,
            Paged, TopLevel };

// Entries follow the "key:type" pattern that verifyKeys splits, and the type word must be one
// hasType knows. The same list serves for plain, encrypted, double-encoded and paged album lists.
const QStringList kAlbumKeys{"type:int", "imageId:int", "title:string", "coverUrl:string"};
const char *const kAccount = "shape_user";
// The login row sends this password and the ModifyPassword row sets it to the same value, so the
// account stays usable whichever of them has run.
const char *const kPassword = "Shape123";

// Maps a type word from the key lists to a check on the JSON value. The match is strict: a number
// held in a string is not an int.
bool hasType(const QJsonValue &value, const QString &type)
{
    // JSON has a single number type, so an int is a number that survives the round trip through
    // toInteger(). 3.0 passes; 2.5 cannot be converted exactly, toInteger() falls back to 0, and 0
    // differs from 2.5.
    if (type == u"int")
        return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
    if (type == u"number")
        return value.isDouble();
    if (type == u"string")
        return value.isString();
    if (type == u"bool")
        return value.isBool();
    if (type == u"array")
        return value.isArray();
    if (type == u"object")
        return value.isObject();
    // A type word not listed above ends here, so a misspelt entry in a key list fails its check
    // instead of passing unnoticed.
    return false;
}

// Every "key:type" of keys is present in object with that type.
void verifyKeys(const QJsonObject &object, const QStringList &keys)
{
    // An empty key list makes this loop do nothing, which some rows of answerForms rely on. Keys
    // of the object that are not listed are ignored, so an answer may gain members without
    // breaking the tests.
    for (const QString &keyType : keys) {
        // "imageId:int" gives the key "imageId" and the type "int".
        const QString key = keyType.section(u':', 0, 0);
        const QString type = keyType.section(u':', 1, 1);
        // On failure the macro returns from verifyKeys only. The caller keeps running, so one that
        // loops should look at QTest::currentTestFailed() as verifyElements does.
        QVERIFY2(object.contains(key), qPrintable("missing " + key));
        QVERIFY2(hasType(object.value(key), type), qPrintable(key + " is not " + type));
    }
}

// Applies verifyKeys to each element of a list and refuses an empty list, so a caller needs data
// on the server before it can pass.
void verifyElements(const QJsonArray &array, const QStringList &keys)
{
    // Without this check an empty list would pass, because the loop below would have nothing to
    // reject.
    QVERIFY2(!array.isEmpty(), "expected a non-empty list");
    for (const QJsonValue &element : array) {
        QVERIFY(element.isObject());
        verifyKeys(element.toObject(), keys);
        // A failure inside verifyKeys does not leave this loop by itself. Stopping here keeps one
        // malformed list from reporting the same fault for each later element.
        if (QTest::currentTestFailed())
            return;
    }
}

// True as soon as one character of the Han script occurs, so a message mixing Chinese with digits
// or Latin letters also counts.
bool containsHan(const QString &text)
{
    // Static, so the pattern is built once and reused by later calls.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

} // namespace

// Qt Test calls the private slots: initTestCase first, then the tests in order of declaration,
// then cleanupTestCase. A slot ending in _data fills the table for the test of the same name and
// runs just before it, so it can already talk to the server.
class ServerApiTest : public QObject {
    Q_OBJECT

private:
    // Started in initTestCase and stopped in cleanupTestCase. All requests between them go to this
    // one process.
    ServerProcess m_server;
    // Stays 0 until initTestCase has registered the account. The favourites requests carry it as
    // user_id.
    qint64 m_userId = 0;

    // Posts and returns the reply body as an object, for tests that care about content more than
    // status. It does not fail the test itself; a bad reply shows up as missing values in the
    // caller's checks.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        const ServerReply result = httpPost(m_server, path, body);
        // The warning puts path, status and raw body into the log, so that a later failed
        // comparison can be traced to the request behind it.
        if (result.status != 200)
            qWarning() << path << result.status << result.body;
        return result.json();
    }

    // Fetches the category table and decrypts it. The result maps a group name to an array of
    // categories, each with a name, number and count.
    QJsonObject categoryTable()
    {
        return decryptMember(post("/CountTableAllInfo", {}).value(u"data")).object();
    }

private slots:
    // If a check in here fails, Qt Test does not run the test functions, so they may rely on a
    // running server and a valid user id.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        m_userId = registerAccount(m_server, kAccount, kPassword, "shape_user@example.com");
        QVERIFY(m_userId > 0);
        // One favourite of each kind, so that the mirror loads have entries to check.
        const QJsonObject image{{"type", 1}, {"title", "t"}, {"coverUrl", "/1/1/cover.jpg"},
                                {"imageId", 1}};
        // The item id joins type and image id, here 1 and 1 to "1_1". The entry itself travels as
        // compact JSON text inside a string, not as a nested object.
        QCOMPARE(httpPost(m_server, "/AddCollectImage",
                          QJsonObject{{"user_id", m_userId}, {"item_id", "1_1"},
                                      {"collect", QString::fromUtf8(QJsonDocument(image).toJson(QJsonDocument::Compact))}})
                     .status,
                 200);
        QCOMPARE(httpPost(m_server, "/AddCollectName",
                          QJsonObject{{"user_id", m_userId}, {"item_id", "1"},
                                      {"collect", R"({"id":1,"name":"n","headImageUrl":"/images/models/1.jpg"})"}})
                     .status,
                 200);
        // Unlike the two favourites above, the collect text is a bare name and not JSON. The
        // matching list row still expects objects with type and type_name.
        QCOMPARE(httpPost(m_server, "/AddCollectAlbum",
                          QJsonObject{{"user_id", m_userId}, {"item_id", "2"}, {"collect", "云裳集"}})
                     .status,
                 200);
    }

    // One row per request: path, body, expected form and the keys to look for. Rows run in the
    // order they are added, and some depend on it, such as each pair that adds and then cancels a
    // favourite.
    void answerForms_data()
    {
        // Each row must stream its values in this column order and with exactly these types. That
        // is why an empty request is written as QJsonObject() and the form is cast to int.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<int>("form");
        QTest::addColumn<QStringList>("keys");

        // This runs after initTestCase, so the id is already that of the registered account.
        const qint64 uid = m_userId;
        const QString account = kAccount;
        QTest::addRow("ServerInfo") << "/ServerInfo" << QJsonObject() << int(PlainObject)
            << QStringList{"version:string", "update_info:string", "notice:string", "marquee:string",
                           "website:string", "main_server:string", "download_path:object",
                           "image_server_list:array", "image_banner:array", "image_data:object",
                           "home_show_type_list:array"};
        // The list check refuses an empty array, so at least one note must exist before the rows
        // below submit any. The replies are expected as a string, not as a nested array.
        QTest::addRow("GetNotes") << "/GetNotes" << QJsonObject() << int(PlainArray)
            << QStringList{"userName:string", "userNoteTime:string", "userNoteText:string",
                           "replyList:string", "index:int"};
        QTest::addRow("NoteSubmit") << "/NoteSubmit"
            << QJsonObject{{"account", ""}, {"name", "游客"}, {"text", "表格里的留言"}}
            << int(TopLevel) << QStringList{"code:int"};
        QTest::addRow("ReplyNoteSubmit") << "/ReplyNoteSubmit"
            << QJsonObject{{"account", account}, {"name", "测试用户"}, {"text", "回复内容"}, {"index", 1}}
            << int(TopLevel) << QStringList{"code:int"};
        QTest::addRow("CoverRandom") << "/CoverRandom" << QJsonObject() << int(DoubleArray) << kAlbumKeys;
        QTest::addRow("RandomImage") << "/RandomImage" << QJsonObject{{"type", 1}, {"count", 5}}
            << int(EncryptedArray) << kAlbumKeys;
        QTest::addRow("MostNewImage") << "/MostNewImage"
            << QJsonObject{{"startIndex", 0}, {"requestCount", 54}} << int(Paged) << kAlbumKeys;
        // Only the presence of each group as an array matters here. categoryCountsMatchTheirLists
        // looks inside the groups and refuses empty ones.
        QTest::addRow("CountTableAllInfo") << "/CountTableAllInfo" << QJsonObject() << int(EncryptedObject)
            << QStringList{"XiuRen:array", "SiZhu:array", "FamousStation:array", "Influencer:array",
                           "JapanKorea:array", "Europe:array", "Limit:array", "WeiMiQuan:array",
                           "ShiPai:array", "JiePai:array"};
        QTest::addRow("Image/AllCategory") << "/Image/AllCategory"
            << QJsonObject{{"type", 1}, {"startIndex", 0}, {"requestCount", 50}} << int(Paged) << kAlbumKeys;
        QTest::addRow("GetModelList") << "/GetModelList" << QJsonObject() << int(EncryptedObject)
            << QStringList{"XiuRen:array", "Beautyleg:array", "LiGui:array", "IShow:array",
                           "Ugirls:array", "SiMu:array", "SSA:array"};
        // The model with id 1 must have at least one album, because an empty list fails this form.
        QTest::addRow("GetWorksList") << "/GetWorksList" << QJsonObject{{"id", 1}} << int(DoubleArray)
            << kAlbumKeys;
        // The model_info member is left out of the keys because it is not always there;
        // searchMatchesTitlesAndModels covers an answer with it and one without.
        QTest::addRow("SearchText") << "/SearchText" << QJsonObject{{"text", "Vol"}, {"desc", true}}
            << int(EncryptedObject) << QStringList{"list:array", "enable_collect_model:bool"};
        QTest::addRow("UserLoginCheck") << "/UserLoginCheck"
            << QJsonObject{{"account", account}, {"email", ""}, {"password", kPassword}}
            << int(EncryptedObject)
            << QStringList{"AccountForbidden:bool", "UserExist:bool", "PasswordCorrect:bool",
                           "Account:string", "Email:string", "Password:string"};
        QTest::addRow("UserAllInfo") << "/UserAllInfo" << QJsonObject{{"account", account}}
            << int(EncryptedObject)
            << QStringList{"UserID:int", "Email:string", "NickName:string", "RegisterTime:string",
                           "HeadImageUrl:string"};
        QTest::addRow("CheckUDID") << "/CheckUDID" << QJsonObject{{"account", account}, {"udid", "abc"}}
            << int(TopLevel) << QStringList{"last_device_different:bool"};
        // With no keys to look for, the row still checks status 200, the content type and that the
        // body is JSON.
        QTest::addRow("UpdateUDID") << "/UpdateUDID" << QJsonObject{{"account", account}, {"udid", "abc"}}
            << int(TopLevel) << QStringList();
        QTest::addRow("PlatformInfo") << "/PlatformInfo"
            << QJsonObject{{"account", account}, {"platform", "macos"}, {"version", "1.0.0"}}
            << int(TopLevel) << QStringList();
        QTest::addRow("GetAuthCode") << "/GetAuthCode" << QJsonObject{{"email", "code@example.com"}}
            << int(PlainText) << QStringList();
        QTest::addRow("UserRegister") << "/UserRegister"
            << QJsonObject{{"email", "other@example.com"}, {"account", "other_user"},
                           {"password", "Other123"}, {"nickName", "另一个"}, {"sex", 0}}
            << int(TopLevel)
            << QStringList{"EmailUsed:bool", "AccountUsed:bool", "RegisterResult:bool", "errorInfo:string"};
        QTest::addRow("ForgetPassword") << "/ForgetPassword" << QJsonObject{{"email", "nobody@example.com"}}
            << int(TopLevel) << QStringList{"isRegister:bool"};
        QTest::addRow("ModifyPassword") << "/ModifyPassword"
            << QJsonObject{{"account", account}, {"password", kPassword}} << int(TopLevel)
            << QStringList{"ModifyResult:bool"};
        QTest::addRow("BindEmail") << "/BindEmail"
            << QJsonObject{{"email", "shape_user@example.com"}, {"account", account}} << int(TopLevel)
            << QStringList{"isRegister:bool"};
        // This row and the two after it need the favourites stored by initTestCase, since an empty
        // list would fail the check.
        QTest::addRow("GetUserCollectImageIdList") << "/GetUserCollectImageIdList"
            << QJsonObject{{"user_id", uid}} << int(DoubleArray)
            << QStringList{"type:int", "imageId:int", "title:string", "coverUrl:string"};
        QTest::addRow("GetUserCollectNameInfo") << "/GetUserCollectNameInfo"
            << QJsonObject{{"user_id", uid}} << int(DoubleArray)
            << QStringList{"id:int", "name:string", "headImageUrl:string"};
        QTest::addRow("GetUserCollectAlbumInfo") << "/GetUserCollectAlbumInfo"
            << QJsonObject{{"user_id", uid}} << int(DoubleArray)
            << QStringList{"type:int", "type_name:string"};
        // Here totalCount and list lie together inside the encrypted object. In the Paged form
        // totalCount is readable and only the list is encrypted, so the two cannot share a case.
        QTest::addRow("GetUserCollectImageInfo") << "/GetUserCollectImageInfo"
            << QJsonObject{{"user_id", uid}, {"startIndex", 0}, {"requestCount", 54}}
            << int(EncryptedObject) << QStringList{"totalCount:int", "list:array"};
        // Type 3 and image 120 give the item id "3_120" used by both the add and the cancel row.
        // Cancelling right after adding leaves the account with the favourites it started with.
        const QJsonObject image{{"type", 3}, {"title", "x"}, {"coverUrl", "/3/120/cover.jpg"}, {"imageId", 120}};
        const QString imageText = QString::fromUtf8(QJsonDocument(image).toJson(QJsonDocument::Compact));
        QTest::addRow("AddCollectImage") << "/AddCollectImage"
            << QJsonObject{{"user_id", uid}, {"item_id", "3_120"}, {"collect", imageText}}
            << int(TopLevel) << QStringList();
        QTest::addRow("CancelCollectImage") << "/CancelCollectImage"
            << QJsonObject{{"user_id", uid}, {"item_id", "3_120"}, {"collect", ""}} << int(TopLevel)
            << QStringList();
        QTest::addRow("AddCollectName") << "/AddCollectName"
            << QJsonObject{{"user_id", uid}, {"item_id", "7"},
                           {"collect", R"({"id":7,"name":"m","headImageUrl":"/images/models/7.jpg"})"}}
            << int(TopLevel) << QStringList();
        QTest::addRow("CancelCollectName") << "/CancelCollectName"
            << QJsonObject{{"user_id", uid}, {"item_id", "7"}, {"collect", ""}} << int(TopLevel)
            << QStringList();
        QTest::addRow("AddCollectAlbum") << "/AddCollectAlbum"
            << QJsonObject{{"user_id", uid}, {"item_id", "5"}, {"collect", "雪颜阁"}} << int(TopLevel)
            << QStringList();
        QTest::addRow("CancelCollectAlbum") << "/CancelCollectAlbum"
            << QJsonObject{{"user_id", uid}, {"item_id", "5"}, {"collect", ""}} << int(TopLevel)
            << QStringList();
    }

    // Checks what all forms share, then unwraps the data according to the form. Each case first
    // tests the outer JSON type, so a wrong form fails there and not later on a missing key.
    void answerForms()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, request);
        QFETCH(int, form);
        QFETCH(QStringList, keys);

        const ServerReply result = httpPost(m_server, path, request);
        QCOMPARE(result.status, 200);
        // A prefix check, so a charset after the media type is accepted.
        QVERIFY(result.headers.value("content-type").startsWith("application/json"));
        QVERIFY(result.isJson());
        const QJsonObject body = result.json();
        // Undefined when the reply has no such member. That does no harm for TopLevel, the one
        // case that does not read it.
        const QJsonValue data = body.value(u"data");

        switch (Form(form)) {
        case PlainObject:
            QVERIFY(data.isObject());
            verifyKeys(data.toObject(), keys);
            break;
        case PlainArray:
            QVERIFY(data.isArray());
            verifyElements(data.toArray(), keys);
            break;
        // The code is a string of exactly six digits, so one with a leading zero such as "012345"
        // keeps its length, which a JSON number would lose.
        case PlainText:
            QVERIFY(data.isString());
            QVERIFY(QRegularExpression("^[0-9]{6}$").match(data.toString()).hasMatch());
            break;
        case EncryptedObject: {
            const QJsonDocument plain = decryptMember(data);
            QVERIFY(plain.isObject());
            verifyKeys(plain.object(), keys);
            break;
        }
        case EncryptedArray: {
            const QJsonDocument plain = decryptMember(data);
            QVERIFY(plain.isArray());
            verifyElements(plain.array(), keys);
            break;
        }
        // The second argument tells decryptMember to expect the double-encoded form.
        // EncryptedArray leaves it out, and the checks after decoding are the same.
        case DoubleArray: {
            const QJsonDocument plain = decryptMember(data, true);
            QVERIFY(plain.isArray());
            verifyElements(plain.array(), keys);
            break;
        }
        // Both layers are checked: the page object with a readable total and a string, then the
        // array decrypted from that string.
        case Paged: {
            QVERIFY(data.isObject());
            verifyKeys(data.toObject(), {"totalCount:int", "list:string"});
            const QJsonDocument plain = decryptMember(data.toObject().value(u"list"));
            QVERIFY(plain.isArray());
            verifyElements(plain.array(), keys);
            break;
        }
        // The keys sit directly in the reply body, beside any data member and not inside it.
        case TopLevel:
            verifyKeys(body, keys);
            break;
        }
    }

    // Follows the announced values to what they point at: server addresses to this process,
    // statistics to the list totals, home tabs to categories and a banner to its cover file.
    void serverInfoAnnouncesThisServer()
    {
        const QJsonObject info = post("/ServerInfo", {}).value(u"data").toObject();
        QCOMPARE(info.value(u"version").toString(), QStringLiteral("1.0.0"));
        QVERIFY(info.value(u"download_path").toObject().value(u"windows_download_path").isString());

        const QJsonArray servers = info.value(u"image_server_list").toArray();
        QVERIFY(servers.size() >= 2);
        // The list must hold both an enabled and a disabled server, so the two are counted apart;
        // the conditional in the loop picks which counter to raise.
        int enabled = 0;
        int disabled = 0;
        for (const QJsonValue &entry : servers) {
            const QJsonObject server = entry.toObject();
            verifyKeys(server, {"enable:bool", "name:string", "tip:string", "image_cover_base:string",
                                "image_big_base:string", "image_thumbnail_base:string"});
            (server.value(u"enable").toBool() ? enabled : disabled)++;
            // Each base address must begin with this process's own address and a slash, so a
            // client that follows the list stays on the server under test.
            for (const char *base : {"image_cover_base", "image_big_base", "image_thumbnail_base"})
                QVERIFY(server.value(QLatin1String(base)).toString().startsWith(m_server.baseUrl() + "/"));
        }
        QVERIFY(enabled >= 1);
        QVERIFY(disabled >= 1);

        // The statistics describe the catalogue the lists serve.
        const QJsonObject stats = info.value(u"image_data").toObject();
        verifyKeys(stats, {"cover_count:int", "image_count:int", "size:number", "update_time:string"});
        // One entry is enough, because totalCount describes the whole list and not the page.
        const int total = post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 1}})
                              .value(u"data").toObject().value(u"totalCount").toInt();
        QCOMPARE(stats.value(u"cover_count").toInt(), total);
        QVERIFY(total >= 2000);
        // An album has 8 to 60 images, the same range imageUrlListsTheAlbumsPages checks for one
        // album. With 2000 albums the sum must lie between 16000 and 120000. The LL suffix keeps
        // the product in 64 bits.
        QVERIFY(stats.value(u"image_count").toInteger() >= 8LL * total);
        QVERIFY(stats.value(u"image_count").toInteger() <= 60LL * total);

        // Home tabs name real categories; banner covers can be fetched.
        const QJsonArray types = info.value(u"home_show_type_list").toArray();
        QVERIFY(types.size() >= 2 && types.size() <= 3);
        for (const QJsonValue &type : types) {
            verifyKeys(type.toObject(), {"type:int", "title:string"});
            // A tab whose type had no albums would open an empty list, so each type is looked up
            // and its total must be above zero.
            const QJsonObject page = post("/Image/AllCategory", {{"type", type["type"]}, {"startIndex", 0},
                                                                 {"requestCount", 1}});
            QVERIFY(page.value(u"data").toObject().value(u"totalCount").toInt() > 0);
        }
        const QJsonArray banner = info.value(u"image_banner").toArray();
        QVERIFY(!banner.isEmpty());
        verifyElements(banner, kAlbumKeys);
        const QString coverBase = servers.at(0).toObject().value(u"image_cover_base").toString();
        // httpGet is given a path, so the server's own address is cut off the front of the base
        // before the banner's cover path is appended.
        const ServerReply cover = httpGet(m_server, coverBase.mid(m_server.baseUrl().size())
                                                       + banner.at(0)["coverUrl"].toString());
        QCOMPARE(cover.status, 200);
        QCOMPARE(cover.headers.value("content-type"), QByteArray("image/jpeg"));
    }

    // The rows vary list and page size. A type of -1 means the request carries no type, as for the
    // newest list, which spans categories.
    void pagedListsPageThrough_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("pageSize");
        QTest::addRow("newest, 500 a page") << "/MostNewImage" << -1 << 500;
        QTest::addRow("category 1, 7 a page") << "/Image/AllCategory" << 1 << 7;
        QTest::addRow("limited category") << "/Image/AllCategory" << 901 << 50;
    }

    // Walks a list from start to end and proves that the pages join up without gaps, repeats or a
    // changing total.
    void pagedListsPageThrough()
    {
        QFETCH(QString, path);
        QFETCH(int, type);
        QFETCH(int, pageSize);
        QSet<qint64> seen;
        // The largest possible value, so the first id always passes the "smaller than the
        // previous" check.
        qint64 previousId = std::numeric_limits<qint64>::max();
        int total = -1;
        // The total is unknown at first, and -1 lets the loop in once to learn it. With 20 albums
        // and 7 a page, the starts are 0, 7 and 14.
        for (int start = 0; total < 0 || start < total; start += pageSize) {
            QJsonObject request{{"startIndex", start}, {"requestCount", pageSize}};
            if (type >= 0)
                request.insert("type", type);
            const QJsonObject data = post(path, request).value(u"data").toObject();
            const int pageTotal = data.value(u"totalCount").toInt();
            // The total must not change between pages, or the loop's end and the expected page
            // sizes would no longer hold.
            QVERIFY(total < 0 || pageTotal == total);
            total = pageTotal;
            QVERIFY(total > 0);
            const QJsonArray page = decryptMember(data.value(u"list")).array();
            // Full pages until the last, which holds the rest: with 20 albums and 7 a page, the
            // page at 14 has min(7, 6) = 6 entries.
            QCOMPARE(page.size(), std::min(pageSize, total - start));
            for (const QJsonValue &entry : page) {
                const qint64 id = entry["imageId"].toInteger();
                // previousId is kept from page to page, so strictly falling ids rule out repeats
                // across page borders as well as within a page.
                QVERIFY2(id < previousId, "newest first, without repeats");
                previousId = id;
                seen.insert(id);
                if (type >= 0)
                    QCOMPARE(entry["type"].toInt(), type);
                // The cover path is built from type and id: type 1 and id 10001 give
                // "/1/10001/cover.jpg".
                QCOMPARE(entry["coverUrl"].toString(),
                         QStringLiteral("/%1/%2/cover.jpg").arg(entry["type"].toInt()).arg(id));
            }
        }
        QCOMPARE(seen.size(), total);

        // Past the end: an empty page with the same total.
        QJsonObject beyond{{"startIndex", total + 10}, {"requestCount", pageSize}};
        if (type >= 0)
            beyond.insert("type", type);
        const QJsonObject data = post(path, beyond).value(u"data").toObject();
        QCOMPARE(data.value(u"totalCount").toInt(), total);
        QCOMPARE(decryptMember(data.value(u"list")).array().size(), 0);
    }

    // Ties three answers together: the count in the category table, the total of each category's
    // list and the total of the newest list.
    void categoryCountsMatchTheirLists()
    {
        const QJsonObject table = categoryTable();
        // "Limit" is absent on purpose of the sum: the loop below adds it for the per-category
        // checks, but its albums are not part of the newest list's total.
        const QStringList groups{"XiuRen", "SiZhu", "FamousStation", "JapanKorea", "Europe",
                                 "WeiMiQuan", "ShiPai", "JiePai", "Influencer"};
        int listedSum = 0;
        QSet<int> types;
        for (const QString &group : groups + QStringList{"Limit"}) {
            const QJsonArray categories = table.value(group).toArray();
            QVERIFY2(!categories.isEmpty(), qPrintable(group));
            for (const QJsonValue &value : categories) {
                const QJsonObject category = value.toObject();
                verifyKeys(category, {"typeName:string", "type:int", "count:int"});
                // The set spans all groups, so a number used in two groups fails too. The list
                // endpoint is asked by number alone and could not tell them apart.
                QVERIFY2(!types.contains(category["type"].toInt()), "category numbers are unique");
                types.insert(category["type"].toInt());
                // A requestCount of 0 asks for the total without any entries.
                const QJsonObject page = post("/Image/AllCategory", {{"type", category["type"]},
                                                                     {"startIndex", 0}, {"requestCount", 0}});
                QCOMPARE(page.value(u"data").toObject().value(u"totalCount").toInt(), category["count"].toInt());
                if (group != u"Limit")
                    listedSum += category["count"].toInt();
            }
        }
        QVERIFY2(table.value(u"FamousStation").toArray().size() > 22, "a group wider than one row");
        const int total = post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 0}}).value(u"data").toObject().value(u"totalCount").toInt();
        QCOMPARE(listedSum, total);
    }

    // Compares each studio's first model with its works, and checks the shape and portrait path of
    // all models.
    void modelCountsMatchTheirWorks()
    {
        const QJsonObject models = decryptMember(post("/GetModelList", {}).value(u"data")).object();
        // Filled across all studios, so a name met a second time lands in repeated. The test needs
        // at least one such name; models must therefore be told apart by id, not by name.
        QSet<QString> names;
        QSet<QString> repeated;
        for (const QString &studio : models.keys()) {
            const QJsonArray list = models.value(studio).toArray();
            QVERIFY(!list.isEmpty());
            for (const QJsonValue &model : list) {
                verifyKeys(model.toObject(), {"id:int", "name:string", "count:int", "headImageUrl:string"});
                QCOMPARE(model["headImageUrl"].toString(),
                         QStringLiteral("/images/models/%1.jpg").arg(model["id"].toInt()));
                if (names.contains(model["name"].toString()))
                    repeated.insert(model["name"].toString());
                names.insert(model["name"].toString());
            }
            // The first model of each studio: its works are its albums.
            const QJsonObject first = list.first().toObject();
            // GetWorksList answers in the double-encoded form, hence the true flag. Asking only
            // for the first model keeps this to one request per studio.
            const QJsonArray works =
                decryptMember(post("/GetWorksList", {{"id", first["id"]}}).value(u"data"), true).array();
            QCOMPARE(works.size(), first["count"].toInt());
            for (const QJsonValue &work : works)
                QVERIFY(work["title"].toString().contains(first["name"].toString()));
        }
        QVERIFY2(!repeated.isEmpty(), "one model name appears in two studio lists");
        // An id that no model is expected to have must give an empty list.
        QCOMPARE(decryptMember(post("/GetWorksList", {{"id", 999999}}).value(u"data"), true).array().size(), 0);
    }

    // Takes a real model name from the server, so the search is sure to have a known answer, then
    // checks order, letter case and literal matching.
    void searchMatchesTitlesAndModels()
    {
        const QJsonObject models = decryptMember(post("/GetModelList", {}).value(u"data")).object();
        const QJsonObject model = models.value(u"SiMu").toArray().first().toObject();
        const QString name = model["name"].toString();

        const QJsonObject found = decryptMember(post("/SearchText", {{"text", name}, {"desc", true}})
                                                    .value(u"data")).object();
        QVERIFY(found["enable_collect_model"].toBool());
        const QJsonObject info = found["model_info"].toObject();
        verifyKeys(info, {"id:int", "name:string", "headImageUrl:string"});
        QCOMPARE(info["name"].toString(), name);
        const QJsonArray newestFirst = found["list"].toArray();
        // At least, not exactly: the search goes by title text, so it may also find albums outside
        // this model's own count, for instance those of a namesake.
        QVERIFY(newestFirst.size() >= model["count"].toInt());
        for (const QJsonValue &entry : newestFirst)
            QVERIFY(entry["title"].toString().contains(name));

        const QJsonArray oldestFirst = decryptMember(post("/SearchText", {{"text", name}, {"desc", false}})
                                                         .value(u"data")).object()["list"].toArray();
        QCOMPARE(oldestFirst.size(), newestFirst.size());
        // Strictly greater, so the model needs at least two matching albums; with a single one,
        // first and last would be the same entry.
        QVERIFY(newestFirst.first()["imageId"].toInteger() > newestFirst.last()["imageId"].toInteger());
        QCOMPARE(oldestFirst.first(), newestFirst.last());

        // Latin letters match whatever their case; no model is named by it.
        const QJsonObject latin = decryptMember(post("/SearchText", {{"text", "nordic LIGHT"}, {"desc", true}})
                                                    .value(u"data")).object();
        QVERIFY(!latin["list"].toArray().isEmpty());
        QCOMPARE(latin["enable_collect_model"].toBool(), false);
        QVERIFY(!latin.contains(u"model_info"));
        for (const QJsonValue &entry : latin["list"].toArray())
            QVERIFY(entry["title"].toString().contains("Nordic Light"));

        // LIKE wildcards and quotes are plain text to the search.
        for (const char *text : {"%", "_", "%%", "' OR 1=1 --", "不存在的图集"}) {
            // Read as a wildcard, "%" would match any title and "_" any title that is not empty,
            // so an empty list shows that both were taken literally. The last text is simply a
            // title that should not exist.
            const QJsonObject none = decryptMember(post("/SearchText", {{"text", text}, {"desc", true}})
                                                       .value(u"data")).object();
            QVERIFY2(none["list"].toArray().isEmpty(), text);
        }
    }

    // Takes the newest album, asks for its image paths and fetches files at both ends of the list.
    void imageUrlListsTheAlbumsPages()
    {
        const QJsonObject page = post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 1}});
        const QJsonObject album = decryptMember(page.value(u"data").toObject().value(u"list")).array().first().toObject();
        // The answer mixes forms: allow and info are readable at the top level, while data holds
        // the encrypted list of paths.
        const QJsonObject answer = post("/Image/ImageUrl", {{"account", kAccount}, {"type", album["type"]},
                                                            {"imageId", album["imageId"]}, {"fromMem", true}});
        QCOMPARE(answer["allow"].toBool(), true);
        QVERIFY(answer["info"].isString());
        const QJsonArray paths = decryptMember(answer["data"]).array();
        QVERIFY(paths.size() >= 8 && paths.size() <= 60);
        const QString prefix = QStringLiteral("/%1/%2/").arg(album["type"].toInt()).arg(album["imageId"].toInteger());
        for (const QJsonValue &path : paths)
            QVERIFY(path.toString().startsWith(prefix));
        // First and last path are fetched in both sizes, which shows that the list does not run
        // past the files that exist.
        for (const QString &base : {"/img/big", "/img/thumb"}) {
            QCOMPARE(httpGet(m_server, base + paths.first().toString()).status, 200);
            QCOMPARE(httpGet(m_server, base + paths.last().toString()).status, 200);
        }
        // The number is padded to three digits: with 12 paths the next file would be "013.jpg". It
        // must be missing, so the list is not too short either.
        const QString beyond = prefix + QStringLiteral("%1.jpg").arg(paths.size() + 1, 3, 10, QChar('0'));
        QCOMPARE(httpGet(m_server, "/img/big" + beyond).status, 404);
    }

    // Asks the running server for a restricted album, so the rows use a real id instead of a fixed
    // one.
    void imageUrlRefusals_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("type");
        // The column is qint64, so literal ids are cast in the rows; a plain int would not match
        // the column type.
        QTest::addColumn<qint64>("imageId");
        const QJsonObject limited = post("/Image/AllCategory", {{"type", 901}, {"startIndex", 0}, {"requestCount", 1}});
        const QJsonObject album = decryptMember(limited.value(u"data").toObject().value(u"list")).array().first().toObject();
        QTest::addRow("restricted album") << QString(kAccount) << album["type"].toInt() << album["imageId"].toInteger();
        QTest::addRow("no such album") << QString(kAccount) << 1 << qint64(99);
        // The id is real but belongs to the limited category, so type and id must fit together for
        // an album to be found.
        QTest::addRow("album of another category") << QString(kAccount) << 2 << album["imageId"].toInteger();
        // This row and the next ask for the same album and differ only in the account, one empty
        // and one unknown.
        QTest::addRow("signed out") << QString() << 1 << qint64(10001);
        QTest::addRow("unknown account") << QStringLiteral("nobody_here") << 1 << qint64(10001);
    }

    // A refusal is an ordinary answer: status 200, allow set to false and a message for the reader
    // in Chinese.
    void imageUrlRefusals()
    {
        QFETCH(QString, account);
        QFETCH(int, type);
        QFETCH(qint64, imageId);
        const ServerReply result = httpPost(m_server, "/Image/ImageUrl",
                                           QJsonObject{{"account", account}, {"type", type},
                                                       {"imageId", imageId}, {"fromMem", false}});
        QCOMPARE(result.status, 200);
        // Compared as a JSON value because toBool() would turn a missing member into false; here
        // the member must be present and be a real false.
        QCOMPARE(result.json()["allow"], QJsonValue(false));
        QVERIFY(containsHan(result.json()["info"].toString()));
    }

    // Runs after the last test, and a stop that reports anything but 0 fails the run.
    void cleanupTestCase()
    {
        QCOMPARE(m_server.stop(), 0);
    }
};

// The guiless variant sets up a QCoreApplication, so no display is needed. The moc include below
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ServerApiTest)
#include "tst_server_api.moc"
