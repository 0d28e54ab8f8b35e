/*
 * Registers a new account and leads on to the login screen. Each field passes its filter into a
 * member, firstFailedCheck returns the first problem as a message, and onRegister posts only when
 * there is none. A successful answer sets off a fixed sequence: remember the names, store the
 * password, emit registered(), open the login screen. The form stays busy through all of it, so a
 * second Enter cannot register twice.
 */
#include "register_page_controller.h"

#include "app_global.h"
#include "http_request.h"
#include "log_printer.h"
#include "route_manager.h"
#include "user_manager.h"

void RegisterPageController::editEmail(const QString &text)
{
    edit(m_email, text, emailRule(), &RegisterPageController::emailChanged);
}

void RegisterPageController::editAccount(const QString &text)
{
    edit(m_account, text, accountRule(), &RegisterPageController::accountChanged);
}

void RegisterPageController::editNickName(const QString &text)
{
    edit(m_nickName, text, nickNameRule(), &RegisterPageController::nickNameChanged);
}

void RegisterPageController::editPassword(const QString &text)
{
    edit(m_password, text, InputFilter::password(), &RegisterPageController::passwordChanged);
}

void RegisterPageController::editConfirmPassword(const QString &text)
{
    edit(m_confirmPassword, text, InputFilter::password(), &RegisterPageController::confirmPasswordChanged);
}

void RegisterPageController::toLogin()
{
    RouteManager::instance()->push(QStringLiteral("/LoginPage"));
}

// Checks account, e-mail, user name and passwords in that order and stops at the first problem, so
// one attempt shows one message. An empty result means that everything may be sent.
QString RegisterPageController::firstFailedCheck() const
{
    // The order of the checks is not the order of the fields on screen.
    const int accountLength = InputFilter::length(m_account);
    // Tested before the range, since an empty account has length 0 and would otherwise get the
    // length message.
    if (m_account.isEmpty())
        return QStringLiteral("账号不能为空");
    if (accountLength < 6 || accountLength > 30)
        return QStringLiteral("账号长度应在6-30位之间");

    const int emailLength = InputFilter::length(m_email);
    if (m_email.isEmpty())
        return QStringLiteral("邮箱不能为空");
    // Format comes before length here, the reverse of the page that binds an address, so a short
    // malformed address gets the format message.
    if (!AppGlobal::isEmail(m_email))
        return QStringLiteral("邮箱格式不正确, 请重新输入");
    if (emailLength < 6 || emailLength > 100)
        return QStringLiteral("邮箱长度应在6-100位之间");

    const int nickNameLength = InputFilter::length(m_nickName);
    if (m_nickName.isEmpty())
        return QStringLiteral("用户名不能为空");
    // Counted in characters, not UTF-16 units: a single emoji outside the basic plane is two units
    // but one character, and is refused.
    if (nickNameLength < 2 || nickNameLength > 30)
        return QStringLiteral("用户名长度应在2-30位之间");

    if (m_password.isEmpty() || m_confirmPassword.isEmpty())
        return QStringLiteral("密码不能为空");
    // Both entries must be 6 to 30 long before they are compared, so a confirmation that is too
    // short is reported as a length problem.
    for (const QString &password : {m_password, m_confirmPassword}) {
        const int length = InputFilter::length(password);
        if (length < 6 || length > 30)
            return QStringLiteral("密码长度应在6-30位之间");
    }
    if (m_password != m_confirmPassword)
        return QStringLiteral("两次密码不一致, 请重新输入");
    return QString();
}

void RegisterPageController::onRegister()
{
    if (busy())
        return;
    const QString failed = firstFailedCheck();
    if (!failed.isEmpty()) {
        toast(failed);
        return;
    }
    // Copied because the fields stay editable during the request, and the login remembered
    // afterwards must be the one registered. The nickname is needed only for the body, so it has
    // no copy.
    const QString account = m_account;
    const QString email = m_email;
    const QString password = m_password;
    const QJsonObject body{{"email", email},
                           {"account", account},
                           {"password", password},
                           {"nickName", m_nickName},
                           {"sex", 0}};
    beginRequest();
    HttpRequest::instance()->post(QStringLiteral("/UserRegister"), body, this,
                                  [this, account, email, password](const HttpResult &result) {
        if (!result.ok) {
            endRequest();
            LogPrinter::log(QStringLiteral("/UserRegister failed: %1").arg(result.error));
            toast(connectionFailedText());
            return;
        }
        const QJsonObject &answer = result.answer;
        // All four keys are required with their types, even those a given result does not use: a
        // success without a string "errorInfo" is logged as malformed and goes no further.
        const bool wellFormed = answer.value(QStringLiteral("EmailUsed")).isBool()
            && answer.value(QStringLiteral("AccountUsed")).isBool()
            && answer.value(QStringLiteral("RegisterResult")).isBool()
            && answer.value(QStringLiteral("errorInfo")).isString();
        if (!wellFormed) {
            endRequest();
            LogPrinter::log(QStringLiteral("/UserRegister: the answer lacks one of its four keys"));
            return;
        }
        // The two specific reasons come before "RegisterResult", so a taken address or account
        // gets its own message instead of the general one with the server's text.
        if (answer.value(QStringLiteral("EmailUsed")).toBool()) {
            endRequest();
            toast(QStringLiteral("注册失败, 该邮箱已被注册, 请重新输入"));
            return;
        }
        if (answer.value(QStringLiteral("AccountUsed")).toBool()) {
            endRequest();
            toast(QStringLiteral("注册失败, 该账号已被注册, 请重新输入"));
            return;
        }
        if (!answer.value(QStringLiteral("RegisterResult")).toBool()) {
            endRequest();
            toast(QStringLiteral("注册失败, 原因:") + answer.value(QStringLiteral("errorInfo")).toString());
            return;
        }
        toast(QStringLiteral("注册成功"));
        // The last argument marks the account name as the one used, so the login screen fills its
        // field with the account and not the address.
        UserManager::rememberLogin(account, email, true);
        // The new login screen reads the password back: store it before opening that screen.
        UserManager::instance()->rememberPassword(this, password, [this](bool, const QString &) {
            // The request's only release on the successful path; every failing branch above has
            // its own.
            endRequest();
            emit registered();
            RouteManager::instance()->push(QStringLiteral("/LoginPage"));
        });
    });
}
