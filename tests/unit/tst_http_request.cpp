// HttpRequest against a real HTTP server on 127.0.0.1: request form, answer decoding and
// every failure condition (status, time-out, redirect, size cap, body shape, transport), and
// no request sent twice.

#include "http_config.h"
#include "http_request.h"
#include "gzip_bytes.h"
#include "loopback_http_server.h"
#include "trickling_http_server.h"
#include "flooding_http_server.h"
#include "memory_tuning.h"
#include "resident_memory.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QtTest>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Response = LoopbackHttpServer::Response;


// Each test registers answers on the loopback server, sends through the shared HttpRequest
// instance, and then checks two sides: the result the callback got and the requests the server
// recorded. The client is one object for the whole run, so a test that changes its time-out, size
// cap or base URL leans on cleanup() to put them back. The post() helper blocks until the callback
// has run; tests that need several calls in flight, or a different context, call HttpRequest
// directly.
class TestHttpRequest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, while init() and cleanup() run around each
    // data row as well as each plain test.
    void initTestCase();
    void init();
    void cleanup();

    void defaultConfiguration();
    void sendsJsonPost_data();
    void sendsJsonPost();
    void goodAnswerSucceeds();
    void failingAnswers_data();
    void failingAnswers();
    void bytesFormHandsOverTheAnswerUnread_data();
    void bytesFormHandsOverTheAnswerUnread();
    void redirectIsNotFollowed_data();
    void redirectIsNotFollowed();
    void redirectLoopEndsAtOnce();
    void timeOut_data();
    void timeOut();
    void tricklingAnswerEndsAtTheDeadline_data();
    void tricklingAnswerEndsAtTheDeadline();
    void postIsSentAtMostOnce_data();
    void postIsSentAtMostOnce();
    void noConnectionIsReused();
    void sizeCap_data();
    void sizeCap();
    void hugeAnswerIsStoppedOnTheNetwork_data();
    void hugeAnswerIsStoppedOnTheNetwork();
    void concurrentCallsGetTheirOwnAnswers();
    void destroyedContextSkipsCallback();
    void badPathFailsLater();

private:
    // The result stays empty until the callback runs, which tells "no callback" apart from
    // "callback with a failure". The counter exposes a callback that runs twice, which the result
    // alone would hide because the second would overwrite the first.
    struct Outcome {
        std::optional<HttpResult> result;
        int calls = 0;
    };
    // Posts and waits for the callback (at most waitMs); the outcome counts the calls.
    std::shared_ptr<Outcome> post(const QString &path, const QJsonObject &body = {},
                                  int waitMs = 5000,
                                  HttpRequest::AnswerForm form = HttpRequest::AnswerForm::JsonObject);

    // Created in initTestCase() and kept for the whole run, so its base URL is the one cleanup()
    // can always return the client to.
    std::unique_ptr<LoopbackHttpServer> m_server;
};

std::shared_ptr<TestHttpRequest::Outcome> TestHttpRequest::post(const QString &path,
                                                                const QJsonObject &body,
                                                                int waitMs,
                                                                HttpRequest::AnswerForm form)
{
    // The callback holds its own reference to the outcome, so one that arrives after the wait has
    // run out still writes to live memory. The wait below spins the event loop, which is what lets
    // the callback run at all.
    auto outcome = std::make_shared<Outcome>();
    HttpRequest::instance()->post(path, body, this, [outcome](const HttpResult &r) {
        outcome->result = r;
        ++outcome->calls;
    }, form);
    (void)QTest::qWaitFor([&] { return outcome->calls > 0; }, waitMs);
    // Returned even when the wait ran out, with an empty result. Tests therefore check the result
    // before they read through it.
    return outcome;
}

void TestHttpRequest::initTestCase()
{
    // As the application runs: large blocks in mappings of their own (see MemoryTuning).
    MemoryTuning::keepLargeBlocksMapped();
    // The server has to exist before the variable is set, since its base URL is the value handed
    // to the client.
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->isListening());
    // The first use of the client picks the server address from the environment.
    qputenv(HttpConfig::serverUrlVariable, m_server->baseUrl().toString().toUtf8());
    // Tests that never call setBaseUrl() depend on this: the client really talks to the loopback
    // server.
    QCOMPARE(HttpRequest::instance()->baseUrl(), m_server->baseUrl());
}

void TestHttpRequest::init()
{
    // Tests compare request and connection counts with exact figures, such as 3 in
    // noConnectionIsReused(), so nothing recorded by an earlier row may remain.
    m_server->resetRecords();
}

void TestHttpRequest::cleanup()
{
    // Restored here and not at the end of each test, because a failing QVERIFY or QCOMPARE returns
    // from the test function at once and would skip anything after it.
    HttpRequest::instance()->setTimeout(HttpConfig::timeOut);
    HttpRequest::instance()->setMaxAnswerBytes(HttpConfig::maxAnswerBytes);
    // The trickling and flooding servers are locals of their tests and are gone by now; a client
    // still pointing at one would fail every later test.
    HttpRequest::instance()->setBaseUrl(m_server->baseUrl());
}

void TestHttpRequest::defaultConfiguration()
{
    HttpRequest *http = HttpRequest::instance();
    QCOMPARE(HttpConfig::timeOut, 10s);
    QCOMPARE(http->timeout(), 10s);
    // The network manager counts in milliseconds, so this is the same 10 s as above.
    QCOMPARE(http->client()->transferTimeout(), 10'000);
    // With the manual policy Qt hands a 3xx answer back instead of following it, which the
    // redirect tests below build on.
    QCOMPARE(http->client()->redirectPolicy(), QNetworkRequest::ManualRedirectPolicy);
    QCOMPARE(http->maxAnswerBytes(), qint64(32) * 1024 * 1024);
}

void TestHttpRequest::sendsJsonPost_data()
{
    QTest::addColumn<QJsonObject>("body");
    // The exact bytes expected in the request body. An empty value means the row compares only the
    // parsed JSON.
    QTest::addColumn<QByteArray>("wire");

    QTest::addRow("empty map is {}") << QJsonObject() << QByteArray("{}");
    QTest::addRow("map with text, number, bool and Chinese")
        << QJsonObject{{"account", "小明"}, {"startIndex", 20}, {"flag", true}}
        << QByteArray();
    QTest::addRow("large map (200 kB) streamed in pieces")
        << QJsonObject{{"content", QString(200 * 1024, QLatin1Char('z'))}} << QByteArray();
}

void TestHttpRequest::sendsJsonPost()
{
    QFETCH(QJsonObject, body);
    QFETCH(QByteArray, wire);
    m_server->on("/Echo", Response::json(200, R"({"code":1})"));

    const auto outcome = post("/Echo", body);
    QVERIFY(outcome->result && outcome->result->ok);

    const LoopbackHttpServer::Request req = m_server->lastRequest("/Echo");
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.path, QStringLiteral("/Echo"));
    QVERIFY(req.query.isEmpty());
    QCOMPARE(req.header("content-type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(req.header("access-control-allow-origin"), QByteArray("*"));
    // The length must count bytes, not characters: 小明 is two characters but six bytes in UTF-8.
    QCOMPARE(req.header("content-length").toInt(), req.body.size());
    // An Upgrade header is how an HTTP/1.1 client offers to switch protocol, for example to HTTP/2
    // over clear text. The request must make no such offer.
    QVERIFY(!req.headers.contains("upgrade"));
    if (!wire.isEmpty())
        QCOMPARE(req.body, wire);
    QJsonParseError error;
    const QJsonDocument sent = QJsonDocument::fromJson(req.body, &error);
    // Checked before the content, because a failed parse yields an empty object, which would
    // compare equal to the body of the empty-map row.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(sent.object(), body);
    QCOMPARE(m_server->requestCount("/Echo"), 1);
}

void TestHttpRequest::goodAnswerSucceeds()
{
    m_server->on("/ServerInfo", Response::json(200, R"({"data":{"notice":"通知","list":[1,2]},"code":0})"));

    const auto outcome = post("/ServerInfo");
    QVERIFY(outcome->result);
    const HttpResult &r = *outcome->result;
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.status, 200);
    // The code member inside the answer plays no part in ok: it is 0 here and 1 in other tests,
    // and both count as success.
    QCOMPARE(r.answer.value("code").toInt(), 0);
    const QJsonObject data = r.answer.value("data").toObject();
    QCOMPARE(data.value("notice").toString(), QStringLiteral("通知"));
    QCOMPARE(data.value("list").toArray(), (QJsonArray{1, 2}));
    QCOMPARE(outcome->calls, 1);
}

void TestHttpRequest::failingAnswers_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("errorPart");
    // 0 means the row leaves the status unchecked.
    QTest::addColumn<int>("status");

    // The body is a good JSON object, so the status alone must cause the failure, and the object
    // must still not reach the caller through the answer.
    QTest::addRow("status 500 with a JSON object body")
        << Response::json(500, R"({"data":{"notice":"x"}})") << "HTTP status 500" << 500;
    QTest::addRow("status 404") << Response::json(404, "{}") << "HTTP status 404" << 404;
    // 204 is a success status, so here the failure has to come from the empty body.
    QTest::addRow("status 204 without a body") << Response::json(204, "") << "not JSON" << 204;
    QTest::addRow("JSON array") << Response::json(200, "[1,2,3]") << "not a JSON object" << 200;
    // A bare text value may be refused either as not JSON or as not an object; the part asked for
    // leaves both open.
    QTest::addRow("JSON text value") << Response::json(200, R"("plain")") << "answer is not" << 200;
    QTest::addRow("truncated JSON") << Response::json(200, R"({"data":)") << "not JSON" << 200;
    QTest::addRow("HTML page") << Response::bytes("<html>busy</html>", "text/html")
                               << "not JSON" << 200;
    // Every string contains the empty string, so this row asks only that there is some error text.
    QTest::addRow("connection closed without an answer") << Response::drop() << "" << 0;
}

void TestHttpRequest::failingAnswers()
{
    QFETCH(Response, response);
    QFETCH(QString, errorPart);
    QFETCH(int, status);
    m_server->on("/Fail", response);

    const auto outcome = post("/Fail");
    QVERIFY(outcome->result);
    const HttpResult &r = *outcome->result;
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY2(r.error.contains(errorPart), qPrintable(r.error));
    QVERIFY(r.answer.isEmpty());
    if (status != 0)
        QCOMPARE(r.status, status);
    QCOMPARE(outcome->calls, 1);
    QTest::qWait(100); // a second send would arrive by now
    QCOMPARE(m_server->requestCount("/Fail"), 1);
}

// A caller that reads the answer itself gets its bytes as sent; the transport's failures stay
// failures, and whether the bytes are JSON is left to that caller.
void TestHttpRequest::bytesFormHandsOverTheAnswerUnread_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("body");

    // The raw string keeps the backslash. \/ is an optional escape in JSON, and Qt writes a plain
    // slash, so a body that had been parsed and written out again would differ from this one.
    const QByteArray object = R"({"data":{"list":"QUJD\/RA=="},"code":0})";
    QTest::addRow("JSON object") << Response::json(200, object) << true << object;
    // The same bytes fail as "not JSON" in failingAnswers(); in this form the call succeeds and
    // passes them on.
    QTest::addRow("truncated JSON") << Response::json(200, R"({"data":)") << true << QByteArray(R"({"data":)");
    // A failure hands over no body, even though the server sent one.
    QTest::addRow("status 500") << Response::json(500, object) << false << QByteArray();
    QTest::addRow("connection closed") << Response::drop() << false << QByteArray();
}

void TestHttpRequest::bytesFormHandsOverTheAnswerUnread()
{
    QFETCH(Response, response);
    QFETCH(bool, ok);
    QFETCH(QByteArray, body);
    m_server->on("/Bytes", response);

    const auto outcome = post("/Bytes", {}, 5000, HttpRequest::AnswerForm::Bytes);
    QVERIFY(outcome->result);
    const HttpResult &r = *outcome->result;
    QCOMPARE(r.ok, ok);
    // Error text is present exactly when the call failed.
    QCOMPARE(r.error.isEmpty(), ok);
    QCOMPARE(r.body, body);
    // Stays empty even in the row whose bytes are a good JSON object: this form fills the body and
    // nothing else.
    QVERIFY(r.answer.isEmpty());
    QCOMPARE(outcome->calls, 1);
}

void TestHttpRequest::redirectIsNotFollowed_data()
{
    QTest::addColumn<int>("status");
    // Clients that follow redirects commonly turn a POST into a GET on 301, 302 and 303 but repeat
    // it, body included, on 307 and 308. Both kinds must stop here, or the password in the body
    // could travel on to the new address.
    for (int status : {301, 302, 303, 307, 308})
        QTest::addRow("%d", status) << status;
}

void TestHttpRequest::redirectIsNotFollowed()
{
    QFETCH(int, status);
    m_server->on("/Login", Response::redirect(m_server->url("/Elsewhere").toEncoded(), status));
    // A good answer waits at the target, so a followed redirect would show up as a success as well
    // as in the request count.
    m_server->on("/Elsewhere", Response::json(200, R"({"code":1})"));

    const auto outcome = post("/Login", QJsonObject{{"password", "secret"}});
    QVERIFY(outcome->result);
    QVERIFY(!outcome->result->ok);
    QCOMPARE(outcome->result->status, status);
    QVERIFY2(outcome->result->error.contains("redirect"), qPrintable(outcome->result->error));
    QTest::qWait(100); // a followed redirect would arrive by now
    QCOMPARE(m_server->requestCount("/Login"), 1);
    QCOMPARE(m_server->requestCount("/Elsewhere"), 0);
    QCOMPARE(outcome->calls, 1);
}

void TestHttpRequest::redirectLoopEndsAtOnce()
{
    // The address redirects to itself, so a client that followed would come back again and again;
    // a count of 1 shows it stopped at the first answer.
    m_server->on("/Loop", Response::redirect(m_server->url("/Loop").toEncoded(), 302));

    const auto outcome = post("/Loop");
    QVERIFY(outcome->result);
    QVERIFY(!outcome->result->ok);
    QVERIFY2(outcome->result->error.contains("redirect"), qPrintable(outcome->result->error));
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount("/Loop"), 1);
    QCOMPARE(outcome->calls, 1);
}

void TestHttpRequest::timeOut_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("ok");

    QTest::addRow("never answers") << Response::neverAnswer() << false;
    QTest::addRow("headers, half the body, then silence")
        << Response::headersThenStall(R"({"data":{"a":"bbbbbbbbbbbbbbbb"}})", "application/json")
        << false;
    // The 100 ms delay is well inside the 600 ms that timeOut() sets, so a late answer alone is no
    // failure.
    QTest::addRow("slow answer inside the time-out")
        << Response::json(200, R"({"data":{}})").withDelay(100) << true;
}

void TestHttpRequest::timeOut()
{
    QFETCH(Response, response);
    QFETCH(bool, ok);
    m_server->on("/Slow", response);
    // Far below the 5 s that post() waits, so the client's own limit ends the call and not the
    // helper's.
    HttpRequest::instance()->setTimeout(600ms);

    QElapsedTimer clock;
    clock.start();
    const auto outcome = post("/Slow", {}, 5000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(outcome->result, "no callback within 5 s");
    QCOMPARE(outcome->result->ok, ok);
    if (!ok) {
        QVERIFY2(outcome->result->error.contains("no answer within 600 ms"),
                 qPrintable(outcome->result->error));
        // The lower bound shows that the call waited for its limit and did not fail at once for
        // another reason. The 50 ms below 600 leaves room for timer inaccuracy.
        QVERIFY2(elapsed >= 550, qPrintable(QString::number(elapsed)));
    }
    QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
    QCOMPARE(outcome->calls, 1);
    QCOMPARE(m_server->requestCount("/Slow"), 1);
}

void TestHttpRequest::tricklingAnswerEndsAtTheDeadline_data()
{
    QTest::addColumn<bool>("headersFirst");
    QTest::addRow("status line and headers trickle") << false;
    QTest::addRow("headers at once, then the body trickles") << true;
}

void TestHttpRequest::tricklingAnswerEndsAtTheDeadline()
{
    // A byte every 100 ms never trips a 600 ms idle limit; the whole answer would take ~30 s.
    QFETCH(bool, headersFirst);
    // The body is 9 + 250 + 2 = 261 bytes, about 26 s at one byte per 100 ms, before any time for
    // the headers.
    const QByteArray answer =
        TricklingHttpServer::jsonAnswer(R"({"data":")" + QByteArray(250, 'x') + R"("})");
    // The offset is where trickling begins: 0 slows everything from the status line on, while the
    // body's offset lets the headers go out at once.
    TricklingHttpServer trickle(answer, headersFirst ? TricklingHttpServer::bodyOffset(answer) : 0,
                                100ms);
    QVERIFY(trickle.isListening());
    HttpRequest::instance()->setBaseUrl(trickle.baseUrl());
    HttpRequest::instance()->setTimeout(600ms);

    QElapsedTimer clock;
    clock.start();
    const auto outcome = post("/Trickle", {}, 5000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(outcome->result, "no callback within 5 s");
    QVERIFY(!outcome->result->ok);
    QVERIFY2(outcome->result->error.contains("no answer within 600 ms"),
             qPrintable(outcome->result->error));
    // A limit that started afresh with each byte would still be running when post() gives up after
    // 5 s, so an end before 2 s proves a deadline for the whole call.
    QVERIFY2(elapsed >= 550 && elapsed < 2000, qPrintable(QString::number(elapsed)));
    // Without this, a server that stayed silent would pass too, and the test would only repeat the
    // "never answers" row of timeOut().
    QVERIFY2(trickle.bytesSent() > 0, "the answer never started");
    QCOMPARE(outcome->calls, 1);
    QCOMPARE(trickle.requestCount(), 1);
}

void TestHttpRequest::postIsSentAtMostOnce_data()
{
    QTest::addColumn<bool>("warmConnection");
    QTest::addRow("connection kept alive by an earlier call, closed as the request arrives") << true;
    QTest::addRow("new connection closed as the request arrives") << false;
}

void TestHttpRequest::postIsSentAtMostOnce()
{
    // The server reads the note and goes away before answering; a second send would be taken
    // as a second note (and succeed), so the call must fail instead.
    QFETCH(bool, warmConnection);
    m_server->on("/Warm", Response::json(200, R"({"code":1})"));
    int notes = 0;
    // Only the first request is dropped. A repeat would be answered with success, so it would turn
    // the result to ok and raise the count to 2.
    m_server->on("/NoteSubmit", [&notes](const LoopbackHttpServer::Request &) {
        return ++notes == 1 ? Response::drop() : Response::json(200, R"({"code":1})");
    });
    if (warmConnection)
        QVERIFY(post("/Warm")->result->ok);

    const auto outcome = post("/NoteSubmit", {{"content", "留言"}});
    QVERIFY2(outcome->result, "no callback within 5 s");
    QVERIFY(!outcome->result->ok);
    // The row with a dropped connection in failingAnswers() accepts any text; here the message
    // must say that the request was not repeated.
    QVERIFY2(outcome->result->error.contains("not sent again"), qPrintable(outcome->result->error));
    QTest::qWait(200); // a second send would arrive by now
    QCOMPARE(notes, 1);
    QCOMPARE(m_server->requestCount("/NoteSubmit"), 1);
    QCOMPARE(outcome->calls, 1);
}

void TestHttpRequest::noConnectionIsReused()
{
    // A kept-alive connection may be closed by the server just as the next request goes out;
    // each call therefore opens its own connection and asks the server to close it.
    m_server->on("/Echo", Response::json(200, R"({"code":1})"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(post("/Echo")->result->ok);
        QCOMPARE(m_server->lastRequest("/Echo").header("connection").toLower(), QByteArray("close"));
    }
    QCOMPARE(m_server->requestCount("/Echo"), 3);
    // The request count would be 3 on a single shared connection as well; only this count shows
    // that each call opened its own.
    QCOMPARE(m_server->connectionCount(), 3);
}

void TestHttpRequest::sizeCap_data()
{
    // Must stay equal to the cap that sizeCap() sets and to the 65536 in the error text it looks
    // for.
    constexpr qint64 cap = 64 * 1024;
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("ok");

    // {"p":"xxx...x"}: 8 bytes of frame around the padding.
    auto jsonOfSize = [](qint64 size) {
        // For the cap of 65,536 this gives 65,528 letters, which with the frame make exactly
        // 65,536 bytes.
        return QByteArray(R"({"p":")") + QByteArray(size - 8, 'x') + QByteArray(R"("})");
    };
    // The cap is inclusive: 65,536 bytes pass and 65,537 fail.
    QTest::addRow("exactly at the cap") << Response::json(200, jsonOfSize(cap)) << true;
    QTest::addRow("one byte over, with Content-Length")
        << Response::json(200, jsonOfSize(cap + 1)) << false;
    QTest::addRow("far over, with Content-Length")
        << Response::json(200, jsonOfSize(10 * cap)) << false;
    // No length is announced, so the client can stop this one only by counting what arrives.
    QTest::addRow("endless body without Content-Length") << Response::endlessBody() << false;
    // Both faults apply, and sizeCap() expects the size message: being too large takes precedence
    // over the error status.
    QTest::addRow("over the cap on an error status")
        << Response::json(500, jsonOfSize(4 * cap)) << false;
    // A few kilobytes on the wire that inflate far beyond the cap.
    QTest::addRow("gzip bomb")
        << Response::json(200, GzipBytes::compress(jsonOfSize(200 * cap))).withHeader("Content-Encoding", "gzip")
        << false;
}

void TestHttpRequest::sizeCap()
{
    QFETCH(Response, response);
    QFETCH(bool, ok);
    m_server->on("/Big", response);
    HttpRequest::instance()->setMaxAnswerBytes(64 * 1024);

    const auto outcome = post("/Big", {}, 5000);
    QVERIFY2(outcome->result, "no callback within 5 s");
    QCOMPARE(outcome->result->ok, ok);
    if (ok)
        QCOMPARE(outcome->result->answer.value("p").toString().size(), 64 * 1024 - 8);
    else if (QByteArray(QTest::currentDataTag()) == "gzip bomb") // stopped by Qt's inflate guard
        QVERIFY2(!outcome->result->error.isEmpty(), "no error text");
    else
        QVERIFY2(outcome->result->error.contains("larger than 65536 bytes"),
                 qPrintable(outcome->result->error));
    QCOMPARE(outcome->calls, 1);
}

void TestHttpRequest::hugeAnswerIsStoppedOnTheNetwork_data()
{
    QTest::addColumn<FloodingHttpServer::Framing>("framing");
    QTest::addRow("announced") << FloodingHttpServer::Framing::Announced;
    QTest::addRow("not announced, ends at close") << FloodingHttpServer::Framing::CloseDelimited;
    QTest::addRow("chunked") << FloodingHttpServer::Framing::Chunked;
}

// A 300 MB answer, at the real cap, from a server that sends as fast as it is read: the call
// fails as too large, the client reads little more than the cap (the network thread does not
// run ahead), and the process grows by far less than the answer.
void TestHttpRequest::hugeAnswerIsStoppedOnTheNetwork()
{
    QFETCH(FloodingHttpServer::Framing, framing);
    constexpr qint64 answerBytes = 300ll * 1000 * 1000;
    // This test leaves the cap as cleanup() restored it, 33,554,432 bytes.
    constexpr qint64 cap = HttpConfig::maxAnswerBytes;
    FloodingHttpServer flood(answerBytes, framing);
    QVERIFY(flood.isListening());
    HttpRequest::instance()->setBaseUrl(flood.url(QString()));

    // The peak must be reset before the call, or memory used by earlier tests would hide the
    // growth measured here.
    QVERIFY2(ResidentMemory::resetPeak(), "the kernel does not reset the resident peak");
    const qint64 before = ResidentMemory::current();
    QElapsedTimer clock;
    clock.start();
    const auto outcome = post("/Flood", {}, 10000);
    // Read straight after the call, before the checks and messages below can add to the peak.
    const qint64 growth = ResidentMemory::peak() - before;
    QVERIFY2(outcome->result, "no callback within 10 s");
    QVERIFY(!outcome->result->ok);
    QVERIFY2(outcome->result->error.contains("larger than"), qPrintable(outcome->result->error));
    QCOMPARE(outcome->calls, 1);
    qInfo("%s: %lld ms, %.1f MB sent, resident growth %.1f MB", QTest::currentDataTag(),
          qint64(clock.elapsed()), flood.bytesSent() / 1e6, growth / 1e6);
    // The cap accounts for about 33.5 MB, which leaves some 16 MB for everything else; holding the
    // whole 300 MB answer would go far past it.
    QVERIFY2(growth < 50ll * 1000 * 1000, qPrintable(QStringLiteral("grew by %1 bytes").arg(growth)));
    // Whatever the socket buffers took beyond the cap, never the bulk of the answer.
    QVERIFY2(flood.bytesSent() < cap + 32ll * 1024 * 1024,
             qPrintable(QStringLiteral("%1 bytes sent").arg(flood.bytesSent())));
    // 16 MiB is half the cap, so a client that ignored the announced length and read up to the cap
    // would fail here.
    if (framing == FloodingHttpServer::Framing::Announced) // refused at the headers
        QVERIFY2(flood.bytesSent() < 16ll * 1024 * 1024, qPrintable(QString::number(flood.bytesSent())));
    // post() returns as soon as the callback has run, and the server may notice the closed
    // connection only later, so the count is polled.
    QTRY_COMPARE(flood.abandonedCount(), 1);
}

void TestHttpRequest::concurrentCallsGetTheirOwnAnswers()
{
    // The delays are 160, 120, 80 and 40 ms, so the answers become due in the reverse order of the
    // calls. A client that matched answers to calls by arrival would mix them up.
    for (int i = 0; i < 4; ++i) {
        m_server->on(QStringLiteral("/P%1").arg(i),
                     Response::json(200, QByteArray(R"({"n":)") + QByteArray::number(i) + "}")
                         .withDelay(40 * (4 - i)));
    }
    QList<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 4; ++i) {
        auto outcome = std::make_shared<Outcome>();
        outcomes.append(outcome);
        // Called directly because the post() helper would wait for each answer, and the four calls
        // would never overlap.
        HttpRequest::instance()->post(QStringLiteral("/P%1").arg(i), {{"i", i}}, this,
                                      [outcome](const HttpResult &r) {
                                          outcome->result = r;
                                          ++outcome->calls;
                                      });
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(outcomes.cbegin(), outcomes.cend(),
                                         [](const auto &o) { return o->calls > 0; }),
                             5000);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(outcomes[i]->result->ok);
        QCOMPARE(outcomes[i]->result->answer.value("n").toInt(), i);
        QCOMPARE(outcomes[i]->calls, 1);
        const QJsonDocument sent =
            QJsonDocument::fromJson(m_server->lastRequest(QStringLiteral("/P%1").arg(i)).body);
        QCOMPARE(sent.object().value("i").toInt(), i);
    }
}

void TestHttpRequest::destroyedContextSkipsCallback()
{
    // Without the context check the time-out would deliver a failure after 300 ms.
    HttpRequest::instance()->setTimeout(300ms);
    m_server->on("/Late", Response::neverAnswer());
    auto context = std::make_unique<QObject>();
    int calls = 0;
    HttpRequest::instance()->post("/Late", {}, context.get(), [&calls](const HttpResult &) { ++calls; });
    // Waits until the request has reached the server, so that the context is destroyed while the
    // call is under way and not before it starts.
    QTRY_COMPARE(m_server->requestCount("/Late"), 1);
    context.reset();
    // Twice the time-out, so a failure that was still going to be delivered would have arrived.
    QTest::qWait(600);
    QCOMPARE(calls, 0);

    // Without a context the callback always runs.
    HttpRequest::instance()->post("/Late", {}, nullptr, [&calls](const HttpResult &r) {
        if (!r.ok)
            ++calls;
    });
    // The 300 ms time-out set above still applies, and the server never answers, so the one
    // counted call is the time-out failure.
    QTRY_COMPARE(calls, 1);
}

void TestHttpRequest::badPathFailsLater()
{
    int calls = 0;
    HttpResult got;
    auto done = [&](const HttpResult &r) { got = r; ++calls; };
    // The path lacks its leading slash, unlike the ones in the other tests.
    HttpRequest::instance()->post("ServerInfo", {}, this, done);
    // The event loop has not run since the call, so even a failure known at once must be put off.
    // A caller can finish its own set-up before its callback runs.
    QCOMPARE(calls, 0); // never synchronously
    QTRY_COMPARE(calls, 1);
    QVERIFY(!got.ok);
    QVERIFY(got.error.contains("path"));
    // The bad path is refused in the client: nothing reached the server, whose records init() had
    // cleared.
    QCOMPARE(m_server->totalRequestCount(), 0);
}

// The guiless main sets up a QCoreApplication, which gives the event loop that networking and the
// waits need without a display.
QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_http_request.moc"
