// fotarium-server against hostile peers: connection limits and deadlines, the body limit
// while reading, login throttling, e-mail codes, session ends, and the warning off the
// loopback. Each limit is shown at a small scale: the servers here run with short
// deadlines and low counts set in their configuration.

#include "server_harness.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

const QByteArray kInfoRequest = "POST /ServerInfo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";

// A raw connection from a chosen loopback address, driven step by step.
class Peer {
public:
    bool open(const ServerProcess &server, const QString &source)
    {
        if (!m_socket.bind(QHostAddress(source)))
            return false;
        m_socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.port()));
        return m_socket.waitForConnected(5000);
    }
    void send(const QByteArray &bytes)
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return;
        m_socket.write(bytes);
        m_socket.flush();
    }
    bool isOpen()
    {
        m_socket.waitForReadyRead(0);
        m_received += m_socket.readAll();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    // Waits up to timeoutMs for the server to close; true when it did.
    bool waitClosed(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
            m_socket.waitForReadyRead(20);
            m_received += m_socket.readAll();
        }
        m_received += m_socket.readAll();
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }
    // Waits until `count` whole answers (with Content-Length) are in, or timeoutMs.
    QList<QByteArray> answers(int count, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const QList<QByteArray> found = split();
            if (found.size() >= count || timer.elapsed() > timeoutMs
                || m_socket.state() != QAbstractSocket::ConnectedState)
                return found;
            m_socket.waitForReadyRead(20);
            m_received += m_socket.readAll();
        }
    }
    QByteArray received() const { return m_received; }

private:
    QList<QByteArray> split() const
    {
        QList<QByteArray> out;
        qsizetype at = 0;
        for (;;) {
            const qsizetype end = m_received.indexOf("\r\n\r\n", at);
            if (end < 0)
                return out;
            const QByteArray head = m_received.mid(at, end - at);
            static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
            const auto match = length.match(QString::fromLatin1(head));
            const qsizetype bodyLength = match.hasMatch() ? match.captured(1).toLongLong() : 0;
            if (m_received.size() < end + 4 + bodyLength)
                return out;
            out << m_received.mid(at, end + 4 + bodyLength - at);
            at = end + 4 + bodyLength;
        }
    }

    QTcpSocket m_socket;
    QByteArray m_received;
};

std::unique_ptr<Peer> openPeer(const ServerProcess &server, const QString &source)
{
    auto peer = std::make_unique<Peer>();
    if (!peer->open(server, source))
        return nullptr;
    return peer;
}

QJsonObject decrypted(const ServerReply &reply)
{
    return decryptMember(reply.json().value(u"data")).object();
}

} // namespace

class ServerLimitsTest : public QObject {
    Q_OBJECT

private:
    // Short deadlines and low counts.
    ServerProcess m_small;
    // Default counts, so that hundreds of connections from one address stay open.
    ServerProcess m_wide;

    ServerReply post(const QString &path, const QJsonObject &body, const QString &source)
    {
        return rawPost(m_small, path, body, source);
    }

    QJsonObject login(const QString &account, const QString &email, const QString &password,
                      const QString &source)
    {
        const ServerReply reply = post("/UserLoginCheck",
                                       {{"account", account}, {"email", email}, {"password", password}}, source);
        if (reply.status != 200)
            return {};
        return decrypted(reply);
    }

    bool registered(const QString &account, const QString &email, const QString &source = QStringLiteral("127.0.0.1"))
    {
        const ServerReply reply = post("/UserRegister", {{"email", email}, {"account", account},
                                                         {"password", "Right123"}, {"nickName", "测试"}, {"sex", 0}},
                                       source);
        return reply.status == 200 && reply.json().value(u"RegisterResult").toBool();
    }

private slots:
    void initTestCase()
    {
        // Hundreds of sockets below.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);

        m_small.setConfig(QJsonObject{{"limits", QJsonObject{
            {"connections_per_address", 4},
            {"idle_ms", 600},
            {"header_ms", 800},
            {"request_ms", 1500},
            {"login_account_free", 2},
            {"login_account_lock", 5},
            {"login_address_free", 4},
            {"login_address_lock", 6},
            {"login_delay_ms", 300},
            {"login_lock_ms", 2500},
            {"email_code_ms", 1500},
            {"codes_per_email", 3},
            {"codes_per_address", 5},
            {"code_window_ms", 60000},
            {"session_idle_s", 1},
            {"session_max_s", 4},
        }}});
        m_wide.setConfig(QJsonObject{{"limits", QJsonObject{{"connections_per_address", 2000},
                                                            {"header_ms", 4000}}}});
        QString error;
        QVERIFY2(m_small.start(&error), qPrintable(error));
        QVERIFY2(m_wide.start(&error), qPrintable(error));
    }

    // --- connections -----------------------------------------------------------------

    // Bytes keep coming, but the header is due a fixed time after its first byte.
    void trickledRequestMeetsItsDeadline_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("drip");
        QTest::addColumn<int>("deadlineMs");
        QTest::addRow("header") << QByteArray("POST /ServerInfo HTTP/1.1\r\n") << QByteArray("X") << 800;
        QTest::addRow("body") << QByteArray("POST /ServerInfo HTTP/1.1\r\nContent-Length: 1000\r\n\r\n")
                              << QByteArray(" ") << 1500;
    }

    void trickledRequestMeetsItsDeadline()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, drip);
        QFETCH(int, deadlineMs);
        auto peer = openPeer(m_small, "127.0.0.2");
        QVERIFY(peer);
        QElapsedTimer timer;
        timer.start();
        peer->send(start);
        while (peer->isOpen() && timer.elapsed() < 6000) {
            peer->send(drip);
            QTest::qWait(100);
        }
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(!peer->isOpen(), "the trickling connection is still open after 6 s");
        QVERIFY2(elapsed >= deadlineMs - 50 && elapsed < deadlineMs + 1000, qPrintable(QString::number(elapsed)));
        QVERIFY2(peer->received().startsWith("HTTP/1.1 408 "), peer->received().constData());
    }

    void idleConnectionIsClosed_data()
    {
        QTest::addColumn<bool>("afterAnAnswer");
        QTest::addRow("new connection") << false;
        QTest::addRow("kept alive after an answer") << true;
    }

    void idleConnectionIsClosed()
    {
        QFETCH(bool, afterAnAnswer);
        auto peer = openPeer(m_small, "127.0.0.2");
        QVERIFY(peer);
        if (afterAnAnswer) {
            peer->send(kInfoRequest);
            const QList<QByteArray> answers = peer->answers(1, 5000);
            QCOMPARE(answers.size(), 1);
            QVERIFY(answers.first().startsWith("HTTP/1.1 200 "));
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(peer->waitClosed(5000));
        QVERIFY2(timer.elapsed() >= 500 && timer.elapsed() < 1600, qPrintable(QString::number(timer.elapsed())));
    }

    // Over the per-address limit, a new connection takes the place of the oldest idle or
    // half-sent one of its address; other addresses are not touched.
    void connectionsPerAddressAreCapped()
    {
        auto neighbour = openPeer(m_small, "127.0.0.4");
        QVERIFY(neighbour);
        neighbour->send("POST /ServerInfo HTTP/1.1\r\n");
        std::vector<std::unique_ptr<Peer>> flood;
        for (int i = 0; i < 10; ++i) {
            flood.push_back(openPeer(m_small, "127.0.0.3"));
            QVERIFY(flood.back());
            flood.back()->send("POST /ServerInfo HTTP/1.1\r\n");
            QTest::qWait(10);
        }
        QTest::qWait(200);
        QList<int> open;
        for (int i = 0; i < 10; ++i)
            if (flood[i]->isOpen())
                open << i;
        QCOMPARE(open, (QList<int>{6, 7, 8, 9}));
        QVERIFY(neighbour->isOpen());

        // A whole request from the crowded address is still served, and so is the neighbour.
        auto late = openPeer(m_small, "127.0.0.3");
        QVERIFY(late);
        late->send(kInfoRequest);
        const QList<QByteArray> answers = late->answers(1, 3000);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().startsWith("HTTP/1.1 200 "));
        neighbour->send("Content-Length: 2\r\n\r\n{}");
        QCOMPARE(neighbour->answers(1, 3000).size(), 1);
    }

    // More trickling or idle connections than there are workers: the server still answers
    // at once.
    void slowAndIdleCrowdsLeaveTheServerAnswering_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("trickle");
        QTest::addRow("300 trickling headers") << 300 << true;
        QTest::addRow("600 idle connections") << 600 << false;
    }

    void slowAndIdleCrowdsLeaveTheServerAnswering()
    {
        QFETCH(int, count);
        QFETCH(bool, trickle);
        std::vector<std::unique_ptr<Peer>> crowd;
        for (int i = 0; i < count; ++i) {
            crowd.push_back(openPeer(m_wide, "127.0.0.5"));
            QVERIFY2(crowd.back(), qPrintable(QString::number(i)));
            if (trickle)
                crowd.back()->send("POST /ServerInfo HTTP/1.1\r\n");
        }
        for (int round = 0; round < 5; ++round) {
            if (trickle)
                for (auto &peer : crowd)
                    peer->send("X");
            const ServerReply reply = rawPost(m_wide, "/ServerInfo", {}, "127.0.0.1");
            QCOMPARE(reply.status, 200);
            QVERIFY2(reply.elapsedMs < 1000, qPrintable(QString::number(reply.elapsedMs)));
        }
        int stillOpen = 0;
        for (auto &peer : crowd)
            stillOpen += peer->isOpen() ? 1 : 0;
        QCOMPARE(stillOpen, count); // they were held, not dropped, while others were served
    }

    // A chunked body is refused while the sender is still sending, at the chunk that takes
    // it over the limit, or once its framing alone outweighs twice the limit: nothing waits
    // for the rest, nothing holds it whole.
    void chunkedBodyIsRefusedWhileBeingRead_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<int>("count");
        QTest::addRow("17 chunks of 64 KiB") << "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n" << 17;
        QTest::addRow("one-byte chunks with long extensions")
            << "1;" + QByteArray(1000, 'x') + "\r\na\r\n" << 2200;
    }

    void chunkedBodyIsRefusedWhileBeingRead()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(int, count);
        auto peer = openPeer(m_small, "127.0.0.6");
        QVERIFY(peer);
        peer->send("POST /ServerInfo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");
        QByteArray body;
        for (int i = 0; i < count; ++i)
            body += chunk;
        for (qsizetype at = 0; at < body.size() && peer->isOpen(); at += 0x10000)
            peer->send(body.mid(at, 0x10000));
        QVERIFY(peer->waitClosed(5000));
        QVERIFY2(peer->received().startsWith("HTTP/1.1 413 "), peer->received().left(200).constData());
        QVERIFY(peer->received().contains("\"error\""));
    }

    // The connection layer hands whole requests on exactly: tiny chunks, two requests in
    // one write, and a client that waits for "100 Continue".
    void requestsArriveWholeAndInOrder()
    {
        QByteArray chunked = "POST /SearchText HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (const char c : QByteArray(R"({"text": "Nordic", "desc": true})"))
            chunked += "1\r\n" + QByteArray(1, c) + "\r\n";
        chunked += "0\r\n\r\n";
        auto peer = openPeer(m_small, "127.0.0.6");
        QVERIFY(peer);
        peer->send(chunked + kInfoRequest);
        const QList<QByteArray> answers = peer->answers(2, 5000);
        QCOMPARE(answers.size(), 2);
        QVERIFY(answers[0].startsWith("HTTP/1.1 200 "));
        QVERIFY(answers[0].contains("\"data\":\""));
        QVERIFY(answers[1].startsWith("HTTP/1.1 200 "));
        QVERIFY(answers[1].contains("image_server_list"));

        auto waiting = openPeer(m_small, "127.0.0.6");
        QVERIFY(waiting);
        waiting->send("POST /ServerInfo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT((waiting->isOpen(), waiting->received().startsWith("HTTP/1.1 100 Continue\r\n\r\n")), 3000);
        waiting->send("{}");
        QTRY_VERIFY_WITH_TIMEOUT((waiting->isOpen(), waiting->received().contains("HTTP/1.1 200 ")), 3000);
        QCOMPARE(waiting->received().count("HTTP/1.1 100"), 1);
    }

    // --- login throttling ------------------------------------------------------------

    // Two failures are answered as they come; then each check waits (300 ms, doubled per
    // failure), earlier ones are refused unchecked; from the fifth failure every check is
    // refused until 2.5 s after the last one. A refusal is a login check answer.
    void wrongPasswordsAreSlowedThenRefused()
    {
        const QString source = QStringLiteral("127.0.0.11");
        QVERIFY(registered("guarded_1", "guarded@example.com"));
        auto refused = [](const QJsonObject &answer) {
            return !answer.value(u"PasswordCorrect").toBool() && answer.value(u"retryAfter").toInteger() > 0
                   && answer.value(u"errorInfo").toString().contains(u"登录失败次数过多");
        };
        for (int i = 0; i < 2; ++i) {
            const QJsonObject answer = login("guarded_1", "", "Wrong999", source);
            QCOMPARE(answer.value(u"UserExist").toBool(), true);
            QCOMPARE(answer.value(u"PasswordCorrect").toBool(), false);
            QVERIFY(!answer.contains(u"retryAfter"));
        }
        // Too early: refused, even with the right password, and by e-mail address too.
        QVERIFY(refused(login("guarded_1", "", "Right123", source)));
        QVERIFY(refused(login("", "GUARDED@example.com", "Right123", source)));
        const QJsonObject early = login("guarded_1", "", "Right123", source);
        QCOMPARE(early.value(u"UserExist").toBool(), true);
        QCOMPARE(early.value(u"Account").toString(), QString());

        // The waits grow: 300 ms after the second failure, 600 ms after the third, ...
        QTest::qWait(350);
        QVERIFY(!refused(login("guarded_1", "", "Wrong999", source))); // third failure
        QTest::qWait(350);
        QVERIFY(refused(login("guarded_1", "", "Right123", source)));
        QTest::qWait(350);
        QVERIFY(!refused(login("guarded_1", "", "Wrong999", source))); // fourth
        QTest::qWait(1250);
        QVERIFY(!refused(login("guarded_1", "", "Wrong999", source))); // fifth: locked from here
        QTest::qWait(1300);
        QVERIFY(refused(login("guarded_1", "", "Right123", source)));
        QVERIFY(refused(login("guarded_1", "", "Right123", "127.0.0.12"))); // the account, from anywhere

        // The lock ends 2.5 s after the last failure; the right password then works and
        // forgets the failures.
        QTest::qWait(1400);
        QVERIFY(login("guarded_1", "", "Right123", source).value(u"PasswordCorrect").toBool());
        const QString fresh = QStringLiteral("127.0.0.15"); // this address has failures of its own
        QVERIFY(!refused(login("guarded_1", "", "Wrong999", fresh)));
        QVERIFY(login("guarded_1", "", "Right123", fresh).value(u"PasswordCorrect").toBool());
    }

    // Wrong passwords for many accounts from one address: after four that address is
    // slowed, from six it is refused, for every account; other addresses log in as before.
    void passwordSprayFromOneAddressIsRefused()
    {
        const QString source = QStringLiteral("127.0.0.13");
        QVERIFY(registered("sprayed_1", "sprayed@example.com"));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!login(QStringLiteral("victim_%1").arg(i), "", "Guess1234", source).contains(u"retryAfter"));
        QVERIFY(login("victim_9", "", "Guess1234", source).value(u"retryAfter").toInteger() > 0);
        QTest::qWait(350);
        QVERIFY(!login("victim_4", "", "Guess1234", source).contains(u"retryAfter"));
        QTest::qWait(700);
        QVERIFY(!login("victim_5", "", "Guess1234", source).contains(u"retryAfter")); // sixth: locked
        const QJsonObject locked = login("sprayed_1", "", "Right123", source);
        QCOMPARE(locked.value(u"PasswordCorrect").toBool(), false);
        QVERIFY(locked.value(u"retryAfter").toInteger() > 0);
        QVERIFY(login("sprayed_1", "", "Right123", "127.0.0.14").value(u"PasswordCorrect").toBool());
    }

    // --- e-mail codes -----------------------------------------------------------------

    // The code opens one login, from the address that asked for it, while it is fresh.
    void emailCodeIsBoundUsedUpAndExpires()
    {
        QVERIFY(registered("coded_01", "coded@example.com"));
        const QString asker = QStringLiteral("127.0.0.21");
        const ServerReply code = post("/GetAuthCode", {{"email", "coded@example.com"}}, asker);
        QCOMPARE(code.status, 200);
        QVERIFY(QRegularExpression("^[0-9]{6}$").match(code.json().value(u"data").toString()).hasMatch());

        // Another address gets no secret (and does not use the code up) ...
        const QJsonObject other = login("", "coded@example.com", "", "127.0.0.22");
        QCOMPARE(other.value(u"UserExist").toBool(), true);
        QCOMPARE(other.value(u"Password").toString(), QString());
        QCOMPARE(post("/UserAllInfo", {{"account", "coded_01"}}, "127.0.0.22").status, 403);
        // ... the asker does, once.
        const QString secret = login("", "Coded@Example.com", "", asker).value(u"Password").toString();
        QVERIFY(!secret.isEmpty());
        QCOMPARE(login("", "coded@example.com", "", asker).value(u"Password").toString(), QString());
        QVERIFY(login("coded_01", "", secret, asker).value(u"PasswordCorrect").toBool());

        // A code left unused past its 1.5 s opens nothing.
        QCOMPARE(post("/GetAuthCode", {{"email", "coded@example.com"}}, asker).status, 200);
        QTest::qWait(1700);
        QCOMPARE(login("", "coded@example.com", "", asker).value(u"Password").toString(), QString());
    }

    void emailCodesAreRateLimited_data()
    {
        QTest::addColumn<QStringList>("emails");
        QTest::addColumn<QStringList>("sources");
        // Three codes to one e-mail address (from anywhere), five from one address.
        QTest::addRow("per e-mail address") << QStringList{"much@example.com", "MUCH@example.com", "much@example.com",
                                                           "much@example.com"}
                                            << QStringList{"127.0.0.31", "127.0.0.32", "127.0.0.33", "127.0.0.34"};
        QTest::addRow("per network address") << QStringList{"a1@example.com", "a2@example.com", "a3@example.com",
                                                            "a4@example.com", "a5@example.com", "a6@example.com"}
                                             << QStringList(6, "127.0.0.35");
    }

    void emailCodesAreRateLimited()
    {
        QFETCH(QStringList, emails);
        QFETCH(QStringList, sources);
        for (qsizetype i = 0; i < emails.size(); ++i) {
            const ServerReply reply = post("/GetAuthCode", {{"email", emails[i]}}, sources[i]);
            QCOMPARE(reply.status, 200);
            const QString code = reply.json().value(u"data").toString();
            if (i + 1 < emails.size()) {
                QCOMPARE(code.size(), 6);
                continue;
            }
            // Over the limit: no code, no mail, and a reason with the wait.
            QCOMPARE(code, QString());
            QVERIFY(reply.json().value(u"error").toString().contains(u"过于频繁"));
            QVERIFY(reply.json().value(u"retryAfter").toInteger() > 0);
        }
        const QByteArray mailLine = ("[mail] to=" + emails.last() + " ").toUtf8();
        const qsizetype mailed = emails.count(emails.last()) - 1;
        QTRY_COMPARE(m_small.log().count(mailLine), mailed);
        QTest::qWait(200);
        QCOMPARE(m_small.log().count(mailLine), mailed);
    }

    // --- sessions --------------------------------------------------------------------

    void sessionEndsAtLogoutFromItsAddress()
    {
        QVERIFY(registered("leaver_1", "leaver@example.com", "127.0.0.41"));
        QCOMPARE(post("/UserAllInfo", {{"account", "leaver_1"}}, "127.0.0.41").status, 200);
        // A logout from another address ends nothing.
        QCOMPARE(post("/UserLogout", {{"account", "leaver_1"}}, "127.0.0.42").json().value(u"code"), QJsonValue(200));
        QCOMPARE(post("/UserAllInfo", {{"account", "leaver_1"}}, "127.0.0.41").status, 200);
        QCOMPARE(post("/UserLogout", {{"account", "leaver_1"}}, "127.0.0.41").json().value(u"code"), QJsonValue(200));
        QCOMPARE(post("/UserAllInfo", {{"account", "leaver_1"}}, "127.0.0.41").status, 403);
        QCOMPARE(post("/UpdateUDID", {{"account", "leaver_1"}, {"udid", "x"}}, "127.0.0.41").status, 403);
        QCOMPARE(post("/UserLogout", {{"account", "nobody_99"}}, "127.0.0.41").status, 404);
        // A new login opens it again.
        QVERIFY(login("leaver_1", "", "Right123", "127.0.0.41").value(u"PasswordCorrect").toBool());
        QCOMPARE(post("/UserAllInfo", {{"account", "leaver_1"}}, "127.0.0.41").status, 200);
    }

    // 1 s after its last use, and 4 s after the login however often it is used.
    void sessionExpires()
    {
        const QString source = QStringLiteral("127.0.0.43");
        QVERIFY(registered("expirer1", "expirer@example.com", source));
        QTest::qWait(2100);
        QCOMPARE(post("/UserAllInfo", {{"account", "expirer1"}}, source).status, 403);

        QVERIFY(login("expirer1", "", "Right123", source).value(u"PasswordCorrect").toBool());
        QElapsedTimer timer;
        timer.start();
        int lastOk = 0;
        while (timer.elapsed() < 7000) {
            const int status = post("/UserAllInfo", {{"account", "expirer1"}}, source).status;
            if (status != 200)
                break;
            lastOk = static_cast<int>(timer.elapsed());
            QTest::qWait(300);
        }
        QVERIFY2(lastOk >= 2500 && lastOk < 5500, qPrintable(QString::number(lastOk)));
        QCOMPARE(post("/UserAllInfo", {{"account", "expirer1"}}, source).status, 403);
    }

    // --- listening address -------------------------------------------------------------

    void warnsOnceWhenListeningOffTheLoopback_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("warnings");
        QTest::addRow("127.0.0.1") << "127.0.0.1" << 0;
        QTest::addRow("127.0.0.7") << "127.0.0.7" << 0;
        QTest::addRow("every address") << "0.0.0.0" << 1;
    }

    void warnsOnceWhenListeningOffTheLoopback()
    {
        QFETCH(QString, host);
        QFETCH(int, warnings);
        QTemporaryDir data;
        QProcess process;
        process.start(qEnvironmentVariable("FOTARIUM_SERVER_BIN"),
                      {"--host", host, "--port", "0", "--data", data.path()});
        QVERIFY(process.waitForStarted(10000));
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && timer.elapsed() < 20000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        QVERIFY2(out.startsWith("fotarium-server listening on http://" + host.toLatin1() + ":"), out.constData());
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        const QByteArray errors = process.readAllStandardError();
        QCOMPARE(errors.count("warning: listening on"), warnings);
        if (warnings > 0)
            QVERIFY(errors.contains("warning: listening on " + host.toLatin1() + ", not a loopback address"));
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_small.stop(), 0);
        QCOMPARE(m_wide.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(ServerLimitsTest)
#include "tst_server_limits.moc"
