/*
 * Serves a JSON body of a chosen size from a worker thread, generating it piece by piece as each
 * socket drains. The constructor starts the thread and listens on it, and each accepted socket
 * gets a connection object that waits for a full request, sends one answer and closes. The
 * connections add to atomic counters in the server object, which the test reads from its own
 * thread.
 */
#include "flooding_http_server.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
constexpr qint64 kPiece = 64 * 1024;
// Written again once the socket holds less than this of what was written before.
constexpr qint64 kLowWater = 128 * 1024;
// The nine bytes here and the two of the tail count towards the body size: a body of 100 bytes
// holds 89 filler characters.
const QByteArray kHead = QByteArrayLiteral("{\"data\":\"");
const QByteArray kTail = QByteArrayLiteral("\"}");
} // namespace

// One client, on the server's thread: reads its request, then feeds the answer.
class FloodingConnection : public QObject
{
public:
    // The socket is the parent, so deleting it after the disconnect removes this object too.
    FloodingConnection(FloodingHttpServer &owner, QTcpSocket *socket)
        : QObject(socket), m_owner(owner), m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { readRequest(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { feed(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            // m_left counts bytes not yet handed to the socket, so a nonzero value means the
            // answer was cut short.
            if (m_started && m_left > 0)
                ++m_owner.m_abandoned;
            m_left = 0;
            m_socket->deleteLater();
        });
    }

private:
    void readRequest()
    {
        // A request may arrive in several reads, so the bytes are gathered until the headers and
        // the body are complete.
        m_request += m_socket->readAll();
        if (m_started)
            return;
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Stays 0 without a Content-Length header, so such a request is answered as soon as its
        // headers end.
        qint64 length = 0;
        for (const QByteArray &line : m_request.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // With the blank line found at 120 and a length of 30, 154 bytes are needed: 120, the 4 of
        // the separator, and the body.
        if (m_request.size() < end + 4 + length)
            return;
        m_started = true;
        ++m_owner.m_requests;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        switch (m_owner.m_framing) {
        case FloodingHttpServer::Framing::Announced:
            head += "Content-Length: " + QByteArray::number(m_owner.m_bodyBytes) + "\r\n";
            break;
        case FloodingHttpServer::Framing::CloseDelimited:
            head += "Connection: close\r\n";
            break;
        case FloodingHttpServer::Framing::Chunked:
            head += "Transfer-Encoding: chunked\r\n";
            break;
        }
        m_socket->write(head + "\r\n");
        m_left = m_owner.m_bodyBytes;
        feed();
    }

    // The next pieces of the body while the socket has taken most of the last ones.
    void feed()
    {
        // Runs again on each bytesWritten. The limit keeps less than 192 KiB of body queued per
        // connection, however large the answer is.
        while (m_left > 0 && m_socket->state() == QAbstractSocket::ConnectedState
               && m_socket->bytesToWrite() < kLowWater) {
            const qint64 done = m_owner.m_bodyBytes - m_left;
            const qint64 size = std::min(kPiece, m_left);
            QByteArray piece(size, 'x');
            // The frame's own bytes where this piece holds them.
            const qint64 tailAt = m_owner.m_bodyBytes - kTail.size();
            // Both loops use offsets in the whole body, so the frame may straddle pieces. For a
            // body of 65537 bytes the tail starts at 65535: its quote ends the first piece and its
            // brace is the whole second one.
            for (qint64 at = done; at < kHead.size() && at < done + size; ++at)
                piece[at - done] = kHead.at(at);
            for (qint64 at = std::max(done, tailAt); at < done + size; ++at)
                piece[at - done] = kTail.at(at - tailAt);
            // The chunk size is written in hexadecimal, 10000 for a full piece. size itself stays
            // the body length, so the framing is not counted in m_sent.
            if (m_owner.m_framing == FloodingHttpServer::Framing::Chunked)
                piece = QByteArray::number(size, 16) + "\r\n" + piece + "\r\n";
            m_left -= size;
            m_owner.m_sent += size;
            // The zero-length chunk tells the client that a chunked body is complete.
            if (m_left == 0 && m_owner.m_framing == FloodingHttpServer::Framing::Chunked)
                piece += "0\r\n\r\n";
            m_socket->write(piece);
        }
        // bytesWritten keeps calling this while the last bytes drain; m_closing lets the close be
        // requested once.
        if (m_left == 0 && m_started && !m_closing) {
            m_closing = true;
            m_socket->disconnectFromHost(); // after what is written has gone
        }
    }

    FloodingHttpServer &m_owner;
    QTcpSocket *m_socket;
    QByteArray m_request;
    bool m_started = false;
    bool m_closing = false;
    qint64 m_left = 0;
};

FloodingHttpServer::FloodingHttpServer(qint64 bodyBytes, Framing framing)
    : m_bodyBytes(bodyBytes), m_framing(framing)
{
    m_thread.setObjectName(QStringLiteral("FloodingHttpServer"));
    m_thread.start();
    auto *server = new QTcpServer;
    // The server must live on the thread whose event loop handles its sockets, so it is moved
    // first and listens there.
    server->moveToThread(&m_thread);
    QMetaObject::invokeMethod(server, [this, server] {
        // Port 0 lets the system pick a free one. On failure m_port stays 0, which isListening
        // reports.
        if (!server->listen(QHostAddress::LocalHost, 0))
            return;
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
            // One signal can stand for several waiting clients, so the queue is emptied.
            while (QTcpSocket *socket = server->nextPendingConnection())
                new FloodingConnection(*this, socket);
        });
        m_port = server->serverPort();
    }, Qt::BlockingQueuedConnection);
    // The blocking call has returned by now, so m_port is already set when the constructor ends.
    m_server = server;
}

FloodingHttpServer::~FloodingHttpServer()
{
    // Connections are children of the server; all go on its own thread.
    QMetaObject::invokeMethod(m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
    // Only after the deletion, which needs the thread's event loop still running. The blocking
    // call also means this object must not be destroyed on that thread, as it would wait for
    // itself.
    m_thread.quit();
    m_thread.wait();
}

QUrl FloodingHttpServer::url(const QString &path) const
{
    // The path follows the port directly, so it has to begin with a slash.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}
