#include "http_server.h"

#include "config.h"
#include "api_dispatch.h"
#include "image_store.h"
#include "server_log.h"

#include <httplib.h>


#include <algorithm>
#include <chrono>
#include <sys/socket.h>
#include <condition_variable>
#include <mutex>

namespace {

constexpr size_t kMaxBodyBytes = 1024 * 1024;
// A kept-alive connection holds its worker until it closes, and connections beyond the
// pool wait unserved: the pool is larger than the 64 connections of the load test.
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

} // namespace

struct HttpServer::Impl {
    const ServerConfig &config;
    ImageStore &images;
    httplib::Server server;
    ApiDispatcher dispatcher;
    QString baseUrl;
    int listenSocket = -1;

    std::mutex stopMutex;
    std::condition_variable stopCondition;
    bool stopping = false;

    Impl(const ServerConfig &c, ImageStore &i) : config(c), images(i) {}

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
        server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
        server.set_payload_max_length(kMaxBodyBytes);
        // SO_REUSEADDR lets a restarted server take its port back at once. The library's
        // default also sets SO_REUSEPORT, which would let a second server share a busy
        // port silently instead of failing to start.
        server.set_socket_options([this](int sock) {
            const int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listenSocket = sock;
        });
        // An answer goes out as two writes (head, then body); with Nagle's algorithm the
        // second waits for the client's delayed acknowledgement, about 40 ms a request
        // on a kept-alive connection.
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(100);
        server.set_keep_alive_timeout(5);
        server.set_read_timeout(10);
        server.set_write_timeout(10);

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

int HttpServer::bind(int port)
{
    int bound = -1;
    if (port == 0)
        bound = d->server.bind_to_any_port("127.0.0.1");
    else if (d->server.bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound > 0) {
        d->baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(bound);
        // The library listens with a backlog of 5: connections opened together (a
        // client's parallel downloads, a load test reconnecting) overflow it and wait
        // for the second or third SYN, 1 to 3 s later. Listening again only widens it.
        if (d->listenSocket >= 0)
            ::listen(d->listenSocket, SOMAXCONN);
    }
    return bound;
}

void HttpServer::run()
{
    d->server.listen_after_bind();
}

void HttpServer::stop()
{
    {
        const std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    d->stopCondition.notify_all();
    d->server.stop();
}
