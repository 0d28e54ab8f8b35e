#pragma once

#include "config.h"

#include <QString>

#include <cstdint>
#include <optional>

// What stands between a caller and guessing: the throttle on failed password checks and
// the e-mail login codes. Both are kept in memory (a restart forgets them) and are safe to
// use from every worker thread.
namespace LoginGuard {

// Takes the limits to apply (once, at start; the defaults apply until then).
void configure(const ServerLimits &limits);

// The throttle, per account (the name or address the caller typed, any letter case) and
// per network address. A check that is not allowed is not made: its answer is a refusal.
struct Verdict {
    bool allowed = true;
    std::int64_t retryAfterSeconds = 0; // when refused: when a check may come again
};
Verdict mayCheckPassword(const QString &accountKey, const QString &address);
void passwordFailed(const QString &accountKey, const QString &address);
// A right password forgets the account's failures (not the address's).
void passwordAccepted(const QString &accountKey);

// E-mail login codes. A code is issued for an e-mail address to the network address that
// asked; nothing when the e-mail address or the network address has had its codes for
// now (retryAfterSeconds then says for how long).
struct Issued {
    QString code;                        // empty when refused
    std::int64_t retryAfterSeconds = 0;
};
Issued issueCode(const QString &email, const QString &address);
// True once for the newest unexpired code issued for email to address; it is used up.
bool takeCode(const QString &email, const QString &address);

} // namespace LoginGuard
