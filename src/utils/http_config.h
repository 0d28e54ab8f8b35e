#pragma once
// Fixed settings of the application's HTTP client.

#include <QtGlobal>
#include <chrono>

struct HttpConfig {
    // Connect, send and receive time-out: a request fails when it has not ended this long after
    // it started (and, all the more, when no byte moves for this long).
    static constexpr std::chrono::milliseconds timeOut{10'000};
    // An answer body larger than this is aborted and fails the request.
    static constexpr qint64 maxAnswerBytes = 32 * 1024 * 1024;
    // What Qt's network thread may hold of an answer that has not been read yet: past it,
    // that thread stops reading the socket until the reply is read, so an answer is taken in
    // no faster than it is checked against the cap.
    static constexpr qint64 readBufferBytes = 1024 * 1024;
    static constexpr const char *contentType = "application/json; charset=utf-8";
    // Sent on every request.
    static constexpr const char *extraHeaderName = "Access-Control-Allow-Origin";
    static constexpr const char *extraHeaderValue = "*";
    // Overrides the build's server address when set (development and tests).
    static constexpr const char *serverUrlVariable = "FOTARIUM_SERVER_URL";
};
