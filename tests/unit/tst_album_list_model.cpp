// Album entries, the album list model and the paged album list against a loopback server
// that hands out an encrypted catalogue page by page (and fails on request).
#include "album_entry.h"
#include "album_list_model.h"
#include "build_config.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "paged_album_list_model.h"
#include "route_manager.h"
#include "server_cipher.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>
#include <openssl/evp.h>

namespace {

QString encrypt(const QByteArray &plain) { return encryptAsServer(plain); }

// Type and number both follow from the index: album(7) has type 1 and number 10007. Types run from
// 1 to 7 and repeat, while numbers stay unique, so a test can tell from the number alone which
// album landed in which row.
QJsonObject album(int i)
{
    return QJsonObject{{"type", 1 + i % 7}, {"imageId", 10000 + i}, {"title", QStringLiteral("图集 %1").arg(i)},
                       {"coverUrl", QStringLiteral("/%1/%2/cover.jpg").arg(1 + i % 7).arg(10000 + i)}};
}

using Response = LoopbackHttpServer::Response;

// How the catalogue answers one request.
enum class Fault {
    None, Status500, BadCipher, BadEntry, NotJson, Drop,
    // Bad answers a broken or hostile server may give.
    DeepNesting, DuplicateKey, Base64Junk, CipherNotBlockMultiple, BadPadding, WrongKey, EmptyList,
    MissingList, ListNotText, TotalNotNumber, EntriesNotAList
};

// The encrypted list with the last byte of the next-to-last block flipped: the padding byte of
// the last block changes to a value above 16.
QString withBrokenPadding(const QString &encrypted)
{
    // Needs at least two cipher blocks, or the index below would be negative. The JSON of a page
    // with even one album is long enough.
    QByteArray bytes = QByteArray::fromBase64(encrypted.toLatin1());
    // With chained blocks, a bit flipped in one cipher block flips the same bit in the plain text
    // of the next. In 32 bytes the index is 15, the end of the first block; a padding byte of 0x05
    // in the second then reads 0x85, or 133, while valid padding runs from 1 to 16.
    bytes[bytes.size() - 17] = char(bytes[bytes.size() - 17] ^ 0x80);
    return QString::fromLatin1(bytes.toBase64());
}

// A catalogue of `total` albums behind "/Paged", answering every request with `fault` until
// it is cleared.
struct Catalogue {
    int total = 0;
    Fault fault = Fault::None;
    // Every request is recorded, also those answered with a fault, so a test can check the
    // startIndex of a failed page and of its retry.
    QList<QJsonObject> bodies;

    // Builds a good page first, then spoils it at the layer the fault belongs to: the entries, the
    // plain JSON, the encrypted text, the envelope around it or the HTTP answer itself. The client
    // must thus get through all layers before the bad one.
    Response answer(const LoopbackHttpServer::Request &request)
    {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        bodies << body;
        const int start = body.value("startIndex").toInt();
        const int count = body.value("requestCount").toInt();
        QJsonArray page;
        // The page is clipped to the catalogue: with 7 albums, start 6 and count 3 it holds album
        // 6 alone. A start at or past the total gives an empty array, which is still encrypted and
        // sent as a normal answer.
        for (int i = start; i < qMin(total, start + count); ++i)
            page.append(album(i));
        // The bad entry follows the good ones of the page, so a reader that kept what it had read
        // so far would wrongly deliver them.
        if (fault == Fault::BadEntry)
            page.append(QJsonObject{{"type", 1}, {"title", "没有编号"}});
        QByteArray plainList = QJsonDocument(page).toJson(QJsonDocument::Compact);
        // For album 3 the text becomes "imageId":10003,"imageId":"x","title":..., so the number
        // that counts is a text and the entry is invalid.
        if (fault == Fault::DuplicateKey) // the later value counts, as in every JSON reader here
            plainList.replace("\"title\":", "\"imageId\":\"x\",\"title\":"); // keys are written sorted
        if (fault == Fault::EntriesNotAList)
            plainList = R"({"imageId":1})";
        // Encryption comes after the changes to the plain text, so BadEntry, DuplicateKey and
        // EntriesNotAList decrypt properly and fail only when the entries are read.
        QString list = encrypt(plainList);
        // Undefined means that no fault has replaced the member. The encrypted text is filled in
        // near the end, after both switches have had their chance to alter it.
        QJsonValue listValue(QJsonValue::Undefined);
        QJsonValue totalValue = total;
        switch (fault) {
        case Fault::DeepNesting:
            // The brackets balance, so the text is well formed apart from its depth. It is sent as
            // the whole body, without the envelope or encryption.
            return Response::json(200, QByteArray(2000, '[') + QByteArray(2000, ']'));
        case Fault::Base64Junk:
            // QByteArray::fromBase64 skips characters outside the alphabet by default and would
            // recover the list unharmed. The page fails only if the client decodes strictly.
            list.insert(8, QStringLiteral("*#"));
            break;
        case Fault::CipherNotBlockMultiple:
            // Valid Base64 of 20 bytes, which is one block of 16 and a remainder of 4, so the
            // fault appears only once the client looks at the length.
            list = QString::fromLatin1(QByteArray(20, '\x5a').toBase64());
            break;
        case Fault::BadPadding:
            list = withBrokenPadding(list);
            break;
        case Fault::WrongKey:
            // Base64, length and padding are all correct here; nothing but the key and the initial
            // vector differs from what the client expects.
            list = encryptWithKey(plainList, QByteArray(32, 'k'), QByteArray(16, 'i'));
            break;
        case Fault::EmptyList:
            list.clear();
            break;
        case Fault::ListNotText:
            listValue = 5;
            break;
        case Fault::TotalNotNumber:
            totalValue = QStringLiteral("ten");
            break;
        default:
            break;
        }
        // Answered apart from the rest because the common ending below puts a "list" member into
        // every answer. EmptyList, in contrast, keeps the member and sends it with no text.
        if (fault == Fault::MissingList) {
            const QJsonObject answer{{"data", QJsonObject{{"totalCount", total}}}};
            return Response::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        }
        switch (fault) {
        case Fault::Status500:
            return Response::json(500, R"({"code":500,"error":"injected"})");
        case Fault::BadCipher:
            // Four Base64 characters give three bytes, less than a single cipher block.
            list = QStringLiteral("AAAA");
            break;
        case Fault::NotJson:
            return Response::json(200, "{\"data\":");
        case Fault::Drop:
            return Response::drop();
        default:
            break;
        }
        if (listValue.isUndefined())
            listValue = list;
        const QJsonObject answer{{"data", QJsonObject{{"totalCount", totalValue}, {"list", listValue}}}};
        return Response::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }
};

} // namespace

// One server serves all the tests and passes each request to the one catalogue. makePaged puts
// both back to their starting state, so request counts and recorded bodies belong to the model
// made last; changing the fault afterwards affects only the answers still to come.
class TestAlbumListModel : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_server;
    Catalogue m_catalogue;

    // Must come before a test sets its fault, since it replaces the whole catalogue. No request
    // goes out until loadFirstPage is called.
    std::unique_ptr<PagedAlbumListModel> makePaged(int total, int pageSize)
    {
        m_catalogue = Catalogue();
        m_catalogue.total = total;
        m_server.resetRecords();
        auto model = std::make_unique<PagedAlbumListModel>();
        model->setEndpoint(QStringLiteral("/Paged"));
        model->setPageSize(pageSize);
        // The model is also the tester's parent, so the tester lives and dies with it. It watches
        // the model's signals and fails the running test if rows are inserted or removed
        // inconsistently.
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
        return model;
    }

    // Call it with a page on its way. The spy is made after the request has started, which works
    // because the answer is handled in the event loop, and that runs only inside wait. If the page
    // had finished earlier, this would time out and return false.
    static bool waitForPage(PagedAlbumListModel *model)
    {
        QSignalSpy finished(model, &PagedAlbumListModel::pageFinished);
        return finished.wait(5000);
    }

    // The extra cell is the last row, so the model must have its footer switched on; otherwise
    // this would read an album.
    static QString footer(const AlbumListModel *model)
    {
        return model->index(model->rowCount() - 1).data(AlbumListModel::FooterTextRole).toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // The handler looks at the catalogue again for each request, which lets a test switch the
        // fault on or off between two pages of the same model.
        m_server.on(QStringLiteral("/Paged"), [this](const LoopbackHttpServer::Request &r) { return m_catalogue.answer(r); });
        HttpRequest::instance()->setBaseUrl(m_server.baseUrl());
        // Shorter than the 5000 ms that waitForPage allows, so a request that times out still
        // reports its failure within the wait.
        HttpRequest::instance()->setTimeout(std::chrono::milliseconds(3000));
    }

    // Both numbers must be present and whole, and a number written as text is refused. Title and
    // cover are optional, with null read as missing, but a title of another kind spoils the entry.
    void entryFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("coverUrl");
        QTest::addRow("complete, extra member ignored")
            << QByteArray(R"({"type":3,"imageId":10005,"title":"夏日","coverUrl":"/3/10005/cover.jpg","extra":1})")
            << true << "夏日" << "/3/10005/cover.jpg";
        QTest::addRow("missing title, null cover") << QByteArray(R"({"type":3,"imageId":7,"coverUrl":null})") << true << "" << "";
        QTest::addRow("empty cover kept empty") << QByteArray(R"({"type":3,"imageId":7,"title":"t","coverUrl":""})") << true << "t" << "";
        QTest::addRow("album number as text") << QByteArray(R"({"type":3,"imageId":"7","title":"t","coverUrl":""})") << false << "" << "";
        QTest::addRow("fractional type") << QByteArray(R"({"type":3.5,"imageId":7})") << false << "" << "";
        QTest::addRow("missing type") << QByteArray(R"({"imageId":7})") << false << "" << "";
        QTest::addRow("title not a text") << QByteArray(R"({"type":3,"imageId":7,"title":[1]})") << false << "" << "";
        QTest::addRow("not an object") << QByteArray(R"([1,2])") << false << "" << "";
    }

    void entryFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // The array branch serves the row "not an object", which has to reach fromJson as a value
        // of the wrong kind.
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        QString error;
        const std::optional<AlbumEntry> entry = AlbumEntry::fromJson(value, &error);
        QCOMPARE(entry.has_value(), valid);
        if (!valid) {
            QVERIFY(!error.isEmpty());
            // A refused entry has no fields to compare, so the title and cover columns are not
            // even fetched for it.
            return;
        }
        QFETCH(QString, title);
        QFETCH(QString, coverUrl);
        const QVariantMap ref = entry->toAlbumRef();
        // The reference holds exactly these four keys, in the sorted order of a QVariantMap; the
        // "extra" member of the first row must not slip through.
        QCOMPARE(QStringList(ref.keys()), (QStringList{"coverUrl", "imageId", "title", "type"}));
        QCOMPARE(ref.value("type").toInt(), 3);
        QCOMPARE(ref.value("title").toString(), title);
        QCOMPARE(ref.value("coverUrl").toString(), coverUrl);
    }

    // A list is read as a whole or not at all: good albums on both sides of the bad one do not
    // save it, and the error names the missing member.
    void listWithOneBadElementFails()
    {
        const QJsonArray list{album(1), QJsonObject{{"type", 1}}, album(2)};
        QString error;
        QVERIFY(!AlbumEntry::listFromJson(list, &error));
        QVERIFY(error.contains("imageId"));
        QCOMPARE(AlbumEntry::listFromJson(QJsonArray{album(1), album(2)})->size(), 2);
    }

    void modelRolesFooterAndOpening()
    {
        AlbumListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setEntries({*AlbumEntry::fromJson(album(1)), *AlbumEntry::fromJson(album(2))});
        QCOMPARE(model.rowCount(), 2);
        model.setHasFooter(true);
        model.setFixedFooterText(QStringLiteral("到底了"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(1).data(AlbumListModel::ImageIdRole).toInt(), 10002);
        QCOMPARE(model.index(1).data(AlbumListModel::IsFooterRole).toBool(), false);
        QCOMPARE(model.index(2).data(AlbumListModel::IsFooterRole).toBool(), true);
        QCOMPARE(footer(&model), QStringLiteral("到底了"));
        // New albums go in before the extra cell. rowCount rises from 3 to 4 with the cell
        // included, while count gives the 3 albums alone.
        model.appendEntries({*AlbumEntry::fromJson(album(3))});
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.count(), 3);

        QSignalSpy pushes(RouteManager::instance(), &RouteManager::pushRequested);
        // Index 2 is album(3), the one just appended. Opening works by asking the shared
        // RouteManager for a push, so the spy sees it without any screen.
        QVERIFY(model.openAlbum(2));
        QCOMPARE(pushes.count(), 1);
        const QVariantMap route = pushes.first().first().toMap();
        QCOMPARE(route.value("name").toString(), QStringLiteral("/BigImage"));
        // The target page receives the same map that toAlbumRef makes, which ties the route's
        // arguments to the entry's own format.
        QCOMPARE(route.value("arguments").toMap(), AlbumEntry::fromJson(album(3))->toAlbumRef());
        QVERIFY(!model.openAlbum(3)); // the extra cell opens nothing
        QCOMPARE(pushes.count(), 1);
    }

    // The number of requests is the total divided by the page size, rounded up: 7 albums by 3
    // start at 0, 3 and 6. With 6 by 3 there are two, as the known total makes a third, empty page
    // needless.
    void paging_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("requests");
        QTest::addRow("total a multiple of the page size") << 6 << 3 << 2;
        QTest::addRow("last page short") << 7 << 3 << 3;
        QTest::addRow("one short page") << 2 << 5 << 1;
    }

    // Pages arrive in order until entries reach totalCount; then "到底了" and no more requests.
    void paging()
    {
        QFETCH(int, total);
        QFETCH(int, pageSize);
        QFETCH(int, requests);
        auto model = makePaged(total, pageSize);
        QCOMPARE(model->status(), AlbumListModel::Idle);
        model->loadFirstPage();
        QCOMPARE(model->status(), AlbumListModel::Loading);
        QVERIFY(waitForPage(model.get()));
        QCOMPARE(model->status(), AlbumListModel::Ready);
        QCOMPARE(model->totalCount(), total);
        model->loadFirstPage(); // drawn again: a delivered first page is never reloaded
        // reachedEnd returns true when it has sent for another page, and false once all entries
        // are there. Each round must wait for its page, because a call during loading starts
        // nothing.
        while (model->reachedEnd())
            QVERIFY(waitForPage(model.get()));
        QCOMPARE(m_server.requestCount("/Paged"), requests);
        QCOMPARE(model->count(), total);
        QCOMPARE(model->nextStart(), total);
        // One row per album and one for the end cell.
        QCOMPARE(model->rowCount(), total + 1);
        QCOMPARE(footer(model.get()), QStringLiteral("到底了"));
        for (int i = 0; i < requests; ++i)
            QCOMPARE(m_catalogue.bodies.at(i).value("startIndex").toInt(), i * pageSize);
        for (int row = 0; row < total; ++row)
            QCOMPARE(model->index(row).data(AlbumListModel::ImageIdRole).toInt(), 10000 + row);
        model->onScrollUpdate(900, 900);
        // A request that should not happen needs a moment to reach the server; checking the count
        // at once would prove nothing.
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount("/Paged"), requests);
    }

    // An empty first page counts as delivered, with status Ready, yet not as final: there is
    // nothing to keep, so the next draw asks again. Scrolling to the end does not.
    void emptyListShowsOnlyTheEndCellAndReloadsOnNextDraw()
    {
        auto model = makePaged(0, 54);
        model->loadFirstPage();
        QVERIFY(waitForPage(model.get()));
        QCOMPARE(model->status(), AlbumListModel::Ready);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(footer(model.get()), QStringLiteral("到底了"));
        QVERIFY(!model->reachedEnd());
        model->loadFirstPage();
        QVERIFY(waitForPage(model.get()));
        QCOMPARE(m_server.requestCount("/Paged"), 2);
    }

    void nextPageOnlyAtTheEndAndOnlyOnce()
    {
        auto model = makePaged(10, 4);
        model->loadFirstPage();
        QVERIFY(waitForPage(model.get()));
        QCOMPARE(footer(model.get()), QStringLiteral("上拉加载更多"));
        // The first argument is the offset and the second the furthest offset possible, so 699 of
        // 700 is one pixel short.
        model->onScrollUpdate(699, 700); // close to the end is not the end
        QCOMPARE(model->loading(), false);
        model->onScrollUpdate(700, 700);
        // 705 lies past the end, as when a view overshoots, and would count as an arrival if no
        // page were under way.
        model->onScrollUpdate(705, 700); // a second quick arrival while the page is out
        QVERIFY(model->loading());
        QCOMPARE(footer(model.get()), QStringLiteral("努力加载中..."));
        QCOMPARE(model->index(model->rowCount() - 1).data(AlbumListModel::FooterBusyRole).toBool(), true);
        QVERIFY(waitForPage(model.get()));
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount("/Paged"), 2);
        // Two pages of 4 out of 10 albums: some remain, so the cell goes back to inviting another
        // pull.
        QCOMPARE(model->count(), 8);
        QVERIFY(!model->loading());
        QCOMPARE(footer(model.get()), QStringLiteral("上拉加载更多"));
    }

    void failedNextPageAllowsARetry_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addRow("status 500") << Fault::Status500;
        QTest::addRow("undecryptable list") << Fault::BadCipher;
        QTest::addRow("entry without album number") << Fault::BadEntry;
        QTest::addRow("answer not JSON") << Fault::NotJson;
        QTest::addRow("connection dropped") << Fault::Drop;
        QTest::addRow("nested 2000 deep") << Fault::DeepNesting;
        QTest::addRow("duplicate key, the later one bad") << Fault::DuplicateKey;
        QTest::addRow("junk characters in the Base64") << Fault::Base64Junk;
        QTest::addRow("ciphertext not a multiple of 16") << Fault::CipherNotBlockMultiple;
        QTest::addRow("bad padding") << Fault::BadPadding;
        QTest::addRow("encrypted with another key") << Fault::WrongKey;
        QTest::addRow("empty list member") << Fault::EmptyList;
        QTest::addRow("list member missing") << Fault::MissingList;
        QTest::addRow("list member a number") << Fault::ListNotText;
        QTest::addRow("total a text") << Fault::TotalNotNumber;
        QTest::addRow("entries not a list") << Fault::EntriesNotAList;
    }

    void failedNextPageAllowsARetry()
    {
        QFETCH(Fault, fault);
        auto model = makePaged(9, 3);
        model->loadFirstPage();
        QVERIFY(waitForPage(model.get()));
        // Set only after the first page has arrived, so three albums are already on show when the
        // second page fails.
        m_catalogue.fault = fault;
        // Made before the request and kept, unlike the spy inside waitForPage, because the
        // arguments of the signal are examined afterwards; the second one is the error text.
        QSignalSpy finished(model.get(), &PagedAlbumListModel::pageFinished);
        QVERIFY(model->reachedEnd());
        QVERIFY(finished.wait(5000));
        QVERIFY(!finished.first().at(1).toString().isEmpty());
        // Nothing lost, nothing stuck: the cell tells of the failure and invites another try.
        QCOMPARE(model->count(), 3);
        // The start moves on only with a delivered page. Had it advanced to 6 here, the retry
        // would leave out albums 3 to 5.
        QCOMPARE(model->nextStart(), 3);
        QVERIFY(!model->loading());
        // A later page's failure is told in the extra cell alone. Status Error is kept for a
        // failed first load, when there are no albums to show.
        QCOMPARE(model->status(), AlbumListModel::Ready);
        QCOMPARE(footer(model.get()), QStringLiteral("加载失败, 点击重试"));
        QVERIFY(model->footerFailed());

        m_catalogue.fault = Fault::None;
        // Arriving at the end again is a retry too, without a tap on the cell.
        model->onScrollUpdate(400, 400);
        QVERIFY(model->loading());
        QVERIFY(waitForPage(model.get()));
        QCOMPARE(model->count(), 6);
        QCOMPARE(m_catalogue.bodies.last().value("startIndex").toInt(), 3);
    }

    // The failure cell is tapped: the same page is asked for again; once it arrives the cell
    // speaks of paging again.
    void tappingTheFailureCellRetries()
    {
        auto model = makePaged(9, 3);
        model->loadFirstPage();
        QVERIFY(waitForPage(model.get()));
        QVERIFY(!model->footerFailed());
        QVERIFY(!model->retryFooter()); // nothing failed: a tap asks for nothing
        QVERIFY(!model->loading());
        // Three albums here, which is also the startIndex that the repeated request must carry.
        const int before = model->count();
        m_catalogue.fault = Fault::Status500;
        QVERIFY(model->reachedEnd());
        QVERIFY(waitForPage(model.get()));
        QVERIFY(model->footerFailed());
        QCOMPARE(footer(model.get()), QStringLiteral("加载失败, 点击重试"));

        m_catalogue.fault = Fault::None;
        QVERIFY(model->retryFooter());
        QVERIFY(model->loading());
        QVERIFY(!model->footerFailed());
        QCOMPARE(footer(model.get()), QStringLiteral("努力加载中..."));
        QVERIFY(waitForPage(model.get()));
        QCOMPARE(model->count(), before + 3);
        QCOMPARE(m_catalogue.bodies.last().value("startIndex").toInt(), before);
        QVERIFY(!model->footerFailed());
        // After the retry 6 of the 9 albums are there, so the cell invites to pull for more.
        QCOMPARE(footer(model.get()), model->count() == 9 ? QStringLiteral("到底了") : QStringLiteral("上拉加载更多"));
    }

    void failedFirstLoadShowsTheErrorAndRepeatsOnNextDraw()
    {
        auto model = makePaged(5, 3);
        m_catalogue.fault = Fault::Status500;
        model->loadFirstPage();
        QVERIFY(waitForPage(model.get()));
        QCOMPARE(model->status(), AlbumListModel::Error);
        QVERIFY(model->errorText().startsWith(QStringLiteral("Error: ")));
        // "Error: " is 7 characters long, so this demands that some explanation follows it.
        QVERIFY(model->errorText().size() > 7);
        QCOMPARE(model->totalCount(), 0);
        // Paging on needs a delivered first page; after a failed one only loadFirstPage asks
        // again.
        QVERIFY(!model->reachedEnd());
        m_catalogue.fault = Fault::None;
        model->loadFirstPage();
        QCOMPARE(model->status(), AlbumListModel::Loading);
        QVERIFY(waitForPage(model.get()));
        QCOMPARE(model->status(), AlbumListModel::Ready);
        QCOMPARE(model->count(), 3);
    }

    void requestCarriesPagingAndTheScreensKeys()
    {
        auto model = makePaged(5, 3);
        // The screen's keys are sent along, but paging keys belong to the model: startIndex 99
        // must give way to 0, while type 12 goes through.
        model->setExtraRequest({{"type", 12}, {"startIndex", 99}});
        model->loadFirstPage();
        QVERIFY(waitForPage(model.get()));
        const QJsonObject body = m_catalogue.bodies.first();
        QCOMPARE(body.value("type").toInt(), 12);
        QCOMPARE(body.value("startIndex").toInt(), 0);
        QCOMPARE(body.value("requestCount").toInt(), 3);
    }

    void returnsToTheLastOffsetAfterAnAppendedPage()
    {
        auto model = makePaged(8, 4);
        model->setRestoresOffset(true);
        model->loadFirstPage();
        QVERIFY(waitForPage(model.get()));
        QSignalSpy restore(model.get(), &PagedAlbumListModel::restoreOffsetRequested);
        // At the end of the content, so this both records the offset and asks for the second page.
        model->onScrollUpdate(812.5, 812.5);
        QCOMPARE(model->lastOffset(), 812.5);
        QElapsedTimer clock;
        QVERIFY(waitForPage(model.get()));
        // Started once the page has finished, so it measures the pause between the new rows and
        // the request to scroll back. The restore spy already exists by then; if the signal came
        // together with the page, the wait below would miss it and fail.
        clock.start();
        QVERIFY(restore.wait(1000));
        QVERIFY(clock.elapsed() >= 25);
        QCOMPARE(restore.first().first().toReal(), 812.5);

        // At the top (offset not above 1 pixel) nothing is asked.
        auto top = makePaged(8, 4);
        top->setRestoresOffset(true);
        top->loadFirstPage();
        QVERIFY(waitForPage(top.get()));
        QSignalSpy none(top.get(), &PagedAlbumListModel::restoreOffsetRequested);
        // 0.5 of 0.5 is still the end, so the page is fetched as usual and only the return to the
        // offset is left out.
        top->onScrollUpdate(0.5, 0.5);
        QVERIFY(waitForPage(top.get()));
        // Longer than the pause before such a request, so that a wrong one would have been
        // counted.
        QTest::qWait(100);
        QCOMPARE(none.count(), 0);
    }

    // A page is read (decrypted and parsed) on a worker. A list closed while its page is being
    // read gets nothing delivered and nothing breaks; a list kept open gets its page.
    void closedWhileItsPageIsReadGetsNothing_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addRow("closed during the read") << true;
        QTest::addRow("kept open") << false;
    }

    void closedWhileItsPageIsReadGetsNothing()
    {
        QFETCH(bool, closed);
        auto model = makePaged(40, 20);
        QSignalSpy finished(model.get(), &PagedAlbumListModel::pageFinished);

        // Every worker of the pool is held busy, so the page waits to be read until released.
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // With the pool cut to one thread, a single blocked task is enough to hold back all
        // further work.
        pool->setMaxThreadCount(1);
        QSemaphore busy;
        QSemaphore gate;
        pool->start([&] {
            busy.release();
            gate.acquire();
        });
        // Waits until the blocking task really runs. Only then is it certain that the page's
        // reading queues up behind it.
        QVERIFY(busy.tryAcquire(1, 5000));

        model->loadFirstPage();
        QTRY_COMPARE(m_server.requestCount(QStringLiteral("/Paged")), 1);
        QTest::qWait(300); // the answer arrives; its reading waits for a worker
        // The server has answered but nothing is delivered, which shows that the reading is not
        // done on the calling thread.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(model->status(), AlbumListModel::Loading);

        // A QPointer turns null when its object is destroyed, so it can still be asked about a
        // list that is gone.
        QPointer<PagedAlbumListModel> list = model.get();
        if (closed)
            model.reset();
        // Released only after the list was closed, so the reading takes place when its receiver no
        // longer exists. The task refers to the two local semaphores, so the pool must be done
        // before this function ends.
        gate.release();
        QVERIFY(pool->waitForDone(5000));
        // The global pool is shared by the whole process; left at one thread, it would slow down
        // whatever runs next.
        pool->setMaxThreadCount(threads);
        QTest::qWait(100); // anything posted back is delivered by now

        if (closed) {
            QVERIFY(!list);
        } else {
            // The result comes back to this thread through the event loop, so the open list may
            // need a little more time.
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(model->count(), 20);
            QCOMPARE(model->status(), AlbumListModel::Ready);
        }
    }
};

QTEST_GUILESS_MAIN(TestAlbumListModel)
#include "tst_album_list_model.moc"
