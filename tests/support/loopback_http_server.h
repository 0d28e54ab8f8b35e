#pragma once
// A small in-process HTTP/1.1 server on 127.0.0.1 for tests.
//
//   LoopbackHttpServer server;                 // listens on a free loopback port at once
//   server.on("/ServerInfo", [](const LoopbackHttpServer::Request &r) {
//       return LoopbackHttpServer::Response::json(200, R"({"data":{}})");
//   });
//   QUrl base = server.baseUrl();              // "http://127.0.0.1:<port>"
//   ... run the code under test (QTRY_VERIFY / QSignalSpy::wait spin the event loop) ...
//   server.requestCount("/ServerInfo");         // complete requests received for that path
//   server.lastRequest("/ServerInfo").body;     // body and headers of the latest one
//
// Handlers run on the thread that owns the server (the test's thread), while that thread's
// event loop runs. A path without a handler answers 404. Any method is accepted (GET, HEAD,
// POST, ...); a HEAD answer carries no body. Connections are kept alive unless the client
// sends "Connection: close", speaks HTTP/1.0, or the response asks for close; pipelined
// requests are answered in order. Request bodies need a Content-Length (chunked request
// bodies answer 501). Headers of a Request are stored with lower-case names.
//
// Misbehaviour for fault tests is chosen per response through Response::behaviour:
//   NeverAnswer      read the request and never write anything (the connection stays open)
//   HeadersThenStall send the status line, the headers (with the full Content-Length) and
//                    the first half of the body, then nothing more
//   EndlessBody      send the headers without Content-Length, then stream the body's bytes
//                    (or zeros when empty) for ever, until the client goes away
//   Drop             close the connection without any answer
// and Response::delayMs holds any answer back for that long. Stalled connections are closed
// when the server is destroyed.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;                    // "GET", "POST", ...
        QString path;                         // the target without the query: "/ServerInfo"
        QByteArray query;                     // the raw text after "?", usually empty
        QByteArray version;                   // "HTTP/1.1"
        QHash<QByteArray, QByteArray> headers; // lower-case name -> value
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    enum class Behaviour { Normal, NeverAnswer, HeadersThenStall, EndlessBody, Drop };

    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers; // sent as given, in this order
        QByteArray body;                              // Content-Length is added for it
        Behaviour behaviour = Behaviour::Normal;
        int delayMs = 0;                              // hold the answer back this long
        bool close = false;                           // close the connection after answering

        // Common answers.
        static Response json(int status, const QByteArray &jsonText);
        static Response bytes(const QByteArray &body, const QByteArray &contentType);
        static Response redirect(const QByteArray &location, int status = 302);
        static Response neverAnswer();
        static Response headersThenStall(const QByteArray &body, const QByteArray &contentType);
        static Response endlessBody(const QByteArray &contentType = "application/json");
        static Response drop();
        Response &withDelay(int ms) { delayMs = ms; return *this; }
        Response &withHeader(const QByteArray &name, const QByteArray &value)
        {
            headers.append(qMakePair(name, value));
            return *this;
        }
    };

    using Handler = std::function<Response(const Request &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Whether listening succeeded (it starts in the constructor).
    bool isListening() const;
    quint16 port() const;
    QUrl baseUrl() const;                  // "http://127.0.0.1:<port>", no trailing slash
    QUrl url(const QString &path) const;   // baseUrl() + path ("/a/b.jpg")

    // Registers (or replaces) the handler of an exact path, for every method.
    void on(const QString &path, Handler handler);
    // Shorthand: always the same response for this path.
    void on(const QString &path, const Response &response);
    void remove(const QString &path);

    // Complete requests received for a path (counted before the handler runs), and in all.
    int requestCount(const QString &path) const;
    int totalRequestCount() const;
    // The latest complete request for a path, or of all; a default Request when none came.
    Request lastRequest(const QString &path) const;
    Request lastRequest() const;
    // Connections accepted so far (keep-alive reuse shows as fewer connections than requests).
    int connectionCount() const;
    // Forgets the counts and the recorded requests; handlers stay.
    void resetRecords();

signals:
    // Emitted after each complete request is recorded, before it is answered.
    void requestReceived(const QString &path);

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void processBuffer(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request, const Response &response,
                bool keepAlive);
    void writeResponse(QTcpSocket *socket, const Request &request, const Response &response,
                       bool keepAlive);
    void feedEndless(QTcpSocket *socket);
    static void writeSimple(QTcpSocket *socket, int status, const QByteArray &text);

    QTcpServer *m_server = nullptr;
    QHash<QString, Handler> m_handlers;
    QHash<QString, int> m_counts;
    QHash<QString, Request> m_lastByPath;
    Request m_last;
    int m_total = 0;
    int m_connections = 0;
    QHash<QTcpSocket *, Connection *> m_state;
};

Q_DECLARE_METATYPE(LoopbackHttpServer::Response)
