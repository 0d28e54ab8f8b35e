// ClientRequest::getServerInfo over real HTTP: which fields of ServerInfo (and Upgrade's
// serverVersion) each answer fills, and that a failure part-way keeps the earlier fields
// and leaves the later ones untouched.

#include "client_request.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "server_info.h"
#include "upgrade.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using Response = LoopbackHttpServer::Response;

namespace {

// The fields getServerInfo writes, in the order it reads them ("serverVersion" is Upgrade's).
const QStringList fillOrder = {
    "serverVersion", "updateInfo", "notice", "marqueeText", "website",
    "windowsDownloadPath", "macDownloadPath", "androidDownloadPath", "iosDownloadPath",
    "imageServers", "imageBanner", "imageData", "homeShowTypeList"};

// Each call parses the text afresh, so a row can alter its copy without touching another's. The
// three keys main_server, windows_update_path and linux_download_path have no counterpart in
// fullExpected(); two of them serve rows that give a wrong type to a value that is read but not
// kept.
QJsonObject fullData()
{
    return QJsonDocument::fromJson(R"({
        "version": "1.3.0",
        "update_info": "修复了若干问题",
        "notice": "今晚 23 点维护",
        "marquee": "欢迎使用",
        "website": "https://www.fotarium.example",
        "main_server": "http://main.example",
        "download_path": {
            "windows_download_path": "https://dl.example/win.exe",
            "windows_update_path": "https://dl.example/win-update",
            "linux_download_path": "https://dl.example/linux",
            "mac_download_path": "https://dl.example/mac.dmg",
            "android_download_path": "https://dl.example/app.apk",
            "ios_download_path": "https://dl.example/ios"
        },
        "image_server_list": [
            {"enable": true, "name": "线路一", "tip": "推荐", "image_cover_base": "http://c1/",
             "image_big_base": "http://b1/", "image_thumbnail_base": "http://t1/"},
            {"enable": false, "name": "线路二", "tip": "维护中", "image_cover_base": "http://c2/",
             "image_big_base": "http://b2/", "image_thumbnail_base": "http://t2/"}
        ],
        "image_banner": [{"imageId": 12, "type": 3, "title": "封面", "coverUrl": "/c/12.jpg"}],
        "image_data": {"imageCount": "12000", "albumCount": "300"},
        "home_show_type_list": [1, 4, 7]
    })").object();
}

// Keys are ServerInfo property names, because getServerInfo() looks values up by property name;
// "serverVersion" is the exception and is compared separately. Texts are spelled out by hand,
// while lists and maps are converted from the same JSON, so nested numbers get the variant types a
// JSON conversion yields.
QVariantMap fullExpected()
{
    const QJsonObject d = fullData();
    const QJsonObject dl = d.value("download_path").toObject();
    return {{"serverVersion", "1.3.0"},
            {"updateInfo", "修复了若干问题"},
            {"notice", "今晚 23 点维护"},
            {"marqueeText", "欢迎使用"},
            {"website", "https://www.fotarium.example"},
            {"windowsDownloadPath", "https://dl.example/win.exe"},
            {"macDownloadPath", "https://dl.example/mac.dmg"},
            {"androidDownloadPath", "https://dl.example/app.apk"},
            {"iosDownloadPath", "https://dl.example/ios"},
            {"imageServers", d.value("image_server_list").toArray().toVariantList()},
            {"imageBanner", d.value("image_banner").toArray().toVariantList()},
            {"imageData", d.value("image_data").toObject().toVariantMap()},
            {"homeShowTypeList", d.value("home_show_type_list").toArray().toVariantList()}};
}

// The full answer's values of the first n fields in reading order.
QVariantMap firstFilled(int n)
{
    // n must lie between 0 and 13, the length of fillOrder, as the index is not checked. For
    // example, 3 gives serverVersion, updateInfo and notice, and 0 gives an empty map, which means
    // that nothing may have been written.
    const QVariantMap all = fullExpected();
    QVariantMap out;
    for (int i = 0; i < n; ++i)
        out.insert(fillOrder[i], all.value(fillOrder[i]));
    return out;
}

// The object is taken by value, so the caller's copy stays whole and one `full` can serve every
// row of the table.
QJsonObject with(QJsonObject data, const QString &key, const QJsonValue &value)
{
    // Undefined stands for "leave the key out". Null is a different case: it is inserted as an
    // explicit JSON null, which the "null text" row depends on.
    if (value.isUndefined())
        data.remove(key);
    else
        data.insert(key, value);
    return data;
}

QJsonObject withDownload(QJsonObject data, const QString &key, const QJsonValue &value)
{
    // toObject() returns a copy of the nested object, so the changed copy has to be inserted again
    // under "download_path" for the change to show in the answer.
    data.insert("download_path", with(data.value("download_path").toObject(), key, value));
    return data;
}

// Wraps the fields in the "data" envelope. Rows about a missing or wrongly typed "data" write
// their body by hand instead.
QByteArray answer(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

// What every field holds before a call, to see which ones the call wrote.
QVariant oldValue(QMetaType::Type type)
{
    // Covers the three types ServerInfo's properties are checked with. A property of another type
    // would be expected to equal an invalid variant, so adding one needs a case here and a setter
    // call in fillWithOldValues().
    switch (type) {
    case QMetaType::QString: return QStringLiteral("old");
    case QMetaType::QVariantList: return QVariantList{QStringLiteral("old")};
    case QMetaType::QVariantMap: return QVariantMap{{QStringLiteral("old"), 1}};
    default: return {};
    }
}

// The value is wrapped in a list because a JSON document needs an array or object at the top; a
// plain text such as old is therefore printed as ["old"] in failure messages.
QString describe(const QVariant &v)
{
    return QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantList{v}).toJson(QJsonDocument::Compact));
}

// ServerInfo and Upgrade are single shared instances, so values from one row would still be there
// in the next. Overwriting them all makes "untouched" recognisable. A new property must be set
// here too, since getServerInfo() walks every property ServerInfo declares.
void fillWithOldValues()
{
    ServerInfo *s = ServerInfo::instance();
    const QString text = oldValue(QMetaType::QString).toString();
    const QVariantList list = oldValue(QMetaType::QVariantList).toList();
    // The image bases are not in fillOrder, so every row expects them to remain "old": fetching
    // the server info must not choose an image server by itself.
    s->setImageBases(text, text, text);
    s->setWebsite(text);
    s->setNotice(text);
    s->setMarqueeText(text);
    s->setUpdateInfo(text);
    s->setWindowsDownloadPath(text);
    s->setMacDownloadPath(text);
    s->setAndroidDownloadPath(text);
    s->setIosDownloadPath(text);
    s->setImageServers(list);
    s->setImageData(oldValue(QMetaType::QVariantMap).toMap());
    s->setImageBanner(list);
    s->setHomeShowTypeList(list);
    Upgrade::instance()->setServerVersion(text);
}

} // namespace

// Qt Test runs the slots in declaration order, and initialValues() depends on that: it has to see
// ServerInfo before getServerInfo() and imageBases() write to it.
class TestServerInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void initialValues();
    void getServerInfo_data();
    void getServerInfo();
    void imageBases();

private:
    // Lives as long as the test object, so the base URL given to HttpRequest in initTestCase()
    // stays reachable for every row.
    std::unique_ptr<LoopbackHttpServer> m_server;
};

void TestServerInfo::initTestCase()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->isListening());
    HttpRequest::instance()->setBaseUrl(m_server->baseUrl());
}

void TestServerInfo::init()
{
    // Runs before every data row as well as every test function, which is why getServerInfo() can
    // expect a request count of exactly 1.
    m_server->resetRecords();
}

void TestServerInfo::initialValues()
{
    // Runs first: the record as created on first use.
    const QMetaObject *mo = ServerInfo::instance()->metaObject();
    // Starting at propertyOffset() leaves out inherited properties such as objectName.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QVariant v = mo->property(i).read(ServerInfo::instance());
        // A conversion that does not fit the type gives an empty result, so the three checks
        // together cover text, list and map. isValid() is needed as well, because an invalid
        // variant would pass all three.
        QVERIFY2(v.isValid() && (v.toString().isEmpty() && v.toList().isEmpty()
                                 && v.toMap().isEmpty()),
                 mo->property(i).name());
    }
}

// "filled" lists only the fields the call must write. A field present with an empty value must
// have been emptied, whereas an absent one must still hold its old value.
void TestServerInfo::getServerInfo_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<QVariantMap>("filled");

    const QJsonObject full = fullData();
    QTest::addRow("full answer") << answer(full) << 200 << true << "" << fullExpected();

    // Optional keys that are missing do not leave the former value in place: the field is
    // overwritten with an empty text, list or map.
    const QVariantMap emptied{
        {"serverVersion", ""}, {"updateInfo", ""}, {"notice", ""}, {"marqueeText", ""},
        {"website", ""}, {"windowsDownloadPath", "https://dl.example/win.exe"},
        {"macDownloadPath", ""}, {"androidDownloadPath", ""}, {"iosDownloadPath", ""},
        {"imageServers", QVariantList()}, {"imageBanner", QVariantList()},
        {"imageData", QVariantMap()}, {"homeShowTypeList", QVariantList()}};
    // The smallest answer that succeeds. image_banner and image_data may be empty but must be
    // present, and download_path must contain windows_download_path.
    const QJsonObject required{
        {"download_path", QJsonObject{{"windows_download_path", "https://dl.example/win.exe"}}},
        {"image_banner", QJsonArray()},
        {"image_data", QJsonObject()}};
    QTest::addRow("only the required keys") << answer(required) << 200 << true << "" << emptied;

    QVariantMap nullNotice = fullExpected();
    // A null QString compares equal to an empty one, so this accepts either form in the notice
    // field.
    nullNotice["notice"] = QString();
    QTest::addRow("null text counts as missing")
        << answer(with(full, "notice", QJsonValue::Null)) << 200 << true << "" << nullNotice;

    // The Windows path is the first download path stored, so its absence stops the call with only
    // the five fields from serverVersion to website written.
    QTest::addRow("no windows_download_path")
        << answer(withDownload(full, "windows_download_path", QJsonValue::Undefined)) << 200
        << false << "\"windows_download_path\" is missing" << firstFilled(5);
    QTest::addRow("version is a number")
        << answer(with(full, "version", 130)) << 200 << false << "\"version\" is not text"
        << firstFilled(0);
    QTest::addRow("marquee is a number")
        << answer(with(full, "marquee", 5)) << 200 << false << "\"marquee\" is not text"
        << firstFilled(3);
    // Pins the place of main_server in the reading order: website is already written and
    // windowsDownloadPath is not, so the check falls between them.
    QTest::addRow("main_server is a number, though not kept")
        << answer(with(full, "main_server", 1)) << 200 << false << "\"main_server\""
        << firstFilled(5);
    QTest::addRow("no download_path")
        << answer(with(full, "download_path", QJsonValue::Undefined)) << 200 << false
        << "\"download_path\" is missing" << firstFilled(5);
    QTest::addRow("download_path is a list")
        << answer(with(full, "download_path", QJsonArray{"x"})) << 200 << false
        << "\"download_path\" is not a map" << firstFilled(5);
    // Six fields means the Windows path is stored but the Mac path is not, which places the check
    // of linux_download_path between the two.
    QTest::addRow("linux_download_path is a number, though not kept")
        << answer(withDownload(full, "linux_download_path", 3)) << 200 << false
        << "\"linux_download_path\"" << firstFilled(6);
    // Eight fields reach up to androidDownloadPath, so the download paths are stored one by one
    // and not as a group after all have been checked.
    QTest::addRow("ios_download_path is a map")
        << answer(withDownload(full, "ios_download_path", QJsonObject())) << 200 << false
        << "\"ios_download_path\" is not text" << firstFilled(8);
    QTest::addRow("image_server_list is a map")
        << answer(with(full, "image_server_list", QJsonObject())) << 200 << false
        << "\"image_server_list\" is not a list" << firstFilled(9);
    QTest::addRow("no image_banner")
        << answer(with(full, "image_banner", QJsonValue::Undefined)) << 200 << false
        << "\"image_banner\" is missing" << firstFilled(10);
    QTest::addRow("no image_data")
        << answer(with(full, "image_data", QJsonValue::Undefined)) << 200 << false
        << "\"image_data\" is missing" << firstFilled(11);
    // The last field read: the twelve before it are kept although the call as a whole reports
    // failure.
    QTest::addRow("home_show_type_list is text")
        << answer(with(full, "home_show_type_list", "1,2")) << 200 << false
        << "\"home_show_type_list\" is not a list" << firstFilled(12);
    // Without a usable "data" object not even serverVersion is written, hence the empty map.
    QTest::addRow("no data") << QByteArray(R"({"code":0})") << 200 << false
                             << "\"data\" is missing" << QVariantMap();
    QTest::addRow("data is text") << QByteArray(R"({"data":"x"})") << 200 << false
                                  << "\"data\" is not a map" << QVariantMap();
    // The body alone would succeed, so this row shows that the HTTP status is decisive and nothing
    // from the body is stored.
    QTest::addRow("status 500 with a full answer") << answer(full) << 500 << false
                                                   << "HTTP status 500" << QVariantMap();
}

void TestServerInfo::getServerInfo()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, ok);
    QFETCH(QString, errorPart);
    QFETCH(QVariantMap, filled);

    m_server->on("/ServerInfo", Response::json(status, body));
    // Must come before the call; done afterwards it would wipe out the very values being checked.
    fillWithOldValues();

    int calls = 0;
    // Starts as the opposite of the expected result, so the comparison below can succeed only if
    // the callback has set it.
    bool gotOk = !ok;
    QString error;
    // The callback writes to locals by reference, so it has to run before this function returns;
    // QTRY_COMPARE below keeps the event loop going until it has.
    ClientRequest::instance()->getServerInfo(this, [&](bool success, const QString &why) {
        ++calls;
        gotOk = success;
        error = why;
    });
    QTRY_COMPARE(calls, 1);
    QCOMPARE(gotOk, ok);
    QCOMPARE(error.isEmpty(), ok);
    // On success errorPart is empty and contained in any text, so it is the isEmpty() check above
    // that proves there was no error.
    QVERIFY2(error.contains(errorPart), qPrintable(error));

    const LoopbackHttpServer::Request request = m_server->lastRequest("/ServerInfo");
    QCOMPARE(m_server->requestCount("/ServerInfo"), 1);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, QByteArray("{}"));

    // Every field: its new value when the call reached it, else untouched.
    QCOMPARE(Upgrade::instance()->serverVersion(),
             filled.value("serverVersion", oldValue(QMetaType::QString)).toString());
    const QMetaObject *mo = ServerInfo::instance()->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        // The fallback is chosen by the property's declared type, so a skipped list is compared
        // with ["old"] and a skipped text with "old".
        const QVariant expected = filled.contains(name)
            ? filled.value(name)
            : oldValue(QMetaType::Type(p.metaType().id()));
        const QVariant actual = p.read(ServerInfo::instance());
        QVERIFY2(actual == expected,
                 qPrintable(QStringLiteral("%1: got %2, expected %3")
                                .arg(name, describe(actual), describe(expected))));
    }
}

void TestServerInfo::imageBases()
{
    ServerInfo *s = ServerInfo::instance();
    // The rows of getServerInfo() leave "old" in the bases. Clearing comes before the spies are
    // created, so its own signals are not counted.
    s->clear();
    QSignalSpy cover(s, &ServerInfo::imageCoverBaseChanged);
    QSignalSpy big(s, &ServerInfo::imageBigBaseChanged);
    QSignalSpy thumb(s, &ServerInfo::imageThumbnailBaseChanged);

    // Three different addresses, so that a mix-up of the cover, big and thumbnail arguments would
    // show.
    s->setImageBases("http://c/", "http://b/", "http://t/");
    QCOMPARE(s->imageCoverBase(), QStringLiteral("http://c/"));
    QCOMPARE(s->imageBigBase(), QStringLiteral("http://b/"));
    QCOMPARE(s->imageThumbnailBase(), QStringLiteral("http://t/"));
    QCOMPARE(cover.size(), 1);
    QCOMPARE(big.size(), 1);
    QCOMPARE(thumb.size(), 1);

    s->setImageBases("http://c/", "http://b/", "http://t/"); // unchanged: no notification
    QCOMPARE(cover.size(), 1);
}

// Provides an event loop for the HTTP traffic without needing a display.
QTEST_GUILESS_MAIN(TestServerInfo)
#include "tst_server_info.moc"
