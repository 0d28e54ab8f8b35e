/*
 * Serves scripted HTTP answers over loopback sockets, driven entirely by Qt signals. Incoming
 * bytes collect in a per-socket Connection, processBuffer() cuts complete requests out of them,
 * records them and calls the handler, and answer() passes the result to writeResponse() at once or
 * after a delay. The busy flag in Connection stops parsing while an answer is pending, which keeps
 * pipelined answers in order. A socket's entry in m_state is deleted as soon as it disconnects, so
 * code that may have triggered that looks the entry up again before using it.
 */
#include "loopback_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Limits what is buffered while the blank line that ends the header has not arrived; bodies are
// not measured against it.
constexpr qsizetype maxHeaderBytes = 64 * 1024;
// feedEndless() stops queueing at this many unsent bytes, so a slow client does not make the send
// buffer grow without end.
constexpr qint64 endlessHighWater = 256 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    // Other codes still get a well-formed status line, for example "418 Status".
    default: return "Status";
    }
}

// Header names are compared without regard to case, as HTTP requires, so "content-length" set by a
// test also counts.
bool hasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// State of one accepted socket, owned through m_state and deleted when the socket disconnects or
// the server is destroyed.
struct LoopbackHttpServer::Connection {
    QByteArray buffer;
    bool busy = false;        // an answer is pending (delayed, stalled or streaming)
    QByteArray endlessChunk;  // non-empty while streaming an endless body
};

// ---- Response helpers ------------------------------------------------------------------

LoopbackHttpServer::Response LoopbackHttpServer::Response::json(int status,
                                                                const QByteArray &jsonText)
{
    Response r;
    r.status = status;
    r.withHeader("Content-Type", "application/json; charset=utf-8");
    r.body = jsonText;
    return r;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::bytes(const QByteArray &body,
                                                                 const QByteArray &contentType)
{
    Response r;
    r.withHeader("Content-Type", contentType);
    r.body = body;
    return r;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::redirect(const QByteArray &location,
                                                                    int status)
{
    Response r;
    r.status = status;
    r.withHeader("Location", location);
    r.withHeader("Content-Type", "application/json");
    r.body = "{}";
    return r;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::neverAnswer()
{
    Response r;
    r.behaviour = Behaviour::NeverAnswer;
    return r;
}

LoopbackHttpServer::Response
LoopbackHttpServer::Response::headersThenStall(const QByteArray &body, const QByteArray &contentType)
{
    // The whole body is kept, so that writeResponse() can announce its full length and then send
    // only half.
    Response r = bytes(body, contentType);
    r.behaviour = Behaviour::HeadersThenStall;
    return r;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::endlessBody(const QByteArray &contentType)
{
    Response r;
    r.withHeader("Content-Type", contentType);
    r.behaviour = Behaviour::EndlessBody;
    return r;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::drop()
{
    Response r;
    r.behaviour = Behaviour::Drop;
    return r;
}

// ---- Server ------------------------------------------------------------------------------

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    // Port 0 asks the system for a free port, which port() reports afterwards.
    m_server->listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    const auto sockets = m_state.keys();
    for (QTcpSocket *socket : sockets) {
        // abort() emits disconnected, whose handler would delete the same Connection as the line
        // below it; cutting the signals first prevents a double delete.
        socket->disconnect(this);
        socket->abort();
        delete m_state.value(socket);
    }
    m_state.clear();
}

bool LoopbackHttpServer::isListening() const { return m_server->isListening(); }

quint16 LoopbackHttpServer::port() const { return m_server->serverPort(); }

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(baseUrl().toString() + path);
}

void LoopbackHttpServer::on(const QString &path, Handler handler)
{
    m_handlers.insert(path, std::move(handler));
}

void LoopbackHttpServer::on(const QString &path, const Response &response)
{
    // The lambda holds its own copy of the response, so the caller's object may go away.
    m_handlers.insert(path, [response](const Request &) { return response; });
}

void LoopbackHttpServer::remove(const QString &path) { m_handlers.remove(path); }

int LoopbackHttpServer::requestCount(const QString &path) const { return m_counts.value(path); }

int LoopbackHttpServer::totalRequestCount() const { return m_total; }

LoopbackHttpServer::Request LoopbackHttpServer::lastRequest(const QString &path) const
{
    return m_lastByPath.value(path);
}

LoopbackHttpServer::Request LoopbackHttpServer::lastRequest() const { return m_last; }

int LoopbackHttpServer::connectionCount() const { return m_connections; }

void LoopbackHttpServer::resetRecords()
{
    // Open connections stay open, and later requests on them do not raise m_connections again.
    m_counts.clear();
    m_lastByPath.clear();
    m_last = Request();
    m_total = 0;
    m_connections = 0;
}

void LoopbackHttpServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        m_state.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The signal fires for ordinary answers too; feedEndless() returns at once unless an
        // endless chunk is set.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedEndless(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take() removes the entry before the socket is gone, so later lookups give null. The
            // socket itself is emitting this signal and therefore has to be deleted later.
            delete m_state.take(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket)
{
    Connection *c = m_state.value(socket);
    if (!c)
        return;
    // A request can arrive in pieces, so bytes are appended and parsing starts again from the
    // front of the buffer.
    c->buffer += socket->readAll();
    processBuffer(socket);
}

void LoopbackHttpServer::processBuffer(QTcpSocket *socket)
{
    Connection *c = m_state.value(socket);
    // Runs once per buffered request and stops when an answer is pending or the socket is closing.
    while (c && !c->busy && socket->state() == QAbstractSocket::ConnectedState) {
        const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (c->buffer.size() > maxHeaderBytes)
                writeSimple(socket, 431, "header too large");
            return;
        }
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes later.
        const QList<QByteArray> lines = c->buffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        if (start.size() != 3) {
            writeSimple(socket, 400, "bad request line");
            return;
        }
        Request request;
        request.method = start[0];
        request.version = start[2];
        const QByteArray target = start[1];
        const qsizetype q = target.indexOf('?');
        // For "/a?x=1" the path is "/a" and the query "x=1". Percent escapes stay as sent, so
        // handlers must be registered in that form.
        request.path = QString::fromUtf8(q < 0 ? target : target.left(q));
        request.query = q < 0 ? QByteArray() : target.mid(q + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a colon or without a name are ignored. If a name is repeated, the last
            // value replaces the earlier ones.
            if (colon <= 0)
                continue;
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Without a Content-Length the end of the body, and so the start of the next request,
        // could not be found here.
        if (request.headers.contains("transfer-encoding")) {
            writeSimple(socket, 501, "chunked request bodies are not supported");
            return;
        }
        bool lengthOk = true;
        const qint64 length = request.headers.contains("content-length")
            ? request.headers.value("content-length").toLongLong(&lengthOk)
            : 0;
        if (!lengthOk || length < 0) {
            writeSimple(socket, 400, "bad content length");
            return;
        }
        const qsizetype bodyStart = headEnd + 4;
        // Nothing has been removed yet, so the next readyRead parses this header again. With
        // headEnd at 96 and a length of 50, the request is complete at 150 bytes.
        if (c->buffer.size() - bodyStart < length)
            return; // wait for the rest of the body
        request.body = c->buffer.mid(bodyStart, length);
        // What remains is the beginning of the next pipelined request, if there is one.
        c->buffer.remove(0, bodyStart + length);

        // Recorded before the signal and the handler, so both already see this request counted.
        // Requests refused above are not counted.
        ++m_total;
        ++m_counts[request.path];
        m_lastByPath.insert(request.path, request);
        m_last = request;

        const QByteArray connectionHeader = request.header("connection").toLower();
        // HTTP/1.1 connections persist unless told to close; other versions persist only when the
        // client asks for it.
        const bool keepAlive = request.version == "HTTP/1.1" ? connectionHeader != "close"
                                                              : connectionHeader == "keep-alive";
        // A slot or handler may run an event loop in which the client disconnects and the socket
        // is deleted; the guard then becomes null.
        QPointer<QTcpSocket> guard(socket);
        emit requestReceived(request.path);
        if (!guard)
            return;
        const auto it = m_handlers.constFind(request.path);
        Response response;
        if (it != m_handlers.constEnd()) {
            response = (*it)(request);
        } else {
            response.status = 404;
            response.withHeader("Content-Type", "text/plain");
            response.body = "no handler for " + request.path.toUtf8();
        }
        // The entry is checked as well because it disappears on disconnect, before deleteLater()
        // destroys the socket.
        if (!guard || !m_state.contains(socket))
            return;
        answer(socket, request, response, keepAlive);
        // Answering may have closed the socket and deleted the Connection, so the old pointer must
        // not be reused.
        c = m_state.value(socket);
    }
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const Request &request,
                                const Response &response, bool keepAlive)
{
    Connection *c = m_state.value(socket);
    if (response.delayMs <= 0) {
        writeResponse(socket, request, response, keepAlive);
        return;
    }
    // Holds back later requests on this connection until the delayed answer has been written.
    c->busy = true;
    QPointer<QTcpSocket> guard(socket);
    // Request and response are captured by value because the originals do not outlive
    // processBuffer(). With this as context, the timer does not fire after the server is
    // destroyed.
    QTimer::singleShot(response.delayMs, this, [this, guard, request, response, keepAlive] {
        if (!guard || !m_state.contains(guard.data()))
            return;
        // Cleared before writing, because writeResponse() sets it again for answers that stall,
        // stream or close.
        m_state.value(guard.data())->busy = false;
        writeResponse(guard.data(), request, response, keepAlive);
        // Requests that arrived during the delay are already buffered and may cause no further
        // readyRead, so parsing is resumed here.
        if (guard && m_state.contains(guard.data()))
            processBuffer(guard.data());
    });
}

void LoopbackHttpServer::writeResponse(QTcpSocket *socket, const Request &request,
                                       const Response &response, bool keepAlive)
{
    Connection *c = m_state.value(socket);
    switch (response.behaviour) {
    case Behaviour::NeverAnswer:
        c->busy = true;
        return;
    case Behaviour::Drop:
        // Set before disconnecting, since disconnectFromHost() can emit disconnected at once and
        // thereby delete c.
        c->busy = true;
        socket->disconnectFromHost();
        return;
    default:
        break;
    }

    const bool endless = response.behaviour == Behaviour::EndlessBody;
    // An endless body has no length, so closing the connection is the only way to mark its end.
    const bool close = endless || !keepAlive || response.close;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    for (const auto &h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    // A Content-Length set by the test is sent unchanged, even if it differs from the body's size.
    if (!endless && !hasHeader(response.headers, "Content-Length"))
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!hasHeader(response.headers, "Connection"))
        head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    socket->write(head);

    // A HEAD answer still announces the length of the body it leaves out.
    const bool withBody = request.method != "HEAD";
    switch (response.behaviour) {
    case Behaviour::HeadersThenStall:
        // The division rounds down: of 5 bytes 2 are sent, of 1 byte none.
        if (withBody)
            socket->write(response.body.left(response.body.size() / 2));
        c->busy = true;
        return;
    case Behaviour::EndlessBody:
        c->busy = true;
        c->endlessChunk = response.body.isEmpty() ? QByteArray(64 * 1024, '\0') : response.body;
        // The first call fills the send buffer; after that bytesWritten keeps the stream going.
        feedEndless(socket);
        return;
    default:
        break;
    }
    if (withBody)
        socket->write(response.body);
    if (close) {
        c->busy = true;
        // Queued bytes are still sent before the socket closes, so the body is not cut short.
        socket->disconnectFromHost();
    }
}

void LoopbackHttpServer::feedEndless(QTcpSocket *socket)
{
    Connection *c = m_state.value(socket);
    // An empty chunk must not reach the loop below, which would never end because nothing would be
    // queued.
    if (!c || c->endlessChunk.isEmpty() || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Starting from an empty buffer, four 64 KiB chunks reach the 256 KiB mark.
    while (socket->bytesToWrite() < endlessHighWater)
        socket->write(c->endlessChunk);
}

void LoopbackHttpServer::writeSimple(QTcpSocket *socket, int status, const QByteArray &text)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                  + "\r\nContent-Type: text/plain\r\nContent-Length: "
                  + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    // This takes the socket out of the connected state, which stops processBuffer() without
    // needing the busy flag.
    socket->disconnectFromHost();
}
