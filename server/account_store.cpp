/*
 * Stores accounts, sessions and login secrets in the users and login_secrets tables. A successful
 * registration or login goes through openSession, which writes the session into the user's own
 * row, so a user has one session at a time; hasSession and endSession then match that row by user
 * and address. Texts handed out in place of a password go into login_secrets as digests, and
 * checkLogin tries them when the password hash does not match. Apart from the two session
 * lifetimes, the state is kept in the database.
 */
#include "account_store.h"

#include "crypto.h"
#include "database.h"

#include <QDateTime>
#include <QRegularExpression>

namespace AccountStore {
namespace {

// Plain variables with no lock, so configureSessions has to run before other threads handle
// requests. The database stores a session's start, so a changed maximum also counts for sessions
// that are already open.
std::int64_t sessionIdleSeconds = 24 * 3600;
std::int64_t sessionMaxSeconds = 7 * 24 * 3600;
constexpr std::int64_t kRecoverySeconds = 30 * 60;
constexpr std::int64_t kRecoveryAfterUseSeconds = 10 * 60;
constexpr int kKeptLoginSecrets = 5;
constexpr int kLoginSecretBytes = 12;    // 24 hex digits: fits the client's password field
constexpr int kRecoverySecretBytes = 8;  // 16 hex digits, typed by hand

// These numbers are stored in login_secrets.one_time, so renumbering them would change the meaning
// of existing rows. A recovery secret goes from OneTimeUnused to OneTimeUsed at its first match.
enum SecretKind { Regular = 0, OneTimeUnused = 1, OneTimeUsed = 2 };

std::int64_t now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// userFrom reads these columns by position, so the two must change together. COALESCE turns a NULL
// email into an empty text.
const char *const kUserColumns = "id, account, COALESCE(email, ''), nick_name, register_time, udid";

User userFrom(const Statement &row)
{
    return User{row.int64(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5)};
}

// condition becomes part of the SQL text, so it must be a constant from this code with one
// placeholder; outside input belongs in value, which is bound.
std::optional<User> findWhere(const char *condition, const QString &value)
{
    const QByteArray sql = QByteArray("SELECT ") + kUserColumns + " FROM users WHERE " + condition;
    Statement query(sql.constData());
    query.bindAll(value);
    if (!query.next())
        return std::nullopt;
    return userFrom(query);
}

// Overwrites whatever session the row held, which is how a login from another address ends the
// earlier one.
void openSession(std::int64_t userId, const QString &address)
{
    Statement("UPDATE users SET session_address = ?, session_until = ?, session_started = ? WHERE id = ?")
        .bindAll(address, now() + sessionIdleSeconds, now(), userId)
        .run();
}

// The lookup goes by digest because the plain text is not stored. Lookup, expiry check and change
// of kind share one transaction.
bool matchesSecret(std::int64_t userId, const QString &password)
{
    Transaction transaction;
    Statement query("SELECT id, one_time, expires FROM login_secrets "
                    "WHERE user_id = ? AND secret_hash = ?");
    query.bindAll(userId, Crypto::sha256Hex(password));
    if (!query.next())
        return false;
    const std::int64_t id = query.int64(0);
    const int kind = query.integer(1);
    const std::int64_t expires = query.int64(2);
    // Zero means no expiry. The deletion of an expired row needs its own commit, since this path
    // leaves early.
    if (expires != 0 && expires < now()) {
        Statement("DELETE FROM login_secrets WHERE id = ?").bindAll(id).run();
        transaction.commit();
        return false;
    }
    if (kind == OneTimeUnused) {
        // The first use can only bring the end forward. A secret issued at second 1000 expires at
        // 2800: first used at 1300 it ends at min(2800, 1900) = 1900, first used at 2500 it stays
        // at 2800. Later uses find OneTimeUsed and leave the time alone.
        Statement("UPDATE login_secrets SET one_time = ?, expires = ? WHERE id = ?")
            .bindAll(static_cast<int>(OneTimeUsed),
                     std::min(expires, now() + kRecoveryAfterUseSeconds), id)
            .run();
    }
    transaction.commit();
    return true;
}

// The returned text is the only plain copy; it cannot be read back from the table later.
QString issueLoginSecret(std::int64_t userId)
{
    const QString secret = Crypto::randomHexToken(kLoginSecretBytes);
    Transaction transaction;
    Statement("INSERT INTO login_secrets(user_id, secret_hash, one_time, expires) VALUES(?, ?, ?, 0)")
        .bindAll(userId, Crypto::sha256Hex(secret), static_cast<int>(Regular))
        .run();
    // Keeps the newest regular secrets by id: with 3, 4, 5, 6 and 7 stored, adding 8 drops 3. The
    // one_time filter keeps recovery secrets out of both the count and the deletion.
    Statement("DELETE FROM login_secrets WHERE user_id = ?1 AND one_time = ?2 AND id NOT IN "
              "(SELECT id FROM login_secrets WHERE user_id = ?1 AND one_time = ?2 "
              "ORDER BY id DESC LIMIT ?3)")
        .bindAll(userId, static_cast<int>(Regular), kKeptLoginSecrets)
        .run();
    transaction.commit();
    return secret;
}

// An unknown id gives a value-initialised hash, not an error.
Crypto::PasswordHash storedHash(std::int64_t userId)
{
    Statement query("SELECT password_salt, password_hash, password_iterations FROM users WHERE id = ?");
    query.bindAll(userId);
    if (!query.next())
        return {};
    return {query.blob(0), query.blob(1), query.integer(2)};
}

// Recognises the conflict by SQLite's message text, so what() has to carry that text. registerUser
// and bindEmail rely on it to turn a lost race into an ordinary answer.
bool isUniqueViolation(const DatabaseError &error)
{
    return QString::fromUtf8(error.what()).contains(u"UNIQUE");
}

} // namespace

std::optional<User> findByAccount(const QString &account)
{
    return findWhere("account = ?", account);
}

// NOCASE ignores case for ASCII letters only. bindEmail compares the same way; if the two
// differed, one address could be bound twice in different case.
std::optional<User> findByEmail(const QString &email)
{
    return findWhere("email = ? COLLATE NOCASE", email);
}

std::optional<User> findById(std::int64_t id)
{
    const QByteArray sql = QByteArray("SELECT ") + kUserColumns + " FROM users WHERE id = ?";
    Statement query(sql.constData());
    query.bindAll(id);
    if (!query.next())
        return std::nullopt;
    return userFrom(query);
}

bool isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9_]+([-+.][A-Za-z0-9_]+)*@[A-Za-z0-9_]+([-.][A-Za-z0-9_]+)*\\.[A-Za-z0-9_]+"
        "([-.][A-Za-z0-9_]+)*$"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

bool isValidPassword(const QString &password)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{6,30}$"));
    return pattern.match(password).hasMatch();
}

// A name or address in use is reported before the formats are checked, and errorInfo then stays
// empty.
Registration registerUser(const QString &account, const QString &email, const QString &nickName,
                          const QString &password, int sex, const QString &address)
{
    Registration result;
    result.emailUsed = !email.isEmpty() && findByEmail(email).has_value();
    result.accountUsed = findByAccount(account).has_value();
    if (result.emailUsed || result.accountUsed)
        return result;

    static const QRegularExpression accountPattern(QStringLiteral("^[A-Za-z0-9_]{6,30}$"));
    static const QRegularExpression nickPattern(
        QStringLiteral("^[\\x{4e00}-\\x{9fa5}A-Za-z0-9_]{2,30}$"));
    // The first broken rule supplies the message. The address limits are tighter than
    // isValidEmail's own: one character before the at sign and one on each side of the dot makes 5
    // characters, which passes there and is refused here.
    if (!accountPattern.match(account).hasMatch())
        result.errorInfo = QStringLiteral("账号应为6-30位字母、数字、下划线");
    else if (!isValidEmail(email) || email.size() < 6 || email.size() > 100)
        result.errorInfo = QStringLiteral("邮箱格式不正确");
    else if (!nickPattern.match(nickName).hasMatch())
        result.errorInfo = QStringLiteral("用户名应为2-30位中文、字母、数字、下划线");
    else if (!isValidPassword(password))
        result.errorInfo = QStringLiteral("密码应为6-30位字母、数字");
    if (!result.errorInfo.isEmpty())
        return result;

    // PBKDF2 is slow on purpose, so the hash is computed before the transaction opens.
    const Crypto::PasswordHash hash = Crypto::hashPassword(password);
    try {
        Transaction transaction;
        Statement("INSERT INTO users(account, email, nick_name, sex, password_salt, password_hash, "
                  "password_iterations, register_time) VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
            .bindAll(account, email, nickName, sex, hash.salt, hash.hash, hash.iterations,
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .run();
        // Must directly follow the users insert, because lastInsertId refers to the latest one. In
        // the same transaction, the account and its first session are stored together or not at
        // all.
        openSession(lastInsertId(), address);
        transaction.commit();
    } catch (const DatabaseError &error) {
        if (!isUniqueViolation(error))
            throw;
        // A concurrent registration took the name or the address first.
        result.emailUsed = findByEmail(email).has_value();
        result.accountUsed = findByAccount(account).has_value();
        return result;
    }
    result.created = true;
    return result;
}

void configureSessions(std::int64_t idleSeconds, std::int64_t maxSeconds)
{
    sessionIdleSeconds = idleSeconds;
    sessionMaxSeconds = maxSeconds;
}

// A non-empty account alone decides the lookup: when it is unknown, email is not tried.
LoginCheck checkLogin(const QString &account, const QString &email, const QString &password,
                      const std::function<bool(const QString &account)> &isForbidden,
                      const std::function<bool()> &takeEmailCode, const QString &address)
{
    LoginCheck result;
    std::optional<User> user;
    if (!account.isEmpty())
        user = findByAccount(account);
    else if (!email.isEmpty())
        user = findByEmail(email);
    if (!user)
        return result;

    result.userExists = true;
    result.account = user->account;
    result.email = user->email;
    // matchesSecret runs only when the password hash fails, so a login with the real password does
    // not shorten the life of a recovery secret.
    if (!password.isEmpty())
        result.passwordCorrect = Crypto::verifyPassword(password, storedHash(user->id))
                                 || matchesSecret(user->id, password);
    // Has to precede openSession and takeEmailCode, so that a forbidden account gets no session
    // and its e-mail code is not used up.
    result.forbidden = isForbidden(user->account);
    if (result.forbidden)
        return result;
    if (result.passwordCorrect) {
        openSession(user->id, address);
    } else if (account.isEmpty() && password.isEmpty() && takeEmailCode()) {
        // passwordCorrect stays false on this path; the non-empty password in the result marks the
        // success. takeEmailCode is the last condition because calling it consumes the code.
        result.password = issueLoginSecret(user->id);
        openSession(user->id, address);
    }
    return result;
}

// The stored password hash is untouched, so the old password keeps working until changePassword
// runs.
std::optional<Recovery> issueRecoverySecret(const QString &email)
{
    const std::optional<User> user = findByEmail(email);
    if (!user)
        return std::nullopt;
    const QString secret = Crypto::randomHexToken(kRecoverySecretBytes);
    Statement("INSERT INTO login_secrets(user_id, secret_hash, one_time, expires) VALUES(?, ?, ?, ?)")
        .bindAll(user->id, Crypto::sha256Hex(secret), static_cast<int>(OneTimeUnused),
                 now() + kRecoverySeconds)
        .run();
    return Recovery{user->account, secret};
}

bool hasSession(std::int64_t userId, const QString &address)
{
    const std::int64_t time = now();
    // Test and extension are one statement, so no logout can slip in between. For a session in
    // steady use since hour 0, a request at hour 150 gives MIN(174, 168) = 168 with the default
    // lifetimes. The start is tested as well because a lowered maximum may have passed while
    // session_until still lies ahead.
    Statement update("UPDATE users SET session_until = MIN(?1, session_started + ?5) "
                     "WHERE id = ?2 AND session_address = ?3 AND session_until >= ?4 "
                     "AND session_started + ?5 >= ?4");
    update.bindAll(time + sessionIdleSeconds, userId, address, time, sessionMaxSeconds).run();
    return changedRows() > 0;
}

// Matching the address keeps a late logout from closing a session that has since moved elsewhere.
bool endSession(std::int64_t userId, const QString &address)
{
    Statement("UPDATE users SET session_address = '', session_until = 0, session_started = 0 "
              "WHERE id = ? AND session_address = ?")
        .bindAll(userId, address)
        .run();
    return changedRows() > 0;
}

// The session columns are left alone, so the caller stays logged in after the change.
bool changePassword(std::int64_t userId, const QString &newPassword)
{
    if (!isValidPassword(newPassword))
        return false;
    const Crypto::PasswordHash hash = Crypto::hashPassword(newPassword);
    // Both writes commit together, so a failure between them cannot leave old secrets valid beside
    // the new password.
    Transaction transaction;
    Statement("UPDATE users SET password_salt = ?, password_hash = ?, password_iterations = ? "
              "WHERE id = ?")
        .bindAll(hash.salt, hash.hash, hash.iterations, userId)
        .run();
    // Secrets handed out for the old password stop working with it.
    Statement("DELETE FROM login_secrets WHERE user_id = ?").bindAll(userId).run();
    transaction.commit();
    return true;
}

// The query handles the usual case of a taken address; the uniqueness error covers another writer
// taking it at the same moment.
bool bindEmail(std::int64_t userId, const QString &email)
{
    try {
        Transaction transaction;
        Statement taken("SELECT 1 FROM users WHERE email = ? COLLATE NOCASE");
        taken.bindAll(email);
        if (taken.next())
            return false;
        Statement("UPDATE users SET email = ? WHERE id = ?").bindAll(email, userId).run();
        transaction.commit();
        return true;
    } catch (const DatabaseError &error) {
        if (isUniqueViolation(error))
            return false;
        throw;
    }
}

void setDevice(std::int64_t userId, const QString &udid)
{
    Statement("UPDATE users SET udid = ? WHERE id = ?").bindAll(udid, userId).run();
}

void setPlatform(std::int64_t userId, const QString &platform, const QString &version)
{
    Statement("UPDATE users SET platform = ?, app_version = ? WHERE id = ?")
        .bindAll(platform, version, userId)
        .run();
}

} // namespace AccountStore
