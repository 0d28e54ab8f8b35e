/*
 * Accepts TCP connections, cuts the byte stream into HTTP requests and passes complete ones to
 * worker threads, whose answers return over the same socket. The thread that calls run() is the
 * event thread: it owns the connection tables and moves connections through their states with
 * epoll. Workers receive a Job and hand back a Done under the mutex, then wake the event thread
 * through an eventfd. listen() must succeed before run(), which blocks until stop(). Errors found
 * at this layer go through refuse(), which answers and then drains the socket before it is closed.
 */
#include "http_connections.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <set>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A refused connection's unread bytes would make the kernel answer them with a reset that
// can overtake the refusal: after a closing answer the connection is read to its end, for
// at most this long, or until it has been quiet for a while.
constexpr auto kDrainLimit = std::chrono::milliseconds(2000);
// Measured from the last input, so a peer that has stopped sending is let go well before
// kDrainLimit.
constexpr auto kDrainQuiet = std::chrono::milliseconds(250);
// Ends the drain by volume when a fast peer keeps sending: more than 16 MiB closes the connection
// at once.
constexpr std::size_t kDrainMaxBytes = 16 * 1024 * 1024;
// How often the deadlines are looked at: they are met to within this.
constexpr auto kSweepInterval = std::chrono::milliseconds(100);
// Size of the stack buffer for one recv(). A read that fills less than this is taken as a sign
// that the socket is empty for now.
constexpr std::size_t kReadChunk = 64 * 1024;
// Longest chunk-size line, extension included, that may stay unfinished. It also serves as slack
// in the limit on the raw chunked body.
constexpr std::size_t kMaxChunkLine = 1024;
// Chunk framing may outweigh the data it carries: the raw chunked body is held to twice
// the body limit.
constexpr std::size_t kChunkedOverhead = 2;
// Requests held in memory, being read or waiting for a worker, take at most this much in
// all; a request that would pass it is refused with 503.
constexpr std::size_t kHeldBytesBudget = 256 * 1024 * 1024;

// Knows the codes this layer sends itself; another code gets the neutral text.
const char *statusText(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 can be.
std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces and tabs only, the white space allowed around a header value; text made of nothing
// else gives an empty string.
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Turns a socket address into text and a port in host byte order. A family other than IPv4 or IPv6
// gives an empty address and leaves port as it was.
void peerName(const sockaddr_storage &storage, std::string &address, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&storage);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&storage);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    }
    address = text;
}

} // namespace

// Builds a complete answer that also announces the close. reason is placed in the JSON without
// escaping, so it must hold no quotes, backslashes or control characters. For 503 and "server
// busy" the body is 34 bytes long, and that is the Content-Length.
std::string HttpConnections::errorAnswer(int status, const std::string &reason)
{
    const std::string body = "{\"code\":" + std::to_string(status) + ",\"error\":\"" + reason + "\"}";
    return "HTTP/1.1 " + std::to_string(status) + ' ' + statusText(status)
           + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
           + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The connection tables and heldBytes belong to the event thread and need no lock. What workers
// share with it lies below the mutex.
struct HttpConnections::Impl {
    // The usual round is Waiting, Header, Body, Serving, Writing and back to Waiting. A connection
    // that is to close goes from Writing to Draining, and an error while reading jumps straight to
    // Writing.
    enum class State { Waiting, Header, Body, Serving, Writing, Draining };
    // What the chunk parser expects next: a size line, data, the line end after the data, or the
    // trailer lines after the chunk of size zero.
    enum class Chunk { Size, Data, DataEnd, Trailer };

    struct Connection {
        int fd = -1;
        // Used instead of the descriptor to find a connection, because the kernel reuses
        // descriptors while ids keep growing.
        std::uint64_t id = 0;
        std::string address;
        int port = 0;
        std::string localAddress;
        int localPort = 0;
        State state = State::Waiting;
        // Not restarted between Header and Body, so the time limit for a request counts from its
        // first byte and sending slowly does not extend it.
        Clock::time_point since;     // idle since, request start, write start, drain start
        Clock::time_point lastInput; // while draining
        // The mask last given to epoll, kept so that watch() can skip a system call that changes
        // nothing.
        std::uint32_t events = 0;
        int served = 0;
        // Set from the request's headers, the request count, the worker's answer or a refusal;
        // flush() acts on it once the answer is out.
        bool closeAfter = false;
        // Bytes received but not yet handed to a worker. It may hold the start of the next request
        // behind the current one.
        std::string in;
        std::size_t inFlight = 0; // bytes of the request a worker has
        std::string out;
        // Offset of the first unsent byte of out; a worker may already have sent the bytes before
        // it.
        std::size_t outPos = 0;
        std::size_t drained = 0;
        bool gone = false; // the peer hung up while a worker had the request

        // The request being read.
        std::size_t headerEnd = 0;
        std::size_t contentLength = 0;
        bool chunked = false;
        Chunk chunk = Chunk::Size;
        // An offset into in, valid across reads because nothing is removed from the front of in
        // while a body is being read.
        std::size_t chunkPos = 0;
        std::size_t chunkLeft = 0;
        // Data bytes of the chunks so far, without their framing; this is what the body limit is
        // compared with.
        std::size_t bodyBytes = 0;
        std::string expectLine; // an "Expect: 100-continue" line answered here
        std::string method;
        std::string path;
    };

    // Carries copies of what the worker needs, so that a worker does not touch a Connection.
    struct Job {
        std::uint64_t id;
        int fd; // stays open until the answer is handed back
        Request request;
    };
    // Refers to the connection by id, which the event thread looks up again when it collects the
    // answer.
    struct Done {
        std::uint64_t id;
        std::string answer;
        std::size_t sent; // what the worker could write at once
        bool close;
    };

    Limits limits;
    Handler handler;
    Refusal refusal;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    // Starts at 1 because 0 marks the listening socket in epoll and means "none" in
    // oldestEvictable().
    std::uint64_t nextId = 1;
    std::size_t heldBytes = 0; // every connection's `in` and `inFlight`
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::unordered_map<int, std::uint64_t> byFd;
    // Lets makeRoom() count and search one client's connections without walking the whole table.
    std::map<std::string, std::set<std::uint64_t>> byAddress;
    Clock::time_point lastSweep;

    std::mutex mutex; // guards everything below
    std::condition_variable jobsReady;
    std::map<std::string, std::deque<Job>> jobs; // by address
    // Holds an address once for as long as it has queued jobs, which is what makes the serving
    // order take turns between clients.
    std::deque<std::string> turn;                 // addresses with jobs, in serving order
    std::vector<Done> done;
    bool stopping = false;
    std::vector<std::thread> workers;

    Impl(Limits l, Handler h, Refusal r) : limits(l), handler(std::move(h)), refusal(std::move(r)) {}

    // --- workers -------------------------------------------------------------------

    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // The condition is checked under the lock, so a notification sent before the wait
                // begins is not lost.
                jobsReady.wait(lock, [this] { return stopping || !turn.empty(); });
                if (stopping)
                    return;
                // Takes one job from the address in front and puts that address at the back if it
                // has more. With A1, A2, A3 and B1 queued and one worker, the order is A1, B1, A2,
                // A3, so a busy client does not hold up the others.
                const std::string address = turn.front();
                turn.pop_front();
                auto queue = jobs.find(address);
                job = std::move(queue->second.front());
                queue->second.pop_front();
                if (queue->second.empty())
                    jobs.erase(queue);
                else
                    turn.push_back(address);
            }
            // Starts from what the event thread decided; finishJobs() later combines both values,
            // so a false here cannot keep a closing connection open.
            bool close = job.request.lastOnConnection;
            std::string answer;
            try {
                answer = handler(job.request, close);
            } catch (...) {
                // An exception leaving a thread's function would end the whole process, so it
                // becomes a 500 answer instead.
                answer = errorAnswer(500, "internal server error");
                close = true;
            }
            // Most answers fit the socket's buffer: the worker writes them itself, and the
            // event thread writes only what is left.
            std::size_t sent = 0;
            while (sent < answer.size()) {
                // MSG_NOSIGNAL turns a vanished peer into an error code instead of SIGPIPE. On a
                // full buffer or an error the loop just stops: flush() goes on from there and
                // meets the same condition.
                const ssize_t n = ::send(job.fd, answer.data() + sent, answer.size() - sent,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += static_cast<std::size_t>(n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }
            {
                const std::lock_guard lock(mutex);
                // Queued before wake(), so that the event thread finds the answer when it reacts.
                done.push_back(Done{job.id, std::move(answer), sent, close});
            }
            wake();
        }
    }

    void wake()
    {
        // An eventfd adds up what is written to it, so several wake-ups may merge into one. That
        // loses nothing, because finishJobs() takes the whole list.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }

    // --- connections ---------------------------------------------------------------

    void dropInput(Connection &c, std::size_t count)
    {
        c.in.erase(0, count);
        heldBytes -= count;
    }

    void dropAllInput(Connection &c)
    {
        heldBytes -= c.in.size();
        c.in.clear();
        // clear() alone would keep the memory, while the budget already counts it as free.
        c.in.shrink_to_fit();
    }

    // epoll runs level-triggered here, so unread bytes are reported again on the next wait. With a
    // mask of 0 the kernel still reports errors and hang-ups.
    void watch(Connection &c, std::uint32_t events)
    {
        if (c.events == events)
            return;
        epoll_event event{};
        event.events = events;
        event.data.u64 = c.id;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &event);
        c.events = events;
    }

    // Destroys the Connection, so references to it are dead afterwards. An unknown id is ignored.
    // It must not be used while a worker has the job: the descriptor number could be reused and
    // the worker would write into another connection.
    void close(std::uint64_t id)
    {
        const auto found = connections.find(id);
        if (found == connections.end())
            return;
        Connection &c = *found->second;
        // Gives back both shares of the budget, the unread input and the bytes a worker was given.
        heldBytes -= c.in.size() + c.inFlight;
        epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
        ::close(c.fd);
        byFd.erase(c.fd);
        auto address = byAddress.find(c.address);
        if (address != byAddress.end()) {
            address->second.erase(id);
            if (address->second.empty())
                byAddress.erase(address);
        }
        connections.erase(found);
    }

    // A connection that may make way for a new one: closing, idle or still sending.
    static int evictionRank(const Connection &c)
    {
        switch (c.state) {
        case State::Draining: return 0;
        case State::Waiting: return 1;
        case State::Header:
        case State::Body: return 2;
        // Serving and Writing do not make way: a worker may be using the descriptor, or an answer
        // is on its way out.
        default: return -1;
        }
    }

    // Picks the lowest rank first and the longest time in that state second, so a connection
    // draining for one second goes before one idle for a minute. Returns 0 when none can give way.
    template <typename Ids>
    std::uint64_t oldestEvictable(const Ids &ids) const
    {
        std::uint64_t best = 0;
        int bestRank = 99;
        Clock::time_point bestSince;
        for (const auto &entry : ids) {
            const Connection &c = *connections.at(idOf(entry));
            const int rank = evictionRank(c);
            if (rank < 0)
                continue;
            if (rank < bestRank || (rank == bestRank && c.since < bestSince)) {
                best = c.id;
                bestRank = rank;
                bestSince = c.since;
            }
        }
        return best;
    }
    // The two overloads let oldestEvictable() walk either a set of ids or the whole connection
    // table.
    static std::uint64_t idOf(std::uint64_t id) { return id; }
    static std::uint64_t idOf(const std::pair<const std::uint64_t, std::unique_ptr<Connection>> &entry)
    {
        return entry.first;
    }

    // Makes room for one more connection from address; false when none can give way.
    bool makeRoom(const std::string &address)
    {
        const auto mine = byAddress.find(address);
        // The client's own connections are tried first, so one that reaches its share replaces its
        // own oldest connection and not somebody else's.
        if (mine != byAddress.end() && static_cast<int>(mine->second.size()) >= limits.perAddress) {
            const std::uint64_t victim = oldestEvictable(mine->second);
            if (victim == 0)
                return false;
            close(victim);
        }
        // Checked after the step above, which may already have freed a place.
        if (static_cast<int>(connections.size()) >= limits.total) {
            const std::uint64_t victim = oldestEvictable(connections);
            if (victim == 0)
                return false;
            close(victim);
        }
        return true;
    }

    void acceptAll()
    {
        // Takes connections until accept4() reports that none is waiting, so one event can serve a
        // burst.
        for (;;) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            const int fd = accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // An interrupted call or a peer that gave up before being accepted says nothing
                // about the next one in the queue.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if ((errno == EMFILE || errno == ENFILE) && !connections.empty()) {
                    // Out of descriptors: the oldest idle connection gives way.
                    const std::uint64_t victim = oldestEvictable(connections);
                    if (victim != 0) {
                        close(victim);
                        continue;
                    }
                }
                return;
            }
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->id = nextId++;
            peerName(peer, c->address, c->port);
            sockaddr_storage local{};
            socklen_t localLength = sizeof local;
            // Asked for each connection, because a server listening on all interfaces does not
            // know beforehand which local address the client reached.
            if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) == 0)
                peerName(local, c->localAddress, c->localPort);
            // Done before the new connection enters the tables, so it neither counts against the
            // limits nor becomes its own victim.
            if (!makeRoom(c->address)) {
                const std::string refused = errorAnswer(503, "too many connections");
                [[maybe_unused]] const auto sent = ::send(fd, refused.data(), refused.size(), MSG_NOSIGNAL);
                ::close(fd);
                if (refusal)
                    refusal(503, "-", "-", 0);
                continue;
            }
            const int yes = 1;
            // Switches off Nagle's algorithm, so that small answers leave without waiting for
            // earlier data to be acknowledged.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            c->since = Clock::now();
            c->events = EPOLLIN;
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = c->id;
            // The connection is not in the tables yet, so closing the bare descriptor is enough
            // here.
            if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) != 0) {
                ::close(fd);
                continue;
            }
            // Entered only after epoll accepted the socket; close() relies on these tables to undo
            // the registration.
            byFd[fd] = c->id;
            byAddress[c->address].insert(c->id);
            connections.emplace(c->id, std::move(c));
        }
    }

    // Answers the request being read with an error of this layer and closes afterwards.
    void refuse(Connection &c, int status, const std::string &reason)
    {
        // Reported first, while since still marks the start of the request; below it becomes the
        // start of the write.
        if (refusal) {
            const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c.since).count();
            refusal(status, c.method.empty() ? "-" : c.method, c.path.empty() ? "-" : c.path, millis);
        }
        // The input is given up because the end of a faulty request is unknown, so the bytes
        // behind it cannot be read as a new one.
        dropAllInput(c);
        c.out = errorAnswer(status, reason);
        c.outPos = 0;
        c.closeAfter = true;
        c.state = State::Writing;
        c.since = Clock::now();
        // May close and destroy c, so callers return right after refuse() without touching it.
        flush(c);
    }

    // Reads the header block just completed; false when it was refused.
    bool readHeader(Connection &c)
    {
        // Leaves out the final blank line and the line end before it, so the last header line has
        // no terminator and ends the loop below.
        const std::string block = c.in.substr(0, c.headerEnd - 4);
        std::size_t lineStart = block.find("\r\n");
        const std::string requestLine = block.substr(0, lineStart);
        {
            // Method and path are the text before and between the first and last space: "GET
            // /a?b=1 HTTP/1.1" gives "GET", "/a" once the query is cut off, and the version
            // "HTTP/1.1". They go to the refusal callback; the worker gets the raw bytes.
            const auto firstSpace = requestLine.find(' ');
            const auto lastSpace = requestLine.rfind(' ');
            c.method = requestLine.substr(0, firstSpace);
            if (firstSpace != std::string::npos && lastSpace > firstSpace)
                c.path = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
            const auto query = c.path.find('?');
            if (query != std::string::npos)
                c.path.resize(query);
        }
        const std::string version = lastSpaceTail(requestLine);
        int lengths = 0;
        std::string length;
        std::string transferEncoding;
        std::string connection;
        c.expectLine.clear();
        bool expectContinue = false;
        while (lineStart != std::string::npos) {
            const std::size_t from = lineStart + 2;
            lineStart = block.find("\r\n", from);
            const std::string line = block.substr(from, lineStart == std::string::npos ? std::string::npos : lineStart - from);
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string name = lower(line.substr(0, colon));
            const std::string value = trimmed(line.substr(colon + 1));
            if (name == "content-length") {
                // Counted, because two lengths could frame the request in two ways; more than one
                // is refused below even when they agree.
                ++lengths;
                length = value;
            } else if (name == "transfer-encoding") {
                // Repeated headers are joined with a comma, as HTTP defines for lists, so that a
                // coding spread over two lines is seen as well.
                transferEncoding = transferEncoding.empty() ? value : transferEncoding + ", " + value;
            } else if (name == "connection") {
                connection = lower(value);
            } else if (name == "expect" && lower(value) == "100-continue") {
                expectContinue = true;
                // Kept exactly as received, since advance() searches for these bytes to remove the
                // line from the request.
                c.expectLine = line + "\r\n";
            }
        }

        // HTTP/1.1 connections stay open unless told otherwise; HTTP/1.0 ones close unless they
        // ask for keep-alive.
        c.closeAfter = connection == "close" || (version == "HTTP/1.0" && connection != "keep-alive");
        c.chunked = false;
        c.contentLength = 0;
        if (!transferEncoding.empty()) {
            // The two headers give different ends for the body, so the request is refused instead
            // of choosing one of them.
            if (lengths > 0) {
                refuse(c, 400, "both a body length and a transfer coding");
                return false;
            }
            const std::string codings = lower(transferEncoding);
            const auto last = codings.rfind(',');
            // Lets through exactly one coding, "chunked": a comma means a list, and "gzip,
            // chunked" is refused although its last entry matches.
            if (trimmed(last == std::string::npos ? codings : codings.substr(last + 1)) != "chunked"
                || codings.find(',') != std::string::npos) {
                refuse(c, 400, "unsupported transfer coding");
                return false;
            }
            c.chunked = true;
            c.chunk = Chunk::Size;
            c.chunkPos = c.headerEnd;
            c.bodyBytes = 0;
        } else if (lengths > 1) {
            refuse(c, 400, "bad request");
            return false;
        } else if (lengths == 1) {
            // At most 18 digits always fit in 64 bits, so std::stoull() below cannot overflow;
            // signs and spaces fail the digit test.
            if (length.empty() || length.size() > 18
                || !std::all_of(length.begin(), length.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
                refuse(c, 400, "bad request");
                return false;
            }
            const unsigned long long announced = std::stoull(length);
            if (announced > limits.maxBodyBytes) {
                refuse(c, 413, "request body larger than 1 MiB");
                return false;
            }
            c.contentLength = static_cast<std::size_t>(announced);
        }
        // The interim answer makes sense only when a body follows. Otherwise the remembered line
        // is cleared and stays in the request.
        if (expectContinue && (c.chunked || c.contentLength > 0)) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const auto sent = ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
        } else {
            c.expectLine.clear();
        }
        return true;
    }

    // Gives an empty string for a line without a space, which then counts as neither HTTP/1.0 nor
    // an error here.
    static std::string lastSpaceTail(const std::string &line)
    {
        const auto space = line.rfind(' ');
        return space == std::string::npos ? std::string() : line.substr(space + 1);
    }

    // Follows the chunked body; returns the request's end, 0 while incomplete, or
    // npos when it was refused.
    std::size_t chunkedEnd(Connection &c)
    {
        // Each pass handles one element, and its position is kept in the connection, so the next
        // read resumes there. For "5\r\nhello\r\n0\r\n\r\n" starting at offset 0, chunkPos goes 3,
        // 8, 10, 13, and the empty line there gives the end 15.
        for (;;) {
            switch (c.chunk) {
            case Chunk::Size: {
                const auto eol = c.in.find("\r\n", c.chunkPos);
                if (eol == std::string::npos) {
                    // A size line must end within the limit; otherwise a peer could send an
                    // endless line that is never judged.
                    if (c.in.size() - c.chunkPos > kMaxChunkLine) {
                        refuse(c, 400, "bad chunk");
                        return std::string::npos;
                    }
                    return 0;
                }
                std::string line = c.in.substr(c.chunkPos, eol - c.chunkPos);
                const auto extension = line.find(';');
                if (extension != std::string::npos)
                    line.resize(extension);
                line = trimmed(line);
                // Up to 15 hexadecimal digits are 60 bits, so the conversion below cannot
                // overflow.
                if (line.empty() || line.size() > 15
                    || !std::all_of(line.begin(), line.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); })) {
                    refuse(c, 400, "bad chunk");
                    return std::string::npos;
                }
                const std::size_t size = std::stoull(line, nullptr, 16);
                // The subtraction cannot wrap, because this same test kept earlier chunks within
                // the limit. With a limit of 100 and 60 bytes read, size 28 (40) passes and 29
                // (41) is refused, before its data arrives.
                if (size > limits.maxBodyBytes - c.bodyBytes) {
                    refuse(c, 413, "request body larger than 1 MiB");
                    return std::string::npos;
                }
                c.chunkPos = eol + 2;
                c.chunkLeft = size;
                // A chunk of size zero ends the data; trailer lines may still follow.
                c.chunk = size == 0 ? Chunk::Trailer : Chunk::Data;
                break;
            }
            case Chunk::Data: {
                // Takes what has arrived, up to the end of the chunk; the rest is counted off on
                // later calls.
                const std::size_t take = std::min(c.chunkLeft, c.in.size() - c.chunkPos);
                c.chunkPos += take;
                c.chunkLeft -= take;
                c.bodyBytes += take;
                if (c.chunkLeft > 0)
                    return 0;
                c.chunk = Chunk::DataEnd;
                break;
            }
            case Chunk::DataEnd:
                // The line end may be split between two reads, so both bytes must be there before
                // they are compared.
                if (c.in.size() - c.chunkPos < 2)
                    return 0;
                if (c.in.compare(c.chunkPos, 2, "\r\n") != 0) {
                    refuse(c, 400, "bad chunk");
                    return std::string::npos;
                }
                c.chunkPos += 2;
                c.chunk = Chunk::Size;
                break;
            case Chunk::Trailer: {
                const auto eol = c.in.find("\r\n", c.chunkPos);
                if (eol == std::string::npos) {
                    if (c.in.size() - c.chunkPos > limits.maxHeaderBytes) {
                        refuse(c, 431, "request header fields too large");
                        return std::string::npos;
                    }
                    return 0;
                }
                // An empty line closes the trailer and with it the request. Other trailer lines
                // are stepped over and stay in the bytes for the worker.
                if (eol == c.chunkPos)
                    return eol + 2;
                c.chunkPos = eol + 2;
                break;
            }
            }
        }
    }

    // Moves the connection on with the bytes it holds: a complete request goes to a worker.
    void advance(Connection &c)
    {
        // Line ends in front of a request are skipped, as some clients send an extra one after a
        // body. The request's clock starts at the first byte that is left.
        if (c.state == State::Waiting) {
            std::size_t skip = 0;
            while (skip < c.in.size() && (c.in[skip] == '\r' || c.in[skip] == '\n'))
                ++skip;
            dropInput(c, skip);
            if (c.in.empty())
                return;
            c.state = State::Header;
            c.since = Clock::now();
            c.method.clear();
            c.path.clear();
        }
        if (c.state == State::Header) {
            const auto end = c.in.find("\r\n\r\n");
            // A header block that is complete but too long falls in here as well: its bytes are
            // all in the buffer, so the size test below refuses it.
            if (end == std::string::npos || end + 4 > limits.maxHeaderBytes) {
                if (c.in.size() > limits.maxHeaderBytes)
                    refuse(c, 431, "request header fields too large");
                return;
            }
            c.headerEnd = end + 4;
            if (!readHeader(c))
                return;
            c.state = State::Body;
        }
        if (c.state != State::Body)
            return;
        std::size_t requestEnd = 0;
        if (c.chunked) {
            // Limits the raw bytes, because tiny chunks with long extensions could fill memory
            // while the decoded size stays small.
            if (c.in.size() > c.headerEnd + kChunkedOverhead * limits.maxBodyBytes + kMaxChunkLine) {
                refuse(c, 413, "request body larger than 1 MiB");
                return;
            }
            requestEnd = chunkedEnd(c);
            // 0 cannot be a real end, since the header block alone takes at least four bytes.
            if (requestEnd == std::string::npos || requestEnd == 0)
                return;
        } else {
            if (c.in.size() < c.headerEnd + c.contentLength)
                return;
            requestEnd = c.headerEnd + c.contentLength;
        }

        Job job{c.id, c.fd, {}};
        job.request.bytes = c.in.substr(0, requestEnd);
        // Bytes behind the request stay for the next one. With 500 bytes held and a request of
        // 300, in keeps 200 and inFlight becomes 300, so heldBytes stays right until finishJobs()
        // takes off the 300.
        c.in.erase(0, requestEnd);
        c.inFlight = requestEnd; // still held, now by the worker
        if (!c.expectLine.empty()) {
            // Answered here already: the HTTP library must not answer it a second time.
            const auto at = job.request.bytes.find(c.expectLine);
            // The position test keeps the search to the header block, so the same text inside a
            // body is left alone.
            if (at != std::string::npos && at < c.headerEnd)
                job.request.bytes.erase(at, c.expectLine.size());
        }
        job.request.address = c.address;
        job.request.port = c.port;
        job.request.localAddress = c.localAddress;
        job.request.localPort = c.localPort;
        ++c.served;
        // The count includes this request: with a limit of 100, the hundredth is marked as the
        // last.
        job.request.lastOnConnection = c.closeAfter || c.served >= limits.requestsPerConnection;
        c.closeAfter = job.request.lastOnConnection;
        c.state = State::Serving;
        // Stops reading while the worker is busy. Level-triggered epoll would otherwise report
        // waiting bytes again and again, and further input is held back in the socket.
        watch(c, 0);
        {
            const std::lock_guard lock(mutex);
            auto &queue = jobs[c.address];
            // An empty queue means the address is not in turn yet; adding it only then keeps it
            // there once.
            if (queue.empty())
                turn.push_back(c.address);
            queue.push_back(std::move(job));
        }
        jobsReady.notify_one();
    }

    // Writes what the peer takes now; what is left waits for the socket to drain.
    void flush(Connection &c)
    {
        while (c.outPos < c.out.size()) {
            const ssize_t sent = ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
            if (sent > 0) {
                c.outPos += static_cast<std::size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Watches for room only, not for input, so a peer that does not read its answer
                // cannot add more requests.
                watch(c, EPOLLOUT);
                return;
            }
            close(c.id);
            return;
        }
        c.out.clear();
        c.out.shrink_to_fit();
        c.outPos = 0;
        if (c.closeAfter) {
            // Closes the sending side only: the peer sees the end of the answer, while its
            // remaining bytes can still be read and thrown away.
            shutdown(c.fd, SHUT_WR);
            c.state = State::Draining;
            c.since = c.lastInput = Clock::now();
            dropAllInput(c);
            watch(c, EPOLLIN);
            return;
        }
        // The state must be Waiting again before advance(), which starts a new request from that
        // state only.
        c.state = State::Waiting;
        c.since = Clock::now();
        watch(c, EPOLLIN);
        // A request sent before this answer (pipelined) is served next.
        advance(c);
    }

    void readable(Connection &c)
    {
        // Reads until the socket is empty, the request has gone to a worker or the connection has
        // ended.
        char buffer[kReadChunk];
        for (;;) {
            const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                // Bytes are counted and dropped here, so draining takes nothing from the memory
                // budget.
                if (c.state == State::Draining) {
                    c.drained += static_cast<std::size_t>(got);
                    c.lastInput = Clock::now();
                    if (c.drained > kDrainMaxBytes) {
                        close(c.id);
                        return;
                    }
                    continue;
                }
                // Tested before the bytes are stored; the budget is shared by the connections, so
                // a small request can be refused too when others fill it.
                if (heldBytes + static_cast<std::size_t>(got) > kHeldBytesBudget) {
                    refuse(c, 503, "server busy");
                    return;
                }
                c.in.append(buffer, static_cast<std::size_t>(got));
                heldBytes += static_cast<std::size_t>(got);
                // Copied because advance() may destroy c; the lookup must come before c is used
                // again.
                const std::uint64_t id = c.id;
                advance(c);
                if (connections.find(id) == connections.end())
                    return;
                if (c.state != State::Waiting && c.state != State::Header && c.state != State::Body
                    && c.state != State::Draining)
                    return; // serving or writing: the rest waits in the socket
                // A short read suggests that the socket is empty. If more has come in meanwhile,
                // epoll reports it again.
                if (static_cast<std::size_t>(got) < sizeof buffer)
                    return;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // End of the peer's data, or an error: nothing more will come.
            close(c.id);
            return;
        }
    }

    void finishJobs()
    {
        std::vector<Done> finished;
        {
            const std::lock_guard lock(mutex);
            // Swapping takes the list in one step, so workers are not kept waiting while the
            // answers are written.
            finished.swap(done);
        }
        for (Done &answer : finished) {
            const auto found = connections.find(answer.id);
            if (found == connections.end())
                continue;
            Connection &c = *found->second;
            // The worker is finished with the request, so its bytes leave the budget even if the
            // peer is gone.
            heldBytes -= c.inFlight;
            c.inFlight = 0;
            // This is the first moment the descriptor may be closed, as the worker no longer
            // writes to it.
            if (c.gone) {
                close(c.id);
                continue;
            }
            c.out = std::move(answer.answer);
            // Goes on where the worker stopped: of 300000 bytes with 200000 sent, the last 100000
            // remain. If it sent everything, flush() goes straight to what follows the answer.
            c.outPos = answer.sent;
            c.closeAfter = c.closeAfter || answer.close;
            c.state = State::Writing;
            c.since = Clock::now();
            flush(c);
        }
    }

    void sweep()
    {
        const auto now = Clock::now();
        if (now - lastSweep < kSweepInterval)
            return;
        lastSweep = now;
        // Ids are collected first, because closing a connection would change the map during the
        // walk. Those in expired are closed silently; those in late have begun a request and are
        // answered with 408.
        std::vector<std::uint64_t> expired;
        std::vector<std::uint64_t> late;
        for (const auto &[id, c] : connections) {
            const auto age = now - c->since;
            switch (c->state) {
            case State::Waiting:
                if (age > limits.idle)
                    expired.push_back(id);
                break;
            case State::Header:
                if (age > limits.header)
                    late.push_back(id);
                break;
            case State::Body:
                if (age > limits.request)
                    late.push_back(id);
                break;
            case State::Writing:
                if (age > limits.write)
                    expired.push_back(id);
                break;
            case State::Draining:
                if (age > kDrainLimit || now - c->lastInput > kDrainQuiet)
                    expired.push_back(id);
                break;
            // There is no time limit here, since the worker still holds the descriptor.
            case State::Serving:
                break;
            }
        }
        for (const std::uint64_t id : expired)
            close(id);
        for (const std::uint64_t id : late) {
            const auto found = connections.find(id);
            if (found != connections.end())
                refuse(*found->second, 408, "request timeout");
        }
    }

    void loop()
    {
        std::vector<epoll_event> events(256);
        for (;;) {
            {
                const std::lock_guard lock(mutex);
                if (stopping)
                    return;
            }
            // The time-out keeps sweep() running when nothing happens. A failed or interrupted
            // wait returns -1, which skips the loop over the events.
            const int count = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()),
                                         static_cast<int>(kSweepInterval.count()));
            for (int i = 0; i < count; ++i) {
                const std::uint64_t key = events[i].data.u64;
                if (key == 0) {
                    acceptAll();
                    continue;
                }
                // Read to set the counter back to zero; otherwise the eventfd would stay readable
                // and the loop would spin.
                if (key == ~std::uint64_t(0)) {
                    std::uint64_t value = 0;
                    [[maybe_unused]] const auto got = ::read(wakeFd, &value, sizeof value);
                    finishJobs();
                    continue;
                }
                // An earlier event of the same batch may have closed this connection. As ids are
                // not reused, the lookup fails then instead of finding a newer one.
                const auto found = connections.find(key);
                if (found == connections.end())
                    continue;
                Connection &c = *found->second;
                const std::uint32_t what = events[i].events;
                if (c.state == State::Serving) {
                    // Only errors are watched while a worker serves it. The socket stays
                    // open (the worker may be writing to it) until the answer comes back,
                    // which is then dropped.
                    if (what & (EPOLLERR | EPOLLHUP)) {
                        // A hang-up cannot be masked out and would be reported on each wait, so
                        // the socket leaves epoll until finishJobs() closes it.
                        epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
                        c.events = 0;
                        c.gone = true;
                    }
                    continue;
                }
                // Only connections in Writing ask for this event. flush() may destroy c, so input
                // is not looked at in the same pass.
                if (what & EPOLLOUT)
                    flush(c);
                else if (what & (EPOLLIN | EPOLLERR | EPOLLHUP))
                    readable(c);
            }
            // Runs after the batch, so data that has just arrived counts before the deadlines are
            // judged.
            sweep();
        }
    }
};

HttpConnections::HttpConnections(Limits limits, Handler handler, Refusal refusal)
    : d(std::make_unique<Impl>(limits, std::move(handler), std::move(refusal)))
{
}

HttpConnections::~HttpConnections()
{
    // Also covers an object whose run() was never called; after a finished run() the tables are
    // already empty.
    stop();
    for (std::thread &worker : d->workers)
        if (worker.joinable())
            worker.join();
    for (const auto &[id, c] : d->connections)
        ::close(c->fd);
    if (d->listenFd >= 0)
        ::close(d->listenFd);
    if (d->epollFd >= 0)
        ::close(d->epollFd);
    if (d->wakeFd >= 0)
        ::close(d->wakeFd);
}

// Returns the port actually bound, which matters when port is 0 and the system picks one, or -1 on
// failure. host must be a numeric address, as AI_NUMERICHOST rules out name lookups.
int HttpConnections::listen(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        // getaddrinfo() reports through its own codes, so errno is given a definite value here.
        errno = EINVAL;
        return -1;
    }
    int fd = -1;
    for (addrinfo *at = found; at; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0)
            continue;
        // SO_REUSEADDR lets a restarted server take its port back at once; SO_REUSEPORT
        // is left off, so that a second server cannot share a busy port silently.
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            break;
        // Saved because ::close() may overwrite the reason for the failure.
        const int saved = errno;
        ::close(fd);
        fd = -1;
        errno = saved;
    }
    freeaddrinfo(found);
    if (fd < 0)
        return -1;
    // Needed by acceptAll(), which calls accept4() until it would block.
    setNonBlocking(fd);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    std::string address;
    int boundPort = 0;
    peerName(bound, address, boundPort);

    d->listenFd = fd;
    d->epollFd = epoll_create1(EPOLL_CLOEXEC);
    d->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    // Key 0 stands for the listening socket and the largest value for the eventfd; connection ids
    // start at 1 and lie between them.
    event.data.u64 = 0;
    epoll_ctl(d->epollFd, EPOLL_CTL_ADD, fd, &event);
    event.data.u64 = ~std::uint64_t(0);
    epoll_ctl(d->epollFd, EPOLL_CTL_ADD, d->wakeFd, &event);
    return boundPort;
}

void HttpConnections::run()
{
    // Connections beyond the descriptors there are would fail to be accepted instead of
    // making room: the total stays below the process's limit.
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY
        && descriptors.rlim_cur > 128)
        d->limits.total = std::min<int>(d->limits.total, static_cast<int>(descriptors.rlim_cur - 64));
    // Started after the limit is settled and before the loop, so jobs find workers waiting.
    for (int i = 0; i < d->limits.workers; ++i)
        d->workers.emplace_back([this] { d->work(); });
    d->lastSweep = Clock::now();
    d->loop();
    {
        const std::lock_guard lock(d->mutex);
        d->stopping = true;
        // Requests not yet started are dropped without an answer; a job already running is waited
        // for below.
        d->jobs.clear();
        d->turn.clear();
    }
    d->jobsReady.notify_all();
    // Must come before the sockets are closed, since a worker may still be writing to one.
    for (std::thread &worker : d->workers)
        worker.join();
    d->workers.clear();
    for (const auto &[id, c] : d->connections)
        ::close(c->fd);
    d->connections.clear();
    d->byFd.clear();
    d->byAddress.clear();
    ::close(d->listenFd);
    // Marks it as closed for the destructor. The eventfd stays open until then, because stop() may
    // still write to it.
    d->listenFd = -1;
}

// Only sets the flag and wakes the threads; it does not wait for them. The wake-up makes the event
// loop see the flag at once instead of after its time-out, and calling it again does no harm.
void HttpConnections::stop()
{
    {
        const std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->jobsReady.notify_all();
    if (d->wakeFd >= 0)
        d->wake();
}
