#include "http_server.h"

#include "config.h"
#include "api_dispatch.h"
#include "image_store.h"
#include "server_log.h"

#include "http_connections.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kMaxBodyBytes = 1024 * 1024;
// Workers serve complete requests only (the connection layer reads them); a request
// waiting out an injected delay holds its worker, so the pool stays wide.
constexpr int kWorkerThreads = 128;
const char *const kJsonType = "application/json; charset=utf-8";

using Clock = std::chrono::steady_clock;

// Start of the request this worker thread is serving, for the log line.
thread_local const httplib::Request *currentRequest = nullptr;
thread_local Clock::time_point currentStart;

const char *reasonPhrase(int status)
{
    switch (status) {
    case 400: return "bad request";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body larger than 1 MiB";
    case 414: return "request URI too long";
    case 500: return "internal server error";
    case 503: return "service unavailable";
    default: return "error";
    }
}

void setError(httplib::Response &res, int status, const QString &message)
{
    res.status = status;
    res.set_content(ApiDispatcher::errorBody(status, message), kJsonType);
}

// The status refusing a request by its headers alone, before its body is read, or 0.
// The HTTP library reads (and discards) a body over the limit to its end before it
// answers, which lets a sender that announces gigabytes hold a worker for as long as it
// trickles them; an unreadable length must not count as an empty body either.
int refusedBeforeBody(const httplib::Request &req)
{
    if (!req.has_header("Content-Length"))
        return 0;
    if (req.get_header_value_count("Content-Length") != 1)
        return 400;
    const std::string length = req.get_header_value("Content-Length");
    if (length.empty() || length.size() > 18
        || !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 400;
    return std::stoull(length) > kMaxBodyBytes ? 413 : 0;
}

// A body that starts like an answer and stops in the middle: not valid JSON.
std::string malformed(const std::string &body)
{
    return body.substr(0, std::max<size_t>(1, body.size() / 2));
}

// One request, read whole by the connection layer, as the HTTP library's stream: it
// parses the request from memory and its answer is collected for the event thread to
// write.
class RequestStream : public httplib::Stream {
public:
    explicit RequestStream(const HttpConnections::Request &request) : m_request(request) {}

    bool is_readable() const override { return m_read < m_request.bytes.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, size_t size) override
    {
        const size_t n = std::min(size, m_request.bytes.size() - m_read);
        std::memcpy(ptr, m_request.bytes.data() + m_read, n);
        m_read += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char *ptr, size_t size) override
    {
        m_answer.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_request.address;
        port = m_request.port;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_request.localAddress;
        port = m_request.localPort;
    }
    // No socket: the library has nothing to wait for.
    socket_t socket() const override { return INVALID_SOCKET; }

    std::string &answer() { return m_answer; }

private:
    const HttpConnections::Request &m_request;
    size_t m_read = 0;
    std::string m_answer;
};

// The HTTP library's request parsing, routing and answer writing, for one request held in
// memory.
class LibraryServer : public httplib::Server {
public:
    std::string serve(const HttpConnections::Request &request, bool &close)
    {
        RequestStream stream(request);
        bool closed = false;
        process_request(stream, close, closed, nullptr);
        std::string &answer = stream.answer();
        if (answer.empty()) {
            close = true;
            return HttpConnections::errorAnswer(400, "bad request");
        }
        const auto headerEnd = answer.find("\r\n\r\n");
        std::string head = answer.substr(0, headerEnd);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (closed || head.find("\r\nconnection: close") != std::string::npos)
            close = true;
        return std::move(answer);
    }
};

} // namespace

struct HttpServer::Impl {
    const ServerConfig &config;
    ImageStore &images;
    LibraryServer server;
    HttpConnections connections;
    ApiDispatcher dispatcher;
    QString baseUrl;

    std::mutex stopMutex;
    std::condition_variable stopCondition;
    bool stopping = false;

    Impl(const ServerConfig &c, ImageStore &i)
        : config(c), images(i),
          connections(
              limits(c.limits()),
              [this](const HttpConnections::Request &request, bool &close) {
                  return server.serve(request, close);
              },
              [](int status, const std::string &method, const std::string &path, long long millis) {
                  ServerLog::request(method, path, status, millis);
              })
    {
    }

    static HttpConnections::Limits limits(const ServerLimits &configured)
    {
        HttpConnections::Limits limits;
        limits.perAddress = configured.connectionsPerAddress;
        limits.total = configured.connectionsTotal;
        limits.idle = std::chrono::milliseconds(configured.idleMs);
        limits.header = std::chrono::milliseconds(configured.headerMs);
        limits.request = std::chrono::milliseconds(configured.requestMs);
        limits.write = std::chrono::milliseconds(configured.writeMs);
        limits.workers = kWorkerThreads;
        limits.maxBodyBytes = kMaxBodyBytes;
        return limits;
    }

    // Waits out an injected delay; returns early when the server stops.
    void sleepFor(int millis)
    {
        std::unique_lock lock(stopMutex);
        stopCondition.wait_for(lock, std::chrono::milliseconds(millis), [this] { return stopping; });
    }

    // Applies the delay of a fault; true when the fault's status has answered already.
    bool applyFaultBefore(const std::optional<Fault> &fault, httplib::Response &res)
    {
        if (!fault)
            return false;
        if (fault->delayMs > 0)
            sleepFor(fault->delayMs);
        if (fault->status != 0 && (fault->status < 200 || fault->status > 299)) {
            setError(res, fault->status, QStringLiteral("injected fault"));
            return true;
        }
        return false;
    }

    void handlePost(const httplib::Request &req, httplib::Response &res)
    {
        const std::optional<Fault> fault = config.faultFor(req.path);
        if (applyFaultBefore(fault, res))
            return;

        const ApiDispatcher::Answer answer =
            dispatcher.dispatch(req.path, req.body, QString::fromStdString(req.remote_addr),
                                baseUrl, config, fault && fault->badCipher);
        if (answer.status < 200 || answer.status > 299) {
            res.status = answer.status;
            res.set_content(answer.body, kJsonType);
            return;
        }
        std::string text = answer.body;
        if (fault && fault->malformed)
            text = malformed(text);
        res.status = (fault && fault->status != 0) ? fault->status : answer.status;
        res.set_content(text, kJsonType);
    }

    void handleImage(const httplib::Request &req, httplib::Response &res)
    {
        const std::optional<Fault> fault = config.faultFor(req.path);
        if (applyFaultBefore(fault, res))
            return;
        const ImageStore::Result image = images.fetch(req.path, config);
        if (image.status != 200) {
            setError(res, image.status, image.message);
            return;
        }
        std::string bytes = image.jpeg.toStdString();
        if (fault && fault->malformed)
            bytes = bytes.substr(0, bytes.size() / 2);
        res.status = (fault && fault->status != 0) ? fault->status : 200;
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(std::move(bytes), "image/jpeg");
    }

    void install()
    {
        // The connection layer (http_connections.h) accepts, reads and writes; these
        // values only shape the library's "Keep-Alive" answer header and its own check of
        // the body it parses.
        server.set_payload_max_length(kMaxBodyBytes);
        server.set_keep_alive_max_count(100);
        server.set_keep_alive_timeout(5);

        server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
            currentRequest = &req;
            currentStart = Clock::now();
            if (const int status = refusedBeforeBody(req)) {
                // The unread body stays in the socket: this connection cannot carry
                // another request.
                setError(res, status, QString::fromLatin1(reasonPhrase(status)));
                res.set_header("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            long long millis = 0;
            if (currentRequest == &req)
                millis = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now()
                                                                               - currentStart)
                             .count();
            currentRequest = nullptr;
            ServerLog::request(req.method, req.path, res.status, millis);
        });
        server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
            if (res.body.empty())
                res.set_content(ApiDispatcher::errorBody(res.status, QString::fromLatin1(reasonPhrase(res.status))),
                                kJsonType);
        });
        server.set_exception_handler(
            [](const httplib::Request &req, httplib::Response &res, std::exception_ptr error) {
                std::string what = "unknown exception";
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    what = e.what();
                } catch (...) {
                }
                ServerLog::info("error while serving " + req.path + ": " + what);
                setError(res, 500, QStringLiteral("internal server error"));
            });

        server.Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
            handlePost(req, res);
        });
        server.Get("/img/.*", [this](const httplib::Request &req, httplib::Response &res) {
            handleImage(req, res);
        });
    }
};

HttpServer::HttpServer(const ServerConfig &config, ImageStore &images)
    : d(std::make_unique<Impl>(config, images))
{
    d->install();
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string &host, int port)
{
    const int bound = d->connections.listen(host, port);
    if (bound > 0) {
        // Image addresses name this server as its clients reach it; a wildcard address
        // is reached on the loopback here (a public deployment names itself in the
        // configuration's image servers).
        std::string shown = host;
        if (host == "0.0.0.0")
            shown = "127.0.0.1";
        else if (host == "::")
            shown = "[::1]";
        else if (host.find(':') != std::string::npos)
            shown = "[" + host + "]";
        d->baseUrl = QStringLiteral("http://%1:%2").arg(QString::fromStdString(shown)).arg(bound);
    }
    return bound;
}

void HttpServer::run()
{
    d->connections.run();
}

void HttpServer::stop()
{
    {
        const std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    d->stopCondition.notify_all();
    d->connections.stop();
}
