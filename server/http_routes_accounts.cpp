#include "http_routes.h"

#include "account_store.h"
#include "config.h"
#include "login_guard.h"
#include "server_log.h"

#include <algorithm>

namespace {

// Counted in UTF-16 code units, as QString::size() does, so a character outside the basic plane
// uses up two.
constexpr int kMaxTextKey = 200;

// A value of exactly 200 units passes and one of 201 gives 400. The message names the field, so
// the client learns which one to shorten.
QString boundedText(const ApiRequest &request, const char *key)
{
    const QString value = request.text(key);
    if (value.size() > kMaxTextKey)
        throw ApiError(400, QStringLiteral("\"%1\" is too long").arg(QLatin1String(key)));
    return value;
}

// Turns a missing account into a 404, so callers get a plain User and need not test an optional.
AccountStore::User existingUser(const QString &account)
{
    auto user = AccountStore::findByAccount(account);
    if (!user)
        throw ApiError(404, QStringLiteral("no such account"));
    return *user;
}

// The account's own data needs a session opened by a login from the same address.
AccountStore::User sessionUser(const ApiRequest &request, const QString &account)
{
    // The lookup must come first because sessions are checked by user id: an unknown account gives
    // 404, a known one without a session 403.
    const AccountStore::User user = existingUser(account);
    if (!AccountStore::hasSession(user.id, request.address()))
        throw ApiError(403, QStringLiteral("log in first"));
    return user;
}

// Length is checked before format, so isValidEmail sees at most 200 units.
QString checkedEmail(const ApiRequest &request)
{
    const QString email = boundedText(request, "email");
    if (!AccountStore::isValidEmail(email))
        throw ApiError(400, QStringLiteral("\"email\" is not an e-mail address"));
    return email;
}

const QJsonObject kDone{{"code", 200}};

} // namespace

void addAccountRoutes(RouteTable &routes)
{
    routes["/UserRegister"] = [](const ApiRequest &request) {
        const QString email = boundedText(request, "email");
        const QString account = boundedText(request, "account");
        const QString password = boundedText(request, "password");
        const QString nickName = boundedText(request, "nickName");
        const int sex = static_cast<int>(request.integer("sex", 0, 9));
        const AccountStore::Registration result =
            AccountStore::registerUser(account, email, nickName, password, sex, request.address());
        return Answer::topLevel(QJsonObject{{"EmailUsed", result.emailUsed},
                                            {"AccountUsed", result.accountUsed},
                                            {"RegisterResult", result.created},
                                            {"errorInfo", result.errorInfo}});
    };

    routes["/UserLoginCheck"] = [](const ApiRequest &request) {
        const QString account = boundedText(request, "account");
        const QString email = boundedText(request, "email");
        const QString password = boundedText(request, "password");
        const ServerConfig &config = request.config();
        const auto isForbidden = [&config](const QString &name) { return config.isAccountForbidden(name); };
        // Failures count against the account however it is named (name or e-mail address),
        // and against the typed text where it names nobody.
        const auto user = account.isEmpty() ? (email.isEmpty() ? std::nullopt : AccountStore::findByEmail(email))
                                            : AccountStore::findByAccount(account);
        const QString accountKey = user ? QStringLiteral("account:") + user->account
                                        : QStringLiteral("typed:") + (account.isEmpty() ? email : account);

        if (!password.isEmpty()) {
            // Too many wrong passwords for this account or from this address: the check is
            // not made, and the answer says so in the login check's own form.
            const LoginGuard::Verdict verdict = LoginGuard::mayCheckPassword(accountKey, request.address());
            if (!verdict.allowed) {
                const QJsonObject payload{
                    {"AccountForbidden", user && isForbidden(user->account)},
                    {"UserExist", user.has_value()},
                    {"PasswordCorrect", false},
                    {"Account", QString()},
                    {"Email", QString()},
                    {"Password", QString()},
                    {"errorInfo", QStringLiteral("登录失败次数过多, 请 %1 秒后再试").arg(verdict.retryAfterSeconds)},
                    {"retryAfter", static_cast<qint64>(verdict.retryAfterSeconds)}};
                return Answer::encryptedData(request, QJsonDocument(payload));
            }
        }

        const AccountStore::LoginCheck result = AccountStore::checkLogin(
            account, email, password, isForbidden,
            [&] { return LoginGuard::takeCode(email, request.address()); }, request.address());
        if (!password.isEmpty()) {
            if (result.passwordCorrect)
                LoginGuard::passwordAccepted(accountKey);
            else
                LoginGuard::passwordFailed(accountKey, request.address());
        }
        const QJsonObject payload{{"AccountForbidden", result.forbidden},
                                  {"UserExist", result.userExists},
                                  {"PasswordCorrect", result.passwordCorrect},
                                  {"Account", result.account},
                                  {"Email", result.email},
                                  {"Password", result.password}};
        return Answer::encryptedData(request, QJsonDocument(payload));
    };

    // Ends the caller's session of the account (the client's logout).
    routes["/UserLogout"] = [](const ApiRequest &request) {
        const AccountStore::User user = existingUser(boundedText(request, "account"));
        AccountStore::endSession(user.id, request.address());
        return Answer::topLevel(kDone);
    };

    routes["/CheckUDID"] = [](const ApiRequest &request) {
        const QString account = boundedText(request, "account");
        const QString udid = boundedText(request, "udid");
        const auto user = AccountStore::findByAccount(account);
        const bool different = user && !user->udid.isEmpty() && user->udid != udid;
        return Answer::topLevel(QJsonObject{{"last_device_different", different}});
    };

    routes["/UpdateUDID"] = [](const ApiRequest &request) {
        const QString account = boundedText(request, "account");
        const QString udid = boundedText(request, "udid");
        AccountStore::setDevice(sessionUser(request, account).id, udid);
        return Answer::topLevel(kDone);
    };

    routes["/UserAllInfo"] = [](const ApiRequest &request) {
        const AccountStore::User user = sessionUser(request, boundedText(request, "account"));
        const QJsonObject payload{{"UserID", static_cast<qint64>(user.id)},
                                  {"Email", user.email},
                                  {"NickName", user.nickName},
                                  {"RegisterTime", user.registerTime},
                                  {"HeadImageUrl", QString()}};
        return Answer::encryptedData(request, QJsonDocument(payload));
    };

    routes["/PlatformInfo"] = [](const ApiRequest &request) {
        const QString account = boundedText(request, "account");
        const QString platform = boundedText(request, "platform");
        const QString version = boundedText(request, "version");
        AccountStore::setPlatform(existingUser(account).id, platform, version);
        return Answer::topLevel(kDone);
    };

    // The API hands the code to the caller (the client compares the typed code with it);
    // it is good only for a login from the caller's address, once, while it is fresh.
    routes["/GetAuthCode"] = [](const ApiRequest &request) {
        const QString email = checkedEmail(request);
        const LoginGuard::Issued issued = LoginGuard::issueCode(email, request.address());
        if (issued.code.isEmpty()) {
            // No mail and no code: a code typed against this answer cannot match.
            return Answer::topLevel(QJsonObject{
                {"data", QString()},
                {"error", QStringLiteral("验证码发送过于频繁, 请 %1 秒后再试").arg(issued.retryAfterSeconds)},
                {"retryAfter", static_cast<qint64>(issued.retryAfterSeconds)}});
        }
        const int minutes = std::max(1, request.config().limits().emailCodeMs / 60000);
        ServerLog::mail(email.toStdString(), "Fotarium 登录验证码",
                        ("您的登录验证码是 " + issued.code + QStringLiteral(", %1 分钟内有效。").arg(minutes))
                            .toStdString());
        return Answer::plainData(issued.code);
    };

    routes["/ForgetPassword"] = [](const ApiRequest &request) {
        const QString email = checkedEmail(request);
        const auto recovery = AccountStore::issueRecoverySecret(email);
        if (recovery) {
            ServerLog::mail(email.toStdString(), "Fotarium 找回账号密码",
                            ("您的账号是 " + recovery->account + ", 一次性登录密码是 "
                             + recovery->secret
                             + " (30 分钟内有效, 仅用于一次登录)。登录后请在\"修改密码\"中设置新密码。")
                                .toStdString());
        }
        return Answer::topLevel(QJsonObject{{"isRegister", recovery.has_value()}});
    };

    routes["/ModifyPassword"] = [](const ApiRequest &request) {
        const QString account = boundedText(request, "account");
        const QString password = boundedText(request, "password");
        const auto user = AccountStore::findByAccount(account);
        const bool changed = user && AccountStore::hasSession(user->id, request.address())
                             && AccountStore::changePassword(user->id, password);
        return Answer::topLevel(QJsonObject{{"ModifyResult", changed}});
    };

    routes["/BindEmail"] = [](const ApiRequest &request) {
        const QString email = checkedEmail(request);
        const QString account = boundedText(request, "account");
        if (AccountStore::findByEmail(email))
            return Answer::topLevel(QJsonObject{{"isRegister", true}});
        const AccountStore::User user = sessionUser(request, account);
        const bool bound = AccountStore::bindEmail(user.id, email);
        return Answer::topLevel(QJsonObject{{"isRegister", !bound}});
    };
}
