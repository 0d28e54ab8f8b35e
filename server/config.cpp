/*
 * Reads and checks the JSON configuration, then answers questions about the settings it holds.
 * load walks the top-level keys and stops at the first problem with an exception from reject, so a
 * caller gets a fully checked ServerConfig or none. Settings left out keep the defaults of their
 * structs. The faults alone can change after loading: they sit in a FaultTable behind a mutex, and
 * reloadFaults swaps its content while lookups go on.
 */
#include "config.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace {

// Being noreturn, it lets callers go on after a check as if the value were valid.
[[noreturn]] void reject(const QString &message)
{
    throw std::runtime_error(("config: " + message).toStdString());
}

// The range is tested on the double before the cast, because casting a value outside int's range
// is undefined; low and high must therefore fit an int. 3.0 passes as 3, while 2.5 fails since its
// floor is 2.
int integerIn(const QJsonValue &value, const QString &what, double low, double high)
{
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::floor(number) != number || number < low || number > high)
        reject(QStringLiteral("%1 must be an integer from %2 to %3").arg(what).arg(low).arg(high));
    return static_cast<int>(number);
}

bool boolean(const QJsonValue &value, const QString &what)
{
    if (!value.isBool())
        reject(what + " must be true or false");
    return value.toBool();
}

// Keys left out keep Fault's defaults, so an empty object is a valid fault that changes nothing.
// Unknown keys are refused, which brings a misspelt name to light at loading.
Fault parseFault(const QString &path, const QJsonValue &value)
{
    if (!value.isObject())
        reject("faults[\"" + path + "\"] must be an object");
    Fault fault;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString what = "faults[\"" + path + "\"]." + it.key();
        if (it.key() == u"status")
            fault.status = integerIn(it.value(), what, 100, 599);
        else if (it.key() == u"delay_ms")
            fault.delayMs = integerIn(it.value(), what, 0, 600000);
        else if (it.key() == u"malformed")
            fault.malformed = boolean(it.value(), what);
        else if (it.key() == u"bad_cipher")
            fault.badCipher = boolean(it.value(), what);
        else
            reject("unknown key " + what);
    }
    return fault;
}

ServerLimits parseLimits(const QJsonValue &value)
{
    if (!value.isObject())
        reject("limits must be an object");
    ServerLimits limits;
    // Maps each key to the member it sets, so one loop handles them all. A new limit needs an
    // entry here as well as its member, or its key is refused as unknown.
    const std::map<QString, int ServerLimits::*> keys = {
        {"connections_per_address", &ServerLimits::connectionsPerAddress},
        {"connections_total", &ServerLimits::connectionsTotal},
        {"idle_ms", &ServerLimits::idleMs},
        {"header_ms", &ServerLimits::headerMs},
        {"request_ms", &ServerLimits::requestMs},
        {"write_ms", &ServerLimits::writeMs},
        {"login_account_free", &ServerLimits::loginAccountFree},
        {"login_account_lock", &ServerLimits::loginAccountLock},
        {"login_address_free", &ServerLimits::loginAddressFree},
        {"login_address_lock", &ServerLimits::loginAddressLock},
        {"login_delay_ms", &ServerLimits::loginDelayMs},
        {"login_lock_ms", &ServerLimits::loginLockMs},
        {"email_code_ms", &ServerLimits::emailCodeMs},
        {"codes_per_email", &ServerLimits::codesPerEmail},
        {"codes_per_address", &ServerLimits::codesPerAddress},
        {"code_window_ms", &ServerLimits::codeWindowMs},
        {"session_idle_s", &ServerLimits::sessionIdleS},
        {"session_max_s", &ServerLimits::sessionMaxS},
    };
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto key = keys.find(it.key());
        if (key == keys.end())
            reject("unknown key limits." + it.key());
        limits.*(key->second) = integerIn(it.value(), "limits." + it.key(), 1, 2147483647.0);
    }
    // Checked after the loop because either side may still be a default. Setting only
    // login_account_lock to 5 is refused, since login_account_free is then still 8; equal values
    // pass.
    if (limits.loginAccountLock < limits.loginAccountFree || limits.loginAddressLock < limits.loginAddressFree)
        reject("limits: a login lock comes after its free failures");
    return limits;
}

// Works through nested arrays and objects and returns a changed copy. Only text values are
// replaced: object keys, numbers, booleans and nulls come back as they were.
QJsonValue substituteBase(const QJsonValue &value, const QString &base)
{
    if (value.isString())
        return QString(value.toString()).replace(QStringLiteral("{base}"), base);
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &element : value.toArray())
            array.append(substituteBase(element, base));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = substituteBase(it.value(), base);
        return object;
    }
    return value;
}

} // namespace

ServerConfig ServerConfig::load(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        reject("cannot read " + file.fileName() + ": " + file.errorString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        reject("not valid JSON at offset " + QString::number(error.offset) + ": "
               + error.errorString());
    // Valid JSON may also be an array at the top, which has no keys to read.
    if (!document.isObject())
        reject("the top level must be an object");

    ServerConfig config;
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == u"server_info") {
            if (!value.isObject())
                reject("server_info must be an object");
            config.m_serverInfo = value.toObject();
        } else if (key == u"restricted_albums") {
            if (!value.isArray())
                reject("restricted_albums must be an array");
            // The digit counts keep the conversions below in range: nine digits reach at most
            // 999999999, which fits an int, and fifteen fit a 64-bit integer.
            static const QRegularExpression pair(QStringLiteral("^(\\d{1,9})_(\\d{1,15})$"));
            // A bare number restricts that imageId under every type, while "3_120" restricts 120
            // under type 3 only. An entry that is neither number nor text reads as an empty
            // string, fails the pattern and is refused.
            for (const QJsonValue &entry : value.toArray()) {
                if (entry.isDouble()) {
                    config.m_restrictedIds.insert(
                        integerIn(entry, "restricted_albums entry", 0, 2147483647.0));
                } else if (const auto match = pair.match(entry.toString()); match.hasMatch()) {
                    config.m_restrictedPairs.emplace(match.captured(1).toInt(),
                                                     match.captured(2).toLongLong());
                } else {
                    reject("restricted_albums entries are album numbers (imageId) or "
                           "\"type_imageId\" texts");
                }
            }
        } else if (key == u"forbidden_accounts") {
            if (!value.isArray())
                reject("forbidden_accounts must be an array");
            for (const QJsonValue &entry : value.toArray()) {
                if (!entry.isString())
                    reject("forbidden_accounts entries must be texts");
                config.m_forbiddenAccounts.insert(entry.toString());
            }
        } else if (key == u"limits") {
            config.m_limits = parseLimits(value);
        } else if (key == u"faults") {
            if (!value.isObject())
                reject("faults must be an object");
            const QJsonObject faults = value.toObject();
            // Filled completely before it is handed over, so a bad entry throws without leaving a
            // partial table in force.
            FaultTable::Faults table;
            for (auto fault = faults.begin(); fault != faults.end(); ++fault) {
                if (!fault.key().startsWith(u'/'))
                    reject("fault paths start with \"/\": " + fault.key());
                table[fault.key().toStdString()] = parseFault(fault.key(), fault.value());
            }
            config.m_faults->replace(std::move(table));
        } else {
            reject("unknown key \"" + key + "\"");
        }
    }
    return config;
}

// Overrides work on top-level members: a null removes the member, and any other value replaces it
// whole, without merging nested objects. A null deeper inside an override is kept as null.
QJsonObject ServerConfig::applyServerInfoOverrides(QJsonObject info, const QString &base) const
{
    for (auto it = m_serverInfo.begin(); it != m_serverInfo.end(); ++it) {
        if (it.value().isNull())
            info.remove(it.key());
        else
            info.insert(it.key(), substituteBase(it.value(), base));
    }
    return info;
}

// Returns a copy, because replace may discard the table as soon as the lock is released.
std::optional<Fault> FaultTable::faultFor(const std::string &path) const
{
    const std::lock_guard lock(m_mutex);
    if (const auto exact = m_faults.find(path); exact != m_faults.end())
        return exact->second;
    std::optional<Fault> best;
    size_t bestLength = 0;
    for (const auto &[key, fault] : m_faults) {
        if (key.empty() || key.back() != '*')
            continue;
        // The prefix is the key without its star, so "/Album*" also matches "/Album" itself. For
        // "/Album/List/3", the keys "/Album*" and "/Album/List*" both match with lengths 6 and 11,
        // and the second wins.
        const std::string_view prefix(key.data(), key.size() - 1);
        // A path shorter than the prefix compares unequal. The >= lets an empty prefix, from a key
        // that is just a star, count as a match while bestLength is still 0.
        if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
            best = fault;
            bestLength = prefix.size();
        }
    }
    return best;
}

void FaultTable::replace(Faults faults)
{
    const std::lock_guard lock(m_mutex);
    m_faults = std::move(faults);
}

// Copies under the lock, so the caller can use the result without holding it.
FaultTable::Faults FaultTable::snapshot() const
{
    const std::lock_guard lock(m_mutex);
    return m_faults;
}

std::size_t FaultTable::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_faults.size();
}

// Const because only the table behind the shared pointer changes, not the pointer; copies of this
// config share that table and see the new faults too.
void ServerConfig::reloadFaults(const std::string &path) const
{
    // The whole file is checked again before anything is replaced, so a mistake in another
    // section, such as limits, also stops the reload. A file that no longer has faults empties the
    // table.
    const ServerConfig fresh = load(path);
    m_faults->replace(fresh.m_faults->snapshot());
}

// Either form of entry is enough; the two sets are filled separately by load.
bool ServerConfig::isAlbumRestricted(int type, std::int64_t imageId) const
{
    return m_restrictedIds.count(imageId) > 0 || m_restrictedPairs.count({type, imageId}) > 0;
}

// The comparison is exact and case-sensitive, so an entry must be spelt just like the account name
// passed in.
bool ServerConfig::isAccountForbidden(const QString &account) const
{
    return m_forbiddenAccounts.contains(account);
}
