#pragma once
// A loopback HTTP server on a thread of its own that answers every request with one huge
// answer, made as it is sent (nothing of it is held: a piece is written whenever the socket
// has taken the last one), as fast as the client takes it. For tests that a client stops such
// an answer on the network and never holds it.
//
//   FloodingHttpServer server(300ll << 20, FloodingHttpServer::Framing::Chunked);
//   post to server.url("/Any") ...
//   server.bytesSent();   // body bytes the client took before it went away
//
// Framing says how the end is told: Announced (a Content-Length of the whole size),
// CloseDelimited (no length; the body ends when the connection closes) or Chunked
// (Transfer-Encoding: chunked, no length). The body is a JSON object {"data":"xxx..."} of
// exactly the given size.

#include <QObject>
#include <QThread>
#include <QUrl>
#include <atomic>

class QTcpServer;

class FloodingHttpServer
{
public:
    enum class Framing { Announced, CloseDelimited, Chunked };

    FloodingHttpServer(qint64 bodyBytes, Framing framing);
    ~FloodingHttpServer();
    FloodingHttpServer(const FloodingHttpServer &) = delete;
    FloodingHttpServer &operator=(const FloodingHttpServer &) = delete;

    bool isListening() const { return m_port != 0; }
    QUrl url(const QString &path) const;
    // Body bytes written so far, over all connections.
    qint64 bytesSent() const { return m_sent.load(); }
    int requestCount() const { return m_requests.load(); }
    // Connections whose client went away before the whole body was sent.
    int abandonedCount() const { return m_abandoned.load(); }

private:
    friend class FloodingConnection;
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    const qint64 m_bodyBytes;
    const Framing m_framing;
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_abandoned{0};
};
