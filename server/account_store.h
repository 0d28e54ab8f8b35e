#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// User accounts: registration, password and login-secret checks, devices, e-mail
// codes and the short "session" that guards the account's own data.
//
// Passwords are kept only as salted PBKDF2 hashes. Where a login hands a password-like
// text back to the client (the e-mail code login, the recovery mail) it is a random
// login secret, of which only a SHA-256 digest is stored.
//
// The API names the account in a request but carries no proof that the caller is its
// owner. A successful registration or login check therefore opens a session for the
// caller's network address; reading the user information and changing the password,
// the e-mail address, the device or the favourites need such a session, which each of
// these requests extends. A session ends a day after its last use, a week after its
// login, at a logout from its address, or when a login from another address moves it.
namespace AccountStore {

// Session lifetimes (the defaults until called): after the last use, after the login.
void configureSessions(std::int64_t idleSeconds, std::int64_t maxSeconds);

struct User {
    std::int64_t id = 0;
    QString account;
    QString email;
    QString nickName;
    QString registerTime;
    QString udid;
};

std::optional<User> findByAccount(const QString &account);
std::optional<User> findByEmail(const QString &email);
std::optional<User> findById(std::int64_t id);

// The client's e-mail address rule (ASCII word characters joined by single dots,
// hyphens or, before the "@", plus signs; a dot after the "@").
bool isValidEmail(const QString &email);

struct Registration {
    bool emailUsed = false;
    bool accountUsed = false;
    bool created = false;
    QString errorInfo;
};
Registration registerUser(const QString &account, const QString &email, const QString &nickName,
                          const QString &password, int sex, const QString &address);

struct LoginCheck {
    bool userExists = false;
    bool forbidden = false;
    bool passwordCorrect = false;
    QString account;
    QString email;
    QString password; // a fresh login secret for an e-mail code login, else ""
};
// Finds the user by account, else by e-mail address. A non-empty password is checked
// against the password hash and the user's login secrets. With no account and no
// password (the e-mail code login) a login secret is issued when takeEmailCode() finds
// (and uses up) a code sent to this e-mail address for this caller. Forbidden accounts
// get neither a session nor a secret.
LoginCheck checkLogin(const QString &account, const QString &email, const QString &password,
                      const std::function<bool(const QString &account)> &isForbidden,
                      const std::function<bool()> &takeEmailCode, const QString &address);

// A one-time login secret for the account bound to email (30 minutes; good for the
// sign-in it is used for, and for ten minutes after its first use). Empty when no
// account has this address.
struct Recovery {
    QString account;
    QString secret;
};
std::optional<Recovery> issueRecoverySecret(const QString &email);

// True and the session extended when the user has a live session from address.
bool hasSession(std::int64_t userId, const QString &address);
// Ends the user's session when it belongs to address; true when there was one.
bool endSession(std::int64_t userId, const QString &address);

bool changePassword(std::int64_t userId, const QString &newPassword);
// False when the address is already bound to an account (this one included).
bool bindEmail(std::int64_t userId, const QString &email);
void setDevice(std::int64_t userId, const QString &udid);
void setPlatform(std::int64_t userId, const QString &platform, const QString &version);

bool isValidPassword(const QString &password);

} // namespace AccountStore
