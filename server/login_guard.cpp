/*
 * Turns failed password checks and issued codes into waiting times, all held in process-wide maps
 * behind one mutex. A caller asks mayCheckPassword first and then reports the outcome with
 * passwordFailed or passwordAccepted; asking alone counts nothing. issueCode applies a sliding
 * window per e-mail address and per network address, and takeCode uses up the stored entry. Stale
 * records are dropped or reset when next touched, or swept once a map has grown large, so no timer
 * is needed.
 */
#include "login_guard.h"

#include "crypto.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace LoginGuard {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

constexpr Millis kLongestDelay{60000};
// Records are swept when a map holds more than this many (old ones go first).
constexpr std::size_t kSweepAbove = 10000;

// Guards limits and the maps below. The helpers in this namespace use them without locking, so
// their callers must hold it; it is not recursive, so a helper must not lock it again.
std::mutex mutex;
ServerLimits limits;

struct Failures {
    int count = 0;
    Clock::time_point last;
};

// Below free failures there is no wait, from free on the wait doubles, and from lock on the full
// lock time applies.
struct Rule {
    int free;
    int lock;
};

std::map<QString, Failures> byAccount;
std::map<QString, Failures> byAddress;

struct Code {
    QString code;
    Clock::time_point issued;
};
std::map<std::pair<QString, QString>, Code> codes; // (e-mail, network address)
std::map<QString, std::deque<Clock::time_point>> codesToEmail;
std::map<QString, std::deque<Clock::time_point>> codesToAddress;

Millis lockTime() { return Millis(limits.loginLockMs); }

// Failures are forgotten a lock time after the last one.
void forgetOld(std::map<QString, Failures> &records, Clock::time_point now)
{
    // Walking the whole map on each failure would be costly, so small maps keep their stale
    // records; blockedUntil and passwordFailed therefore check the age themselves.
    if (records.size() <= kSweepAbove)
        return;
    for (auto it = records.begin(); it != records.end();)
        it = now - it->second.last > lockTime() ? records.erase(it) : std::next(it);
}

// The earliest time the next check may be made after these failures.
Clock::time_point nextCheck(const Failures &failures, const Rule &rule)
{
    // A default time point lies before now, so it means no wait.
    if (failures.count < rule.free)
        return {};
    if (failures.count >= rule.lock)
        return failures.last + lockTime();
    // With free 3 and a base delay of 1000 ms, the third failure costs 1 s, the fourth 2 s and the
    // ninth 64 s, cut to 60 s. The cap of 16 keeps the shift in range however far apart free and
    // lock are set.
    const int steps = std::min(failures.count - rule.free, 16);
    const Millis delay = std::min<Millis>(Millis(static_cast<std::int64_t>(limits.loginDelayMs) << steps), kLongestDelay);
    return failures.last + delay;
}

Clock::time_point blockedUntil(std::map<QString, Failures> &records, const QString &key, const Rule &rule,
                               Clock::time_point now)
{
    const auto found = records.find(key);
    if (found == records.end())
        return {};
    if (now - found->second.last > lockTime()) {
        records.erase(found);
        return {};
    }
    return nextCheck(found->second, rule);
}

std::int64_t secondsUntil(Clock::time_point until, Clock::time_point now)
{
    const auto millis = std::chrono::duration_cast<Millis>(until - now).count();
    // Rounds up so that a caller who waits the stated time is not refused again: 1001 ms gives 2
    // s. The minimum of 1 covers a remainder under one millisecond.
    return std::max<std::int64_t>(1, (millis + 999) / 1000);
}

// Drops the times that left the window; true when another one still fits.
bool roomIn(std::deque<Clock::time_point> &times, int most, Clock::time_point now)
{
    const Millis window(limits.codeWindowMs);
    // Times are appended in order, so the oldest is at the front. One exactly a window old is
    // dropped, which matches the moment issueCode names as the end of a refusal.
    while (!times.empty() && now - times.front() >= window)
        times.pop_front();
    return static_cast<int>(times.size()) < most;
}

} // namespace

void configure(const ServerLimits &configured)
{
    const std::lock_guard lock(mutex);
    limits = configured;
}

Verdict mayCheckPassword(const QString &accountKey, const QString &address)
{
    const std::lock_guard lock(mutex);
    const auto now = Clock::now();
    // The later of the two waits decides. Account keys are case-folded here and wherever byAccount
    // is written, or the lookups would miss.
    const Clock::time_point until = std::max(
        blockedUntil(byAccount, accountKey.toCaseFolded(), {limits.loginAccountFree, limits.loginAccountLock}, now),
        blockedUntil(byAddress, address, {limits.loginAddressFree, limits.loginAddressLock}, now));
    if (until <= now)
        return {};
    return {false, secondsUntil(until, now)};
}

void passwordFailed(const QString &accountKey, const QString &address)
{
    const std::lock_guard lock(mutex);
    const auto now = Clock::now();
    for (auto [records, key] : {std::pair{&byAccount, accountKey.toCaseFolded()}, std::pair{&byAddress, address}}) {
        forgetOld(*records, now);
        Failures &failures = (*records)[key];
        // A stale record may still be here if no sweep or check removed it; its old failures must
        // not add to the new one.
        if (failures.count > 0 && now - failures.last > lockTime())
            failures.count = 0;
        ++failures.count;
        failures.last = now;
    }
}

void passwordAccepted(const QString &accountKey)
{
    const std::lock_guard lock(mutex);
    byAccount.erase(accountKey.toCaseFolded());
}

Issued issueCode(const QString &email, const QString &address)
{
    const QString key = email.toCaseFolded();
    const std::lock_guard lock(mutex);
    const auto now = Clock::now();
    if (codesToEmail.size() > kSweepAbove || codesToAddress.size() > kSweepAbove || codes.size() > kSweepAbove) {
        // Asking for room for a single time prunes the deque and is true only when nothing is
        // left, so entries with recent times stay.
        for (auto *times : {&codesToEmail, &codesToAddress})
            for (auto it = times->begin(); it != times->end();)
                it = (roomIn(it->second, 1, now) && it->second.empty()) ? times->erase(it) : std::next(it);
        for (auto it = codes.begin(); it != codes.end();)
            it = now - it->second.issued > Millis(limits.emailCodeMs) ? codes.erase(it) : std::next(it);
    }
    auto &toEmail = codesToEmail[key];
    auto &toAddress = codesToAddress[address];
    // Both windows are pruned before either result is tested, so a refusal can report the longer
    // of the two waits.
    const bool emailRoom = roomIn(toEmail, limits.codesPerEmail, now);
    const bool addressRoom = roomIn(toAddress, limits.codesPerAddress, now);
    if (!emailRoom || !addressRoom) {
        Clock::time_point until = now;
        if (!emailRoom)
            until = std::max(until, toEmail.front() + Millis(limits.codeWindowMs));
        if (!addressRoom)
            until = std::max(until, toAddress.front() + Millis(limits.codeWindowMs));
        return {QString(), secondsUntil(until, now)};
    }
    // Recorded only once both limits have room: a refused request uses up no place and does not
    // lengthen the wait.
    toEmail.push_back(now);
    toAddress.push_back(now);
    const QString code = Crypto::randomDigits(6);
    // A newer code replaces the one sent before to the same caller.
    codes[{key, address}] = Code{code, now};
    return {code, 0};
}

bool takeCode(const QString &email, const QString &address)
{
    const std::lock_guard lock(mutex);
    const auto found = codes.find({email.toCaseFolded(), address});
    if (found == codes.end())
        return false;
    const bool fresh = Clock::now() - found->second.issued <= Millis(limits.emailCodeMs);
    // The entry goes even when it has expired, so a second call for the same pair fails until
    // issueCode stores a new one.
    codes.erase(found);
    return fresh;
}

} // namespace LoginGuard
