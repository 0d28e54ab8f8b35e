#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <string>

// A fault injected into the answers of one endpoint (or of every path under a prefix).
struct Fault {
    int status = 0;          // answer with this HTTP status and a JSON error body
    int delayMs = 0;         // wait this long before answering
    bool malformed = false;  // send a cut-off body that is not valid JSON (or JPEG)
    bool badCipher = false;  // encrypted members carry a ciphertext that cannot decrypt
};

// The optional JSON configuration file (see docs/server.md). Read once at start.
class ServerConfig {
public:
    // Throws std::runtime_error with a readable message when the file is unusable.
    static ServerConfig load(const std::string &path);

    // The "/ServerInfo" payload with the configured overrides applied. "{base}" in any
    // override text becomes this server's own address.
    QJsonObject applyServerInfoOverrides(QJsonObject info, const QString &base) const;

    // The fault for a request path: an exact key first, else the longest "prefix*" key.
    const Fault *faultFor(const std::string &path) const;

    bool isAlbumRestricted(int type, std::int64_t imageId) const;
    bool isAccountForbidden(const QString &account) const;

private:
    QJsonObject m_serverInfo;
    std::set<std::int64_t> m_restrictedIds;
    std::set<std::pair<int, std::int64_t>> m_restrictedPairs;
    QSet<QString> m_forbiddenAccounts;
    std::map<std::string, Fault> m_faults;
};
