// The favourite operations: the exact requests of the six additions and removals, the mirror
// rules (front insertion, the 301 bound, duplicates, first-match removal), the loads and
// their double decoding against a loopback server, and a round trip through fotarium-server.
#include "build_config.h"
#include "collect_image_list_model.h"
#include "fotarium_server.h"
#include "http_config.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "server_cipher.h"
#include <QTemporaryDir>
#include "user.h"
#include "user_favourites.h"
#include "user_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <openssl/evp.h>

namespace {

using Response = LoopbackHttpServer::Response;

// Gives the text that a server answer carries in "data", so that the loopback answers pass through
// the client's real decryption.
QString encrypt(const QByteArray &plain) { return encryptAsServer(plain); }

// An encrypted "data" whose plain text is `array` written as a JSON string literal.
QByteArray doubleEncoded(const QByteArray &arrayText)
{
    // QJsonDocument writes an array or object at the top level, not a bare string, so the text is
    // wrapped in a one-element array and the outer brackets are cut off. For [] the wrapped form
    // is ["[]"], six characters, and mid(1, 4) leaves "[]" with its quotes.
    const QByteArray literal = QJsonDocument(QJsonArray{QString::fromUtf8(arrayText)}).toJson(QJsonDocument::Compact);
    const QByteArray inner = literal.mid(1, literal.size() - 2);
    // To read this, the client has to decrypt "data", parse the result as a JSON string, and then
    // parse the text of that string as an array.
    return QJsonDocument(QJsonObject{{"data", encrypt(inner)}}).toJson(QJsonDocument::Compact);
}

QVariantMap image(int type, int imageId)
{
    return {{"type", type}, {"title", QStringLiteral("图集 %1").arg(imageId)}, {"coverUrl", "/c.jpg"}, {"imageId", imageId}};
}

QVariantMap model(int id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"headImageUrl", QStringLiteral("/images/models/%1.jpg").arg(id)}};
}

QVariantMap category(int type, const QString &name)
{
    return {{"type", type}, {"type_name", name}};
}

// Runs an asynchronous favourite operation and waits for its result.
bool await(const std::function<void(UserFavourites::Result)> &start)
{
    // The optional keeps "no answer yet" apart from "answered false"; a plain bool could not tell
    // a failed operation from one still running.
    std::optional<bool> result;
    QObject context;
    // The callback writes to a local variable, so this function must not return before it has run.
    // That is why a wait that runs out ends in qFatal, which aborts the program, and not in a
    // false result.
    start([&result](bool ok) { result = ok; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        qFatal("a favourite operation never completed");
    return *result;
}

} // namespace

// Runs the favourite operations against a server on this machine and compares three things: what
// was sent, what the user's lists (the mirror) hold, and what the callback reported. The client,
// the user manager and the favourites are single instances shared by the tests, so init() puts the
// server address, the user and the lists back before each one.
class TestFavourites : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test, so request counts start at zero and handlers set by an earlier
    // test are gone.
    std::unique_ptr<LoopbackHttpServer> m_http;
    UserFavourites *fav() { return UserFavourites::instance(); }
    // The user is asked for at each call and not kept in a member, so no pointer is held across
    // resetUser().
    User *user() { return UserManager::instance()->user(); }

    // Registers an account on the server the client talks to and signs it in as the login
    // screen would (the user record, its number and the remembered login).
    void signIn(const QString &account, const QString &email)
    {
        // The locals that the callbacks write to are guarded by ctx: when a check below fails and
        // returns early, ctx is destroyed with the function and a late answer finds no receiver.
        std::optional<HttpResult> reg;
        QObject ctx;
        HttpRequest::instance()->post("/UserRegister",
                                      {{"email", email}, {"account", account}, {"password", "pw123456"},
                                       {"nickName", "收藏"}, {"sex", 0}},
                                      &ctx, [&](const HttpResult &r) { reg = r; });
        QTRY_VERIFY(reg.has_value());
        // A registration that was turned down can still be a good HTTP answer, so the
        // RegisterResult field is tested and not just the arrival of an answer.
        QVERIFY2(reg->answer.value("RegisterResult").toBool(), qPrintable(reg->error));
        // The two calls below are handed no credentials, so the remembered login and the user
        // record are filled in before them.
        UserManager::rememberLogin(account, email, true);
        user()->setAccount(account);
        user()->setEmail(email);
        user()->setPassword("pw123456");
        std::optional<bool> valid;
        // Folds both flags into one: a check that could not be made and an account found not valid
        // both end as false.
        UserManager::instance()->checkAccountValid(&ctx, [&](bool ok, bool v, const QString &) { valid = ok && v; });
        QTRY_VERIFY(valid.has_value());
        QVERIFY(*valid);
        std::optional<bool> info;
        UserManager::instance()->getUserInfo(&ctx, [&](bool ok) { info = ok; });
        QTRY_VERIFY(info.has_value());
        // A positive number is needed afterwards, because the favourites requests carry it as
        // "user_id". A failed check here leaves signIn() only, so a caller that must stop asks
        // QTest::currentTestFailed().
        QVERIFY(*info && user()->userId() > 0);
    }

private slots:
    void init()
    {
        // The new server is built before the old one is destroyed, and it has its own address, so
        // the client has to be pointed at it again below.
        m_http = std::make_unique<LoopbackHttpServer>();
        // The six changes succeed by default; a test that needs a refusal or a delay sets the path
        // again. The load paths get no answer here, so tests that load set their own.
        for (const char *path : {"/AddCollectImage", "/CancelCollectImage", "/AddCollectName", "/CancelCollectName",
                                 "/AddCollectAlbum", "/CancelCollectAlbum"})
            m_http->on(QString::fromLatin1(path), Response::json(200, R"({"code":200})"));
        HttpRequest::instance()->setBaseUrl(m_http->baseUrl());
        // Leaves nobody signed in, which loadWhileSignedOutSendsNothing() depends on; tests that
        // need a user number set it themselves.
        UserManager::instance()->resetUser();
        user()->setCollectImageList({});
        user()->setCollectModelList({});
        user()->setCollectAlbumList({});
    }

    void collectTextKeepsKeyOrder()
    {
        // A QVariantMap iterates in sorted key order, here coverUrl, imageId, title, type. The
        // expected text starts with type, so the order must come from imageCollectText() and not
        // from the map.
        QCOMPARE(UserFavourites::imageCollectText(image(3, 120)),
                 QByteArray(R"({"type":3,"title":"图集 120","coverUrl":"/c.jpg","imageId":120})"));
        QCOMPARE(UserFavourites::modelCollectText(model(7, "林\"若\"溪")),
                 QByteArray("{\"id\":7,\"name\":\"林\\\"若\\\"溪\",\"headImageUrl\":\"/images/models/7.jpg\"}"));
    }

    void requests_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<QByteArray>("collect");

        const QByteArray imageText = R"({"type":3,"title":"图集 120","coverUrl":"/c.jpg","imageId":120})";
        const QByteArray modelText = R"({"id":7,"name":"林若溪","headImageUrl":"/images/models/7.jpg"})";
        // An addition is sent even with user number 0, unlike the loads, which send nothing when
        // signed out. The item id of an image joins type and number: type 3 and image 120 give
        // "3_120".
        QTest::addRow("add image signed out") << "addImage" << 0 << "/AddCollectImage" << "3_120" << imageText;
        QTest::addRow("add image") << "addImage" << 42 << "/AddCollectImage" << "3_120" << imageText;
        QTest::addRow("cancel image") << "cancelImage" << 42 << "/CancelCollectImage" << "3_120" << QByteArray();
        QTest::addRow("add model") << "addModel" << 42 << "/AddCollectName" << "7" << modelText;
        // The removal is called with the name, yet the request must carry the id 7, which is found
        // through the entry in the mirror. The empty last column stands for an empty "collect".
        QTest::addRow("cancel model") << "cancelModel" << 42 << "/CancelCollectName" << "7" << QByteArray();
        // For a category "collect" is the bare type_name, not a JSON text as for images and
        // models, and the item id is its type.
        QTest::addRow("add category") << "addAlbum" << 42 << "/AddCollectAlbum" << "12" << QByteArray("Nordic Light");
        QTest::addRow("cancel category") << "cancelAlbum" << 42 << "/CancelCollectAlbum" << "12" << QByteArray();
    }

    // Exactly "user_id" (a JSON integer), "item_id" and "collect", as each endpoint wants them.
    void requests()
    {
        QFETCH(QString, op);
        QFETCH(int, userId);
        QFETCH(QString, path);
        QFETCH(QString, itemId);
        QFETCH(QByteArray, collect);
        user()->setUserId(userId);
        // The removals need their entry in the mirror, since removing an absent one sends nothing.
        // The additions find an equal entry already there and must be sent all the same.
        user()->setCollectImageList({image(3, 120)});
        user()->setCollectModelList({model(7, "林若溪")});
        user()->setCollectAlbumList({category(12, "Nordic Light")});

        // One branch matches each row. An op that matches none would start nothing, and await()
        // would then abort the run after its ten seconds.
        const bool ok = await([&](UserFavourites::Result done) {
            if (op == "addImage") fav()->addCollectImage(image(3, 120), nullptr, done);
            if (op == "cancelImage") fav()->cancelCollectImage(3, 120, nullptr, done);
            if (op == "addModel") fav()->addCollectModel(model(7, "林若溪"), nullptr, done);
            if (op == "cancelModel") fav()->cancelCollectModel("林若溪", nullptr, done);
            if (op == "addAlbum") fav()->addCollectAlbum(category(12, "Nordic Light"), nullptr, done);
            if (op == "cancelAlbum") fav()->cancelCollectAlbum(12, nullptr, done);
        });
        QVERIFY(ok);
        QCOMPARE(m_http->totalRequestCount(), 1);
        const QByteArray body = m_http->lastRequest(path).body;
        // Searches the raw bytes for unquoted digits straight after the colon, for example
        // "user_id":42, because the parsed object no longer shows how the number was written.
        QVERIFY2(body.contains(QByteArray("\"user_id\":") + QByteArray::number(userId)), body.constData());
        const QJsonObject sent = QJsonDocument::fromJson(body).object();
        // keys() returns the names sorted, so this list is alphabetical whatever order was sent.
        // It also proves that no further field went along.
        QCOMPARE(sent.keys(), QStringList({"collect", "item_id", "user_id"}));
        // Qt's JSON type has no separate integer test; isDouble() is true for whole numbers too
        // and false for the text "42".
        QVERIFY(sent.value("user_id").isDouble());
        QCOMPARE(sent.value("item_id").toString(), itemId);
        // toString() yields an empty text for an absent field as well, so for the removals it is
        // the key check above that proves "collect" was sent.
        QCOMPARE(sent.value("collect").toString().toUtf8(), collect);
    }

    void mirrorChangesBeforeTheAnswer()
    {
        // An empty callback is accepted: the change and the request go ahead with nobody to report
        // to.
        fav()->addCollectAlbum(category(5, "五"), nullptr, {});
        QVERIFY(fav()->isCollectAlbum(5)); // already visible while the request is out
        QVERIFY(!fav()->isCollectAlbum(6));
        // A new favourite goes to the front of the list, so first() must be the one just added.
        QCOMPARE(user()->collectAlbumList().first().toMap().value("type_name").toString(), QStringLiteral("五"));
        // Waiting for the arrival also keeps the request inside this test, before init() replaces
        // the server for the next one.
        QTRY_COMPARE(m_http->requestCount("/AddCollectAlbum"), 1);
    }

    void requestOutlivesTheScreen_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addRow("add image") << "addImage" << "/AddCollectImage";
        QTest::addRow("cancel image") << "cancelImage" << "/CancelCollectImage";
        QTest::addRow("add model") << "addModel" << "/AddCollectName";
        QTest::addRow("cancel category") << "cancelAlbum" << "/CancelCollectAlbum";
    }

    // The star is tapped and the screen closed at once: the mirror has changed, so the server
    // must still hear of it; only the screen's callback is dropped.
    void requestOutlivesTheScreen()
    {
        QFETCH(QString, op);
        QFETCH(QString, path);
        user()->setUserId(42);
        // Gives the removals something to remove, as they would otherwise fail without sending.
        // The image addition uses 121, which is not in the list yet.
        user()->setCollectImageList({image(3, 120)});
        user()->setCollectAlbumList({category(12, "Nordic Light")});
        // The answer is held back for 200 ms, so it comes when the screen object is long gone; the
        // 400 ms wait at the end covers that delay with room to spare.
        m_http->on(path, Response::json(200, R"({"code":200})").withDelay(200));
        auto *screen = new QObject;
        bool called = false;
        auto done = [&called](bool) { called = true; };
        if (op == "addImage") fav()->addCollectImage(image(3, 121), screen, done);
        if (op == "cancelImage") fav()->cancelCollectImage(3, 120, screen, done);
        if (op == "addModel") fav()->addCollectModel(model(7, "林若溪"), screen, done);
        if (op == "cancelAlbum") fav()->cancelCollectAlbum(12, screen, done);
        // No event loop has run since the operation was started, so the request has to survive the
        // end of its context before the server has seen it.
        delete screen;
        QTRY_COMPARE(m_http->requestCount(path), 1);
        QTest::qWait(400); // the delayed answer arrives after the screen is gone
        QVERIFY(!called);
    }

    void removingAnAbsentEntrySendsNothing()
    {
        user()->setCollectImageList({image(3, 120)});
        // Type and number must both match. With (3, 120) stored, (3, 121) shares the type and (4,
        // 120) shares the number, and neither may count as found.
        QVERIFY(!await([&](auto done) { fav()->cancelCollectImage(3, 121, nullptr, done); }));
        QVERIFY(!await([&](auto done) { fav()->cancelCollectImage(4, 120, nullptr, done); }));
        // The model and category lists are empty after init(), so these two show that an empty
        // list also gives a failure without a request.
        QVERIFY(!await([&](auto done) { fav()->cancelCollectModel("无人", nullptr, done); }));
        QVERIFY(!await([&](auto done) { fav()->cancelCollectAlbum(99, nullptr, done); }));
        QCOMPARE(m_http->totalRequestCount(), 0);
        QCOMPARE(user()->collectImageList().size(), 1);
    }

    void equalEntriesAreRemovedOneAtATime()
    {
        // The list goes from [乙] to [甲, 乙] to [甲, 甲, 乙], since additions do not look for
        // duplicates. One removal takes the first 甲 and leaves [甲, 乙], so the name still counts as
        // a favourite.
        user()->setCollectModelList({model(2, "乙")});
        QVERIFY(await([&](auto done) { fav()->addCollectModel(model(1, "甲"), nullptr, done); }));
        QVERIFY(await([&](auto done) { fav()->addCollectModel(model(1, "甲"), nullptr, done); }));
        QCOMPARE(user()->collectModelList().size(), 3);
        QVERIFY(await([&](auto done) { fav()->cancelCollectModel("甲", nullptr, done); }));
        QCOMPARE(user()->collectModelList().size(), 2);
        QVERIFY(fav()->isCollectModel("甲"));
        QCOMPARE(user()->collectModelList().last().toMap().value("name").toString(), QStringLiteral("乙"));
    }

    void failedAdditionKeepsTheEntry()
    {
        m_http->on("/AddCollectImage", Response::json(500, R"({"code":500})"));
        m_http->on("/CancelCollectAlbum", Response::json(500, R"({"code":500})"));
        user()->setCollectAlbumList({category(8, "八")});
        // Neither failure is rolled back at once: the refused addition stays in the mirror and the
        // refused removal stays removed, although the callback reports false in both cases.
        QVERIFY(!await([&](auto done) { fav()->addCollectImage(image(1, 2), nullptr, done); }));
        QVERIFY(fav()->isCollectImage(1, 2));
        QVERIFY(!await([&](auto done) { fav()->cancelCollectAlbum(8, nullptr, done); }));
        QVERIFY(!fav()->isCollectAlbum(8));
    }

    void boundOf301_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // Below 301 the list grows by one. From 301 on, the insertion at the front pushes one
        // entry off the end, so the length stays as it was; a loaded list of 350 is not cut down
        // to 301.
        QTest::addRow("300 grows") << 300 << 301;
        QTest::addRow("301 stays") << 301 << 301;
        QTest::addRow("loaded 350 keeps its length") << 350 << 350;
    }

    void boundOf301()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QVariantList list;
        for (int i = 0; i < before; ++i)
            list.append(image(1, i));
        user()->setCollectImageList(list);
        // Not awaited, because the mirror changes before the call returns. Type 2 keeps the new
        // entry apart from the type 1 entries built above.
        fav()->addCollectImage(image(2, 999), nullptr, {});
        const QVariantList now = user()->collectImageList();
        QCOMPARE(now.size(), after);
        QCOMPARE(now.first().toMap().value("imageId").toInt(), 999);
        // The last old entry has the number before - 1. With 300 entries image 299 survives, with
        // 301 image 300 is dropped, and with 350 image 349 is dropped.
        QCOMPARE(fav()->isCollectImage(1, before - 1), before < 301);
        // The last but one is still there in all three rows, so no more than one entry was pushed
        // out.
        QVERIFY(fav()->isCollectImage(1, before - 2));
    }

    void loadWhileSignedOutSendsNothing()
    {
        // An entry is put in beforehand to show that a load that cannot start leaves the mirror as
        // it is and does not empty it.
        user()->setCollectAlbumList({category(1, "一")});
        QVERIFY(!await([&](auto done) { fav()->getCollectImageIdData(nullptr, done); }));
        QVERIFY(!await([&](auto done) { fav()->getCollectNameData(nullptr, done); }));
        QVERIFY(!await([&](auto done) { fav()->getCollectAlbumData(nullptr, done); }));
        QCOMPARE(m_http->totalRequestCount(), 0);
        QCOMPARE(user()->collectAlbumList().size(), 1);
    }

    void loadDecodesTwice_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("count");
        QTest::addRow("two entries") << doubleEncoded(R"([{"type":3,"type_name":"三"},{"type":4,"type_name":"四"}])")
                                     << true << 2;
        // An empty array is a good answer and replaces the mirror, so the entry set beforehand
        // disappears and the count is 0.
        QTest::addRow("empty") << doubleEncoded("[]") << true << 0;
        // Here the array itself is encrypted, without the string literal around it, and that must
        // be refused. The count of 1 in the failing rows is the entry set beforehand, not a loaded
        // one; in this row the ok column tells the two apart.
        QTest::addRow("decoded only once")
            << QJsonDocument(QJsonObject{{"data", encrypt(R"([{"type":3,"type_name":"三"}])")}}).toJson() << false << 1;
        QTest::addRow("text is not an array") << doubleEncoded(R"({"type":3})") << false << 1;
        // One entry with a type of the wrong kind fails the whole load, unlike the favourites
        // page, which leaves out a bad entry and shows the others.
        QTest::addRow("type is text") << doubleEncoded(R"([{"type":"3","type_name":"三"}])") << false << 1;
        QTest::addRow("not encrypted") << QByteArray(R"({"data":"@@@"})") << false << 1;
    }

    void loadDecodesTwice()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(int, count);
        m_http->on("/GetUserCollectAlbumInfo", Response::json(200, answer));
        // Makes the user count as signed in; otherwise the load would fail without asking the
        // server.
        user()->setAccount("someone");
        user()->setUserId(9);
        user()->setCollectAlbumList({category(1, "一")});
        QCOMPARE(await([&](auto done) { fav()->getCollectAlbumData(nullptr, done); }), ok);
        // Comparing the whole object shows that a load sends the user number and nothing else.
        QCOMPARE(QJsonDocument::fromJson(m_http->lastRequest("/GetUserCollectAlbumInfo").body).object(),
                 QJsonObject({{"user_id", 9}}));
        QCOMPARE(user()->collectAlbumList().size(), count);
        // Type 4 is the second entry of the answer, so finding it shows that reading did not stop
        // after the first. The empty row has nothing to look for.
        if (ok && count)
            QVERIFY(fav()->isCollectAlbum(4));
    }

    void badFavouriteIsSkipped_data()
    {
        QTest::addColumn<QList<int>>("bad"); // positions of the entries that are no albums
        QTest::addColumn<int>("shown");
        // With six entries served three at a time, positions 0 to 2 form the first page and 3 to 5
        // the second. Each expected count is 6 less the number of bad positions.
        QTest::addRow("first page, middle") << QList<int>{1} << 5;
        QTest::addRow("later page, first") << QList<int>{3} << 5;
        QTest::addRow("later page, all") << QList<int>{3, 4, 5} << 3;
        QTest::addRow("every one") << QList<int>{0, 1, 2, 3, 4, 5} << 0;
    }

    // One favourite whose data went bad must not stop the favourites page: the others show,
    // the bad one is logged and left out, and paging goes on past it without asking for the
    // same page again.
    void badFavouriteIsSkipped()
    {
        QFETCH(QList<int>, bad);
        QFETCH(int, shown);
        constexpr int total = 6;
        constexpr int served = 3; // this server hands out three a page, whatever is asked
        // The values are captured by copy because the handler stays registered with the server
        // after this function has returned.
        m_http->on("/GetUserCollectImageInfo", [bad, total, served](const LoopbackHttpServer::Request &request) {
            const int start = QJsonDocument::fromJson(request.body).object().value("startIndex").toInt();
            QJsonArray list;
            // A request from 0 gets positions 0, 1 and 2, and one from 3 gets 3, 4 and 5; qMin
            // stops the list at the total.
            for (int i = start; i < qMin(total, start + served); ++i) {
                // This entry is bad because its type is a text; it has no imageId or coverUrl
                // either.
                if (bad.contains(i))
                    list.append(QJsonObject{{"type", "三"}, {"title", i}});
                else
                    list.append(QJsonObject::fromVariantMap(image(3, 100 + i)));
            }
            // This path encrypts the object itself, so it is decoded once, without the string
            // literal used by the list loads.
            const QByteArray plain = QJsonDocument(QJsonObject{{"totalCount", total}, {"list", list}}).toJson(QJsonDocument::Compact);
            return Response::json(200, QJsonDocument(QJsonObject{{"data", encrypt(plain)}}).toJson(QJsonDocument::Compact));
        });
        user()->setUserId(42);
        CollectImageListModel model;
        model.loadFirstPage();
        // Ready is expected even when the whole first page is bad and nothing shows; a later page
        // could still hold good entries.
        QTRY_COMPARE(model.status(), AlbumListModel::Ready);
        // The next start counts the entries served, not those shown. With position 1 bad, two are
        // shown but the next request must start at 3; starting at 2 would fetch an entry twice.
        QCOMPARE(model.nextStart(), served);
        // A true result means that a further page was asked for; the wait below then sees that
        // load finish.
        QVERIFY(model.reachedEnd());
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.nextStart(), total);
        QCOMPARE(model.count(), shown);
        QCOMPARE(model.footerText(), QStringLiteral("到底了"));
        // image() was given 100 + i, so taking 100 off leads back to the position on the server.
        for (const AlbumEntry &entry : model.entries())
            QVERIFY(!bad.contains(entry.imageId - 100));
        // At the end: no further request, however often the grid reaches its end.
        QVERIFY(!model.reachedEnd());
        model.onScrollUpdate(500, 500);
        QTest::qWait(50);
        // One request from 0 and one from 3, and none for the calls made at the end of the list.
        QCOMPARE(m_http->requestCount("/GetUserCollectImageInfo"), 2);
    }

    // A later page that fails says so in the extra cell; a tap on it asks again.
    void failedLaterFavouritesPageCanBeRetried()
    {
        // The counter is shared with the handler, which stays registered after this function ends.
        // Request 1 brings entries 0 and 1, request 2 fails, and request 3, the retry, brings
        // entries 2 and 3.
        auto calls = std::make_shared<int>(0);
        m_http->on("/GetUserCollectImageInfo", [calls](const LoopbackHttpServer::Request &request) {
            if (++*calls == 2)
                return Response::json(500, R"({"code":500})");
            const int start = QJsonDocument::fromJson(request.body).object().value("startIndex").toInt();
            QJsonArray list;
            for (int i = start; i < qMin(4, start + 2); ++i)
                list.append(QJsonObject::fromVariantMap(image(3, 100 + i)));
            const QByteArray plain = QJsonDocument(QJsonObject{{"totalCount", 4}, {"list", list}}).toJson(QJsonDocument::Compact);
            return Response::json(200, QJsonDocument(QJsonObject{{"data", encrypt(plain)}}).toJson(QJsonDocument::Compact));
        });
        CollectImageListModel model;
        model.loadFirstPage();
        QTRY_COMPARE(model.status(), AlbumListModel::Ready);
        // Without a failed page there is nothing to repeat, so the tap reports false and starts
        // nothing.
        QVERIFY(!model.retryFooter());
        QVERIFY(model.reachedEnd());
        QTRY_VERIFY(!model.loading());
        QVERIFY(model.footerFailed());
        QCOMPARE(model.footerText(), QStringLiteral("加载失败, 点击重试"));
        // The failed page leaves the two entries already shown in place.
        QCOMPARE(model.count(), 2);
        QVERIFY(model.retryFooter());
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.count(), 4);
        QVERIFY(!model.footerFailed());
        QCOMPARE(model.footerText(), QStringLiteral("到底了"));
    }

    // A change the server refused or answered too late leaves mirror and server apart for a
    // moment only: the mirror is read again and ends equal to the server's favourites.
    void failedChangeIsMendedFromTheServer_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("serverKeepsIt");
        // The second column says whether the server carried the change out. A refusal leaves its
        // favourites alone; the delayed answer comes after the change was made, although the
        // client sees a failure in both rows.
        QTest::addRow("refused") << QJsonObject{{"status", 500}} << false;
        QTest::addRow("answered after the time-out") << QJsonObject{{"delay_ms", 1500}} << true;
    }

    void failedChangeIsMendedFromTheServer()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, serverKeepsIt);
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        FotariumServer server;
        // Starts without faults, so that the registration and the first addition go through.
        server.setConfig(QJsonObject{{"faults", QJsonObject{}}});
        QVERIFY2(server.start(), qPrintable(server.error()));
        HttpRequest::instance()->setBaseUrl(server.baseUrl());
        // Declared before the store, so the directory is removed after the store that writes into
        // it has gone.
        QTemporaryDir prefs;
        SettingsPreferenceStore store(prefs.filePath("p.ini"));
        SharedPreferencesUtil::setStore(&store);
        // Each row registers its own account: "refused" starts with r and gives mender_1, the
        // other gives mender_2.
        signIn(QStringLiteral("mender_%1").arg(QTest::currentDataTag()[0] == 'r' ? 1 : 2), "mend@example.com");
        // Done before the faults are set, so the model is on the server and the failing removal
        // below has something to remove on both sides.
        QVERIFY(await([&](auto done) { fav()->addCollectModel(model(7, "林若溪"), nullptr, done); }));

        QVERIFY2(server.setFaults({{"/AddCollectImage", fault}, {"/CancelCollectName", fault}}), qPrintable(server.error()));
        // 800 ms is less than the 1500 ms delay, so in the second row the client gives up while
        // the server still completes the change.
        HttpRequest::instance()->setTimeout(std::chrono::milliseconds(800));
        QVERIFY(!await([&](auto done) { fav()->addCollectImage(image(3, 10120), nullptr, done); }));
        QVERIFY(!await([&](auto done) { fav()->cancelCollectModel("林若溪", nullptr, done); }));
        // init() does not restore the time-out, so it is put back here, before the lists are read
        // again.
        HttpRequest::instance()->setTimeout(HttpConfig::timeOut);
        QVERIFY(fav()->resyncPending());
        // As specified, the failed change stays in the mirror at first.
        QVERIFY(fav()->isCollectImage(3, 10120));
        QVERIFY(!fav()->isCollectModel("林若溪"));

        QTRY_VERIFY_WITH_TIMEOUT(!fav()->resyncPending(), 15000);
        // After a refusal the image leaves the mirror and the model comes back. After the late
        // answer the image stays and the model remains gone, hence the negation in the next check.
        QCOMPARE(fav()->isCollectImage(3, 10120), serverKeepsIt);
        QCOMPARE(fav()->isCollectModel("林若溪"), !serverKeepsIt);
        QVERIFY(server.setFaults({}));
        UserManager::instance()->resetUser();
    }

    // A load whose answer left the server before a change was made must not undo the change.
    void loadDoesNotUndoALaterChange()
    {
        // The answer is an empty list held back for 400 ms. Taken over as it stands, it would wipe
        // out the image added in the meantime.
        m_http->on("/GetUserCollectImageIdList", Response::json(200, doubleEncoded("[]")).withDelay(400));
        user()->setAccount("later");
        user()->setUserId(5);
        std::optional<bool> loaded;
        QObject ctx;
        fav()->getCollectImageIdData(&ctx, [&](bool ok) { loaded = ok; });
        // Gives the load time to reach the server first, so that the change falls between its
        // request and its answer.
        QTest::qWait(100);
        QVERIFY(await([&](auto done) { fav()->addCollectImage(image(1, 2), nullptr, done); }));
        QTRY_VERIFY(loaded.has_value());
        // The outdated answer is reported as a failed load and is not merged into the list.
        QVERIFY(!*loaded);
        QVERIFY(fav()->isCollectImage(1, 2));
        // Signs out and waits until no resync is pending, so that none runs on into the next test.
        UserManager::instance()->resetUser();
        QTRY_VERIFY_WITH_TIMEOUT(!fav()->resyncPending(), 5000);
    }

    // The three kinds through the real server: additions, the login step's loads, removals.
    void roundTripThroughFotariumServer()
    {
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        FotariumServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        HttpRequest::instance()->setBaseUrl(server.baseUrl());

        QTemporaryDir prefs;
        SettingsPreferenceStore store(prefs.filePath("p.ini"));
        SharedPreferencesUtil::setStore(&store);
        signIn("favtester", "fav@example.com");
        // A failed check inside signIn() returns from that function alone, so the failure is
        // looked up here before going on.
        if (QTest::currentTestFailed())
            return;
        QObject ctx;

        QVERIFY(await([&](auto done) { fav()->addCollectImage(image(3, 10120), nullptr, done); }));
        QVERIFY(await([&](auto done) { fav()->addCollectModel(model(7, "林若溪"), nullptr, done); }));
        QVERIFY(await([&](auto done) { fav()->addCollectAlbum(category(12, "Nordic Light"), nullptr, done); }));
        // Emptying the mirror by hand, without telling the server, means that whatever is found
        // after loadAll() must have come from the server.
        user()->setCollectImageList({});
        user()->setCollectModelList({});
        user()->setCollectAlbumList({});

        bool loaded = false;
        // This callback carries no result: it says that the loads are over, and the checks below
        // show whether they worked.
        fav()->loadAll(&ctx, [&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QVERIFY(fav()->isCollectImage(3, 10120));
        QVERIFY(fav()->isCollectModel("林若溪"));
        QVERIFY(fav()->isCollectAlbum(12));
        QCOMPARE(user()->collectAlbumList().first().toMap().value("type_name").toString(), QStringLiteral("Nordic Light"));
        const QByteArray log = server.log();
        // The three loads are expected one after the other: images, then models, then categories.
        // The positions in the server's log show that order.
        QVERIFY(log.indexOf("/GetUserCollectImageIdList 200") < log.indexOf("/GetUserCollectNameInfo 200"));
        QVERIFY(log.indexOf("/GetUserCollectNameInfo 200") < log.indexOf("/GetUserCollectAlbumInfo 200"));

        QVERIFY(await([&](auto done) { fav()->cancelCollectModel("林若溪", nullptr, done); }));
        QVERIFY(await([&](auto done) { fav()->cancelCollectAlbum(12, nullptr, done); }));
        // The mirror dropped both entries at once, so the lists are loaded again to show that the
        // server has dropped them too.
        QVERIFY(await([&](auto done) { fav()->getCollectNameData(nullptr, done); }));
        QVERIFY(await([&](auto done) { fav()->getCollectAlbumData(nullptr, done); }));
        QVERIFY(!fav()->isCollectModel("林若溪"));
        QVERIFY(!fav()->isCollectAlbum(12));
        QVERIFY(fav()->isCollectImage(3, 10120));
    }
};

QTEST_GUILESS_MAIN(TestFavourites)
#include "tst_favourites.moc"
