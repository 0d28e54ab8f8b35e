/*
 * Answers HTTP requests on a loopback port with fixed bytes, sent slowly on purpose. The
 * constructor listens and passes each new connection to serve(), which gathers the request until
 * it is complete and then lets a timer send the answer. Everything runs on signals, so the event
 * loop of the owning thread must be running. The request and byte counters add up over all
 * connections.
 */
#include "trickling_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

TricklingHttpServer::TricklingHttpServer(QByteArray answer, qsizetype sentAtOnce,
                                         std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_answer(std::move(answer))
    , m_sentAtOnce(sentAtOnce)
    , m_interval(interval)
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    // Port 0 lets the system pick a free port, which baseUrl() then reports; check isListening()
    // before using it.
    m_server->listen(QHostAddress::LocalHost, 0);
}

QByteArray TricklingHttpServer::jsonAnswer(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

qsizetype TricklingHttpServer::bodyOffset(const QByteArray &answer)
{
    // Passed as `sentAtOnce`, this offset sends the head in one go and lets only the body crawl.
    return answer.indexOf("\r\n\r\n") + 4;
}

bool TricklingHttpServer::isListening() const { return m_server->isListening(); }

QUrl TricklingHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void TricklingHttpServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    struct Reading {
        QByteArray bytes;
        bool answered = false; // one request per connection; later bytes are ignored
    };
    // Shared with the lambda because a request can arrive in several pieces, after serve() has
    // returned.
    auto received = std::make_shared<Reading>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
        const QByteArray incoming = socket->readAll();
        if (received->answered)
            return;
        received->bytes += incoming;
        const QByteArray &request = received->bytes;
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qint64 length = 0;
        for (const QByteArray &line : request.left(headEnd).split('\n')) {
            // The header name with its colon is 15 characters long; trimming drops the blank and
            // the "\r" left by the split, so "Content-Length: 12\r" gives 12.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (request.size() < headEnd + 4 + length)
            return;
        received->answered = true;
        ++m_requests;

        socket->write(m_answer.left(m_sentAtOnce));
        m_bytesSent += qMin<qint64>(m_sentAtOnce, m_answer.size());
        // Owned by the socket, so a client that hangs up also ends the dripping.
        auto *drip = new QTimer(socket);
        auto next = std::make_shared<qsizetype>(m_sentAtOnce);
        connect(drip, &QTimer::timeout, socket, [this, socket, drip, next] {
            // The close comes one tick after the last byte: with 100 bytes, 90 of them sent at
            // once, ten ticks send the rest and the eleventh disconnects.
            if (*next >= m_answer.size()) {
                drip->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(m_answer.mid((*next)++, 1));
            ++m_bytesSent;
        });
        drip->start(m_interval);
    });
}
