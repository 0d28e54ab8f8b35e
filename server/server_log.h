#pragma once

#include <string>

// The server's log on stderr. One line per request (method, path, status, duration)
// and never a request body. "Mail" is delivered here too: this server has no mail
// transport, so a message addressed to a user is written as one log line.
namespace ServerLog {

void info(const std::string &message);
void request(const std::string &method, const std::string &path, int status, long long millis);
void mail(const std::string &to, const std::string &subject, const std::string &body);

} // namespace ServerLog
