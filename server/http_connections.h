#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// The connection side of the HTTP server: accepting, reading each request whole under
// deadlines and size limits, and writing the answers, on one event thread (epoll). Only a
// complete request reaches a worker thread, which writes what of its answer the socket
// takes at once and leaves the rest to the event thread; so a connection that is idle,
// trickles its header or reads its answer slowly costs a socket and a buffer, never a
// worker.
//
// - Connections: at most `perAddress` from one address and `total` in all (kept below the
//   process's descriptor limit). A connection over either limit takes the place of the
//   oldest one of that address (or of all) that is idle or still sending its request;
//   when every one is busy being served, it is answered 503 and closed.
// - Memory: requests held (being read or waiting for a worker) take 256 MiB at most in
//   all (503 past it); a chunked body's raw bytes at most twice `maxBodyBytes`.
// - Deadlines: a new or kept-alive connection that sends nothing for `idle` is closed;
//   once the first byte of a request is in, its whole header must be in within `header`
//   and the whole request within `request` (trickling extends neither: 408); an answer
//   must be taken by the peer within `write`.
// - Sizes: a header over `maxHeaderBytes` is refused (431); a body over `maxBodyBytes` is
//   refused while it is being read, before it is held (413), whether its length is
//   announced or it arrives in chunks.
// - Workers take complete requests in turn by address, so one address's flood queues
//   behind itself rather than ahead of everyone.
class HttpConnections {
public:
    struct Limits {
        int perAddress = 128;
        int total = 4096;
        std::chrono::milliseconds idle{5000};
        std::chrono::milliseconds header{10000};
        std::chrono::milliseconds request{30000};
        std::chrono::milliseconds write{30000};
        std::size_t maxHeaderBytes = 64 * 1024;
        std::size_t maxBodyBytes = 1024 * 1024;
        int requestsPerConnection = 100;
        int workers = 128;
    };

    struct Request {
        std::string bytes;      // the whole request as received (header and body)
        std::string address;    // the peer's address, e.g. "127.0.0.1"
        int port = 0;
        std::string localAddress;
        int localPort = 0;
        bool lastOnConnection = false; // the connection closes after this answer
    };
    // Serves one request on a worker thread and returns the whole answer (status line,
    // headers, body). Sets close when the connection must close after it.
    using Handler = std::function<std::string(const Request &request, bool &close)>;
    // A request refused by this layer itself (status, method, path), for the request log.
    using Refusal = std::function<void(int status, const std::string &method,
                                       const std::string &path, long long millis)>;

    HttpConnections(Limits limits, Handler handler, Refusal refusal);
    ~HttpConnections();

    // Listens on host:port (0: any free port). Returns the port, or -1 with errno set.
    int listen(const std::string &host, int port);
    // Runs the event thread's loop on the calling thread until stop().
    void run();
    // Safe from any thread.
    void stop();

    // An answer this layer writes itself: a JSON error body and "Connection: close".
    static std::string errorAnswer(int status, const std::string &reason);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
