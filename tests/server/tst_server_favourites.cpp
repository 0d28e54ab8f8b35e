// Favourites of the three kinds, the paged favourite-image list, the message board,
// and a concurrency smoke test of fotarium-server.

#include "server_harness.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// Gives the text form a favourite takes in the "collect" member of a request. QJsonObject keeps
// its keys sorted, so equal objects give equal text in whatever order they were written.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The parts of an image favourite follow from the two numbers: imageEntry(3, 120) has the cover
// "/3/120/cover.jpg" and belongs to the item_id "3_120". The same object is sent and expected
// back.
QJsonObject imageEntry(int type, qint64 imageId)
{
    return QJsonObject{{"type", type}, {"title", QStringLiteral("图集%1").arg(imageId)},
                       {"coverUrl", QStringLiteral("/%1/%2/cover.jpg").arg(type).arg(imageId)},
                       {"imageId", imageId}};
}

} // namespace

// One server process serves the whole class and Qt Test runs the slots in declaration order, so
// what one test stores is there for the next. favouriteRoundTrip relies on the still empty lists
// of fav_user; the paging and concurrency tests register accounts of their own because they
// compare exact totals.
class ServerFavouritesTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    // Set by initTestCase, which Qt Test runs before the data functions, so their rows can already
    // hold the real id.
    qint64 m_userId = 0;

    ServerReply post(const QString &path, const QJsonObject &body)
    {
        return httpPost(m_server, path, body);
    }

    // Posts a load request and unwraps the encrypted "data" into the array of favourites. A status
    // other than 200 is logged with its body and gives an empty array, so a test that expects
    // entries fails at its own comparison with the reason printed before it.
    QJsonArray mirror(const QString &path, qint64 userId)
    {
        const ServerReply result = post(path, {{"user_id", userId}});
        if (result.status != 200) {
            qWarning() << path << result.status << result.body;
            return {};
        }
        return decryptMember(result.json().value(u"data"), true).array();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failure in initTestCase makes Qt Test skip the test functions, so they can rely on a
        // running server and a registered account.
        QVERIFY2(m_server.start(&error), qPrintable(error));
        m_userId = registerAccount(m_server, "fav_user", "Fav12345", "fav@example.com");
        QVERIFY(m_userId > 0);
    }

    // The three kinds share one flow and differ in endpoints and entry format. itemIds, collects
    // and entries are parallel lists, and the test addresses the indexes 0 to 2 directly, so a new
    // row needs three items in each.
    void favouriteRoundTrip_data()
    {
        QTest::addColumn<QString>("addPath");
        QTest::addColumn<QString>("cancelPath");
        QTest::addColumn<QString>("loadPath");
        QTest::addColumn<QStringList>("itemIds");
        QTest::addColumn<QStringList>("collects");
        QTest::addColumn<QList<QJsonObject>>("entries"); // as loaded back

        // Two of the images share type 3. Cancelling "3_121" at the end must leave "3_120" in
        // place, which shows that the whole id is matched and not the type alone.
        QList<QJsonObject> images{imageEntry(3, 120), imageEntry(12, 10500), imageEntry(3, 121)};
        QTest::addRow("images") << "/AddCollectImage" << "/CancelCollectImage"
                                << "/GetUserCollectImageIdList"
                                << QStringList{"3_120", "12_10500", "3_121"}
                                << QStringList{compact(images[0]), compact(images[1]), compact(images[2])}
                                << images;
        // The id 4 is also the first digit of 40 and 41, so a server that matched ids as partial
        // text would move or remove the wrong model.
        QList<QJsonObject> models{
            {{"id", 4}, {"name", "林若溪"}, {"headImageUrl", "/images/models/4.jpg"}},
            {{"id", 40}, {"name", "陈思彤"}, {"headImageUrl", "/images/models/40.jpg"}},
            {{"id", 41}, {"name", "王梦瑶"}, {"headImageUrl", "/images/models/41.jpg"}}};
        QTest::addRow("models") << "/AddCollectName" << "/CancelCollectName" << "/GetUserCollectNameInfo"
                                << QStringList{"4", "40", "41"}
                                << QStringList{compact(models[0]), compact(models[1]), compact(models[2])}
                                << models;
        // A category is sent as its bare name and comes back as an object whose type is taken from
        // the item_id: "3" with "云裳集" loads as type 3 and type_name "云裳集".
        QList<QJsonObject> categories{{{"type", 3}, {"type_name", "云裳集"}},
                                      {{"type", 71}, {"type_name", "Nordic Light"}},
                                      {{"type", 5}, {"type_name", "雪颜阁"}}};
        QTest::addRow("categories") << "/AddCollectAlbum" << "/CancelCollectAlbum" << "/GetUserCollectAlbumInfo"
                                    << QStringList{"3", "71", "5"}
                                    << QStringList{"云裳集", "Nordic Light", "雪颜阁"} << categories;
    }

    void favouriteRoundTrip()
    {
        QFETCH(QString, addPath);
        QFETCH(QString, cancelPath);
        QFETCH(QString, loadPath);
        QFETCH(QStringList, itemIds);
        QFETCH(QStringList, collects);
        QFETCH(QList<QJsonObject>, entries);

        // Each row uses a kind that fav_user has not touched yet. Entries left by an earlier test
        // would break this and the order checks below.
        QCOMPARE(mirror(loadPath, m_userId).size(), 0);
        for (int i = 0; i < itemIds.size(); ++i)
            QCOMPARE(post(addPath, {{"user_id", m_userId}, {"item_id", itemIds[i]}, {"collect", collects[i]}})
                         .status, 200);
        // Most recent first.
        QCOMPARE(mirror(loadPath, m_userId),
                 (QJsonArray{entries[2], entries[1], entries[0]}));

        // Adding the first again moves it to the front without a second copy.
        QCOMPARE(post(addPath, {{"user_id", m_userId}, {"item_id", itemIds[0]}, {"collect", collects[0]}})
                     .status, 200);
        // The order was 2, 1, 0; adding item 0 again must give 0, 2, 1 with the size still three.
        QCOMPARE(mirror(loadPath, m_userId), (QJsonArray{entries[0], entries[2], entries[1]}));

        // A cancel request has to carry "collect" too, although an empty text will do; without the
        // key it is refused with 400, as a row of favouriteRequestsAreChecked shows.
        QCOMPARE(post(cancelPath, {{"user_id", m_userId}, {"item_id", itemIds[2]}, {"collect", ""}}).status, 200);
        // Removing what is not there is harmless.
        QCOMPARE(post(cancelPath, {{"user_id", m_userId}, {"item_id", itemIds[2]}, {"collect", ""}}).status, 200);
        QCOMPARE(mirror(loadPath, m_userId), (QJsonArray{entries[0], entries[1]}));

        // Another user's favourites are their own.
        const qint64 other = registerAccount(m_server, "fav_other_" + QString::number(itemIds.size() + loadPath.size()),
                                             "Other123", QStringLiteral("o%1@example.com").arg(loadPath.size()));
        // The names derive from the length of the load path, which is 26, 23 and 24 for the three
        // rows, so they register fav_other_29, fav_other_26 and fav_other_27. A new row whose path
        // has one of these lengths would ask for a name already taken.
        QVERIFY(other > 0);
        QCOMPARE(mirror(loadPath, other).size(), 0);
    }

    // Each row spoils one thing in an otherwise plausible request, so the status points at the
    // rule that was broken: 404 when the user does not exist, 400 when the request itself is
    // wrong.
    void favouriteRequestsAreChecked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<int>("status");
        const qint64 uid = m_userId;
        const QString entry = compact(imageEntry(3, 120));
        QTest::addRow("unknown user") << "/AddCollectImage"
            << QJsonObject{{"user_id", 987654}, {"item_id", "3_120"}, {"collect", entry}} << 404;
        QTest::addRow("user 0, signed out") << "/GetUserCollectNameInfo" << QJsonObject{{"user_id", 0}} << 404;
        // The digits are those of a real account; it is the JSON type that is refused, not the
        // value.
        QTest::addRow("user_id as text") << "/AddCollectImage"
            << QJsonObject{{"user_id", QString::number(uid)}, {"item_id", "3_120"}, {"collect", entry}} << 400;
        QTest::addRow("item_id without underscore") << "/AddCollectImage"
            << QJsonObject{{"user_id", uid}, {"item_id", "3120"}, {"collect", entry}} << 400;
        // The entry describes type 3 and image 120, so "3_121" is well formed but contradicts it.
        QTest::addRow("item_id not matching the entry") << "/AddCollectImage"
            << QJsonObject{{"user_id", uid}, {"item_id", "3_121"}, {"collect", entry}} << 400;
        QTest::addRow("entry that is not JSON") << "/AddCollectImage"
            << QJsonObject{{"user_id", uid}, {"item_id", "3_120"}, {"collect", "{type:3"}} << 400;
        QTest::addRow("model entry without a name") << "/AddCollectName"
            << QJsonObject{{"user_id", uid}, {"item_id", "4"}, {"collect", R"({"id":4,"headImageUrl":""})"}} << 400;
        // The text starts with a valid id. The server must judge the whole text and not just read
        // the leading 3.
        QTest::addRow("category id with SQL") << "/AddCollectAlbum"
            << QJsonObject{{"user_id", uid}, {"item_id", "3 OR 1=1"}, {"collect", "x"}} << 400;
        QTest::addRow("missing collect") << "/CancelCollectAlbum"
            << QJsonObject{{"user_id", uid}, {"item_id", "3"}} << 400;
        QTest::addRow("negative page start") << "/GetUserCollectImageInfo"
            << QJsonObject{{"user_id", uid}, {"startIndex", -1}, {"requestCount", 54}} << 400;
    }

    void favouriteRequestsAreChecked()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, request);
        QFETCH(int, status);
        // After favouriteRoundTrip this list holds 3_120 and 12_10500, so a wrongly accepted 3_121
        // would show up as a third entry when the list is read again below.
        const QJsonArray before = mirror("/GetUserCollectImageIdList", m_userId);
        const ServerReply result = post(path, request);
        QCOMPARE(result.status, status);
        QVERIFY(result.json().value(u"error").isString());
        QCOMPARE(mirror("/GetUserCollectImageIdList", m_userId), before);
    }

    void favouriteImagesPageByPage()
    {
        const qint64 user = registerAccount(m_server, "pager_01", "Pager123", "pager@example.com");
        QVERIFY(user > 0);
        // A user without favourites gets a regular page with a total of 0 and an empty list, not
        // an error.
        const QJsonObject first = decryptMember(post("/GetUserCollectImageInfo",
                                                     {{"user_id", user}, {"startIndex", 0}, {"requestCount", 54}})
                                                    .json().value(u"data")).object();
        QCOMPARE(first.value(u"totalCount").toInt(), 0);
        QCOMPARE(first.value(u"list").toArray().size(), 0);

        // Real albums, entries sent without a title: the catalogue supplies it.
        const QJsonObject newest = post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 60}}).json();
        // Here only the list inside a readable "data" object is encrypted. The favourites page
        // further down is the other way round: "data" is encrypted as a whole and its list is
        // plain.
        const QJsonArray albums = decryptMember(newest.value(u"data").toObject().value(u"list")).array();
        // Sixty is more than one page of 54, so the favourites must spill over to a second page.
        QCOMPARE(albums.size(), 60);
        for (const QJsonValue &album : albums) {
            QJsonObject entry = album.toObject();
            entry.insert("title", "");
            // The id must repeat the type and number of the entry, otherwise the add request is
            // refused.
            const QString id = QStringLiteral("%1_%2").arg(entry["type"].toInt()).arg(entry["imageId"].toInteger());
            QCOMPARE(post("/AddCollectImage", {{"user_id", user}, {"item_id", id}, {"collect", compact(entry)}})
                         .status, 200);
        }

        QJsonArray collected;
        // The first page brings 54 entries and the second the remaining 6, while both must report
        // the full total of 60.
        for (int start : {0, 54}) {
            const ServerReply result = post("/GetUserCollectImageInfo",
                                           {{"user_id", user}, {"startIndex", start}, {"requestCount", 54}});
            QCOMPARE(result.status, 200);
            const QJsonObject page = decryptMember(result.json().value(u"data")).object();
            QCOMPARE(page.value(u"totalCount").toInt(), 60);
            // A plain array inside the encrypted object.
            QVERIFY(page.value(u"list").isArray());
            for (const QJsonValue &entry : page.value(u"list").toArray())
                collected.append(entry);
        }
        // The albums were added newest first and favourites list the last added first, so the two
        // orders mirror each other: position 0 holds album 59 and position 59 holds album 0.
        QCOMPARE(collected.size(), 60);
        // Last added (the oldest of the sixty) comes first, with its catalogue title.
        for (int i = 0; i < 60; ++i)
            QCOMPARE(collected.at(i).toObject(), albums.at(59 - i).toObject());
    }

    void messageBoard()
    {
        QCOMPARE(post("/NoteSubmit", {{"account", "fav_user"}, {"name", "收藏者"}, {"text", "第一条留言"}}).status, 200);
        QJsonArray notes = post("/GetNotes", {}).json().value(u"data").toArray();
        // Notes are listed newest first, so the one just submitted is at the front.
        QJsonObject note = notes.first().toObject();
        QCOMPARE(note.value(u"userName").toString(), QStringLiteral("收藏者"));
        QCOMPARE(note.value(u"userNoteText").toString(), QStringLiteral("第一条留言"));
        // Until the first reply this member reads as empty text. With replies it is a string that
        // holds a JSON array, which is why it is parsed a second time below.
        QCOMPARE(note.value(u"replyList").toString(), QString());
        const qint64 index = note.value(u"index").toInteger();

        // Replies with an empty account are accepted, and the two must be kept in the order they
        // were sent.
        QCOMPARE(post("/ReplyNoteSubmit", {{"account", ""}, {"name", "游客"}, {"text", "回复一"}, {"index", index}})
                     .status, 200);
        QCOMPARE(post("/ReplyNoteSubmit", {{"account", ""}, {"name", "游客二"}, {"text", "回复二"}, {"index", index}})
                     .status, 200);
        notes = post("/GetNotes", {}).json().value(u"data").toArray();
        note = notes.first().toObject();
        // A reply neither adds a note nor moves one, so the same index is still first.
        QCOMPARE(note.value(u"index").toInteger(), index);
        const QJsonArray replies = QJsonDocument::fromJson(note.value(u"replyList").toString().toUtf8()).array();
        QCOMPARE(replies.size(), 2);
        QCOMPARE(replies.at(0)["replyName"].toString(), QStringLiteral("游客"));
        QCOMPARE(replies.at(0)["replyNoteText"].toString(), QStringLiteral("回复一"));
        QVERIFY(replies.at(0)["replyNoteTime"].isString());
        QCOMPARE(replies.at(1)["replyNoteText"].toString(), QStringLiteral("回复二"));

        const ServerReply missing = post("/ReplyNoteSubmit", {{"account", ""}, {"name", "游客"}, {"text", "无处回复"},
                                                             {"index", 99999}});
        QCOMPARE(missing.status, 404);
        // A text of blanks counts as empty and is refused.
        const ServerReply empty = post("/NoteSubmit", {{"account", ""}, {"name", "游客"}, {"text", "   "}});
        QCOMPARE(empty.status, 400);
        // The size was taken before the two refused requests, so neither may have left a note
        // behind.
        QCOMPARE(post("/GetNotes", {}).json().value(u"data").toArray().size(), notes.size());
    }

    // Many clients at once: favourites, registrations and catalogue reads interleaved.
    void concurrentClients()
    {
        // A new account makes the final count exact: what it holds at the end comes from this test
        // alone.
        const qint64 user = registerAccount(m_server, "crowd_01", "Crowd123", "crowd@example.com");
        QVERIFY(user > 0);

        // A QNetworkAccessManager opens at most six connections to one host and queues the rest,
        // so several managers are needed for more load at a time.
        constexpr int kManagers = 4;   // 4 x 6 parallel connections
        constexpr int kFavourites = 120;
        QNetworkAccessManager managers[kManagers];
        QList<QNetworkReply *> replies;
        // The index picks the manager. The callers shift it by 1, 2 or 3 so that the extra
        // requests of a round use other connections than its favourite: for i = 12 the favourite
        // goes to manager 0, the album list to 1 and the search to 2.
        auto send = [&](int i, const QString &path, const QJsonObject &body) {
            QNetworkRequest request(QUrl(m_server.baseUrl() + path));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            replies << managers[i % kManagers].post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        };
        // The loop queues 120 favourites, 30 album lists, 20 searches and 12 registrations, 182
        // requests together.
        for (int i = 0; i < kFavourites; ++i) {
            send(i, "/AddCollectImage", {{"user_id", user}, {"item_id", QStringLiteral("7_%1").arg(20000 + i)},
                                         {"collect", compact(imageEntry(7, 20000 + i))}});
            if (i % 4 == 0)
                send(i + 1, "/MostNewImage", {{"startIndex", i}, {"requestCount", 54}});
            if (i % 6 == 0)
                send(i + 2, "/SearchText", {{"text", "Vol"}, {"desc", i % 12 == 0}});
            if (i % 10 == 0) {
                // Several clients race for the same new account name.
                send(i + 3, "/UserRegister", {{"email", QStringLiteral("race%1@example.com").arg(i)},
                                              {"account", "race_account"}, {"password", "Race1234"},
                                              {"nickName", "抢注"}, {"sex", 0}});
            }
        }

        // The replies finish through the event loop, which does not run before exec(), so
        // connecting after the sending misses none of them.
        QEventLoop loop;
        int pending = static_cast<int>(replies.size());
        for (QNetworkReply *reply : replies)
            connect(reply, &QNetworkReply::finished, &loop, [&] {
                if (--pending == 0)
                    loop.quit();
            });
        // If replies are still missing after 45 seconds the loop ends anyway, and the comparison
        // of pending reports how many.
        QTimer::singleShot(45000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(pending, 0);

        int created = 0;
        for (QNetworkReply *reply : replies) {
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
            // A registration that loses the race is also answered with 200, so the winner shows
            // only in RegisterResult. Exactly one of the twelve may have it true.
            if (reply->url().path() == u"/UserRegister" && body.value(u"RegisterResult").toBool())
                ++created;
            reply->deleteLater();
        }
        QCOMPARE(created, 1);

        const QJsonArray stored = mirror("/GetUserCollectImageIdList", user);
        QCOMPARE(stored.size(), kFavourites);
        // The order of arrival is open, so only the set of ids is checked. 120 entries with 120
        // different ids mean that none was lost and none stored twice.
        QSet<qint64> ids;
        for (const QJsonValue &entry : stored)
            ids.insert(entry["imageId"].toInteger());
        QCOMPARE(ids.size(), kFavourites);
        QCOMPARE(httpPost(m_server, "/ServerInfo", QByteArray("{}")).status, 200);
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_server.stop(), 0);
    }
};

// No GUI classes are used, but concurrentClients needs the application object for its event loop
// and network access.
QTEST_GUILESS_MAIN(ServerFavouritesTest)
#include "tst_server_favourites.moc"
