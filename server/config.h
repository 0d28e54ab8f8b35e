#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// A fault injected into the answers of one endpoint (or of every path under a prefix).
struct Fault {
    int status = 0;          // answer with this HTTP status and a JSON error body
    int delayMs = 0;         // wait this long before answering
    bool malformed = false;  // send a cut-off body that is not valid JSON (or JPEG)
    bool badCipher = false;  // encrypted members carry a ciphertext that cannot decrypt
};

// Limits on connections, guessing, mail and sessions (see docs/security.md). The defaults
// serve; the configuration file's "limits" can change each, which tests use to show a
// limit at a small scale.
struct ServerLimits {
    int connectionsPerAddress = 128;
    int connectionsTotal = 4096;
    int idleMs = 5000;        // a connection that sends nothing this long is closed
    int headerMs = 10000;     // from a request's first byte to the end of its header
    int requestMs = 30000;    // from a request's first byte to the end of its body
    int writeMs = 30000;      // for the peer to take a whole answer

    // Failed password checks: up to "free" failures are answered as they come; after
    // each further one the next check waits loginDelayMs, doubled per failure (at most
    // 60 s); from "lock" failures on every check is refused until loginLockMs have passed
    // since the last failure. Counted per account and per address.
    int loginAccountFree = 8;
    int loginAccountLock = 20;
    int loginAddressFree = 30;
    int loginAddressLock = 100;
    int loginDelayMs = 1000;
    int loginLockMs = 15 * 60 * 1000;

    // E-mail login codes: valid emailCodeMs, for the address that asked; at most
    // codesPerEmail to one e-mail address and codesPerAddress to one network address in
    // codeWindowMs.
    int emailCodeMs = 10 * 60 * 1000;
    int codesPerEmail = 5;
    int codesPerAddress = 20;
    int codeWindowMs = 10 * 60 * 1000;

    // Sessions end sessionIdleS after their last use and sessionMaxS after the login.
    int sessionIdleS = 24 * 3600;
    int sessionMaxS = 7 * 24 * 3600;
};

// The faults in force, by path. Shared by the request threads and replaced whole when the
// configuration file's faults are read again (SIGHUP), so a request sees one table or the other.
class FaultTable {
public:
    using Faults = std::map<std::string, Fault>;
    // The fault for a request path: an exact key first, else the longest "prefix*" key.
    std::optional<Fault> faultFor(const std::string &path) const;
    void replace(Faults faults);
    Faults snapshot() const;
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    Faults m_faults;
};

// The optional JSON configuration file (see docs/server.md). Read at start; its faults are
// read again on request (reloadFaults).
class ServerConfig {
public:
    // Throws std::runtime_error with a readable message when the file is unusable.
    static ServerConfig load(const std::string &path);

    // The "/ServerInfo" payload with the configured overrides applied. "{base}" in any
    // override text becomes this server's own address.
    QJsonObject applyServerInfoOverrides(QJsonObject info, const QString &base) const;

    // The fault for a request path: an exact key first, else the longest "prefix*" key.
    std::optional<Fault> faultFor(const std::string &path) const { return m_faults->faultFor(path); }
    // Reads the faults of the file again and puts them in force; the other settings stay as
    // they were read at start. Throws like load() and then keeps the faults in force.
    void reloadFaults(const std::string &path) const;
    std::size_t faultCount() const { return m_faults->size(); }

    const ServerLimits &limits() const { return m_limits; }

    bool isAlbumRestricted(int type, std::int64_t imageId) const;
    bool isAccountForbidden(const QString &account) const;

private:
    QJsonObject m_serverInfo;
    ServerLimits m_limits;
    std::set<std::int64_t> m_restrictedIds;
    std::set<std::pair<int, std::int64_t>> m_restrictedPairs;
    QSet<QString> m_forbiddenAccounts;
    std::shared_ptr<FaultTable> m_faults = std::make_shared<FaultTable>();
};
