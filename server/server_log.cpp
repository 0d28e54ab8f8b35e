/*
 * Writes time-stamped lines to stderr. The three public functions compose a line and hand it to
 * writeLine(), where one mutex keeps lines from different threads apart.
 */
#include "server_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace ServerLog {
namespace {

std::mutex logMutex;

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder leaves the part below a second: 5250 ms gives 250.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r() fills a local structure, where localtime() would share one between threads.
    localtime_r(&seconds, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03lld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<long long>(millis));
    return text;
}

// Paths come from the network: keep control characters out of the log.
std::string printable(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    // As signed values, bytes from 0x80 up would be negative and turn into '?', spoiling UTF-8
    // text.
    for (const unsigned char c : text)
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    // Counts bytes: a text of 350 is logged as 300 plus three dots.
    if (out.size() > 300)
        out = out.substr(0, 300) + "...";
    return out;
}

void writeLine(const std::string &line)
{
    const std::lock_guard lock(logMutex);
    // The time is taken under the lock, so lines appear in the order they were stamped.
    std::fprintf(stderr, "%s %s\n", timestamp().c_str(), line.c_str());
    std::fflush(stderr);
}

} // namespace

void info(const std::string &message)
{
    writeLine(message);
}

void request(const std::string &method, const std::string &path, int status, long long millis)
{
    writeLine(printable(method) + ' ' + printable(path) + ' ' + std::to_string(status) + ' '
              + std::to_string(millis) + "ms");
}

void mail(const std::string &to, const std::string &subject, const std::string &body)
{
    // Line breaks in the body become '?', which keeps a mail on one line.
    writeLine("[mail] to=" + printable(to) + " subject=" + printable(subject) + " body="
              + printable(body));
}

} // namespace ServerLog
