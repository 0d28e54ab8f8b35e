/*
 * Changes the signed-in user's password. The three fields pass the same password filter,
 * firstFailedCheck picks at most one message, and onModify posts the new password once there is
 * none. After the server confirms, the password is stored before the login screen opens, and the
 * form stays busy until then.
 */
#include "modify_password_page_controller.h"

#include "http_request.h"
#include "log_printer.h"
#include "route_manager.h"
#include "user_manager.h"

void ModifyPasswordPageController::editOldPassword(const QString &text)
{
    edit(m_oldPassword, text, InputFilter::password(), &ModifyPasswordPageController::oldPasswordChanged);
}

void ModifyPasswordPageController::editNewPassword(const QString &text)
{
    edit(m_newPassword, text, InputFilter::password(), &ModifyPasswordPageController::newPasswordChanged);
}

void ModifyPasswordPageController::editConfirmPassword(const QString &text)
{
    edit(m_confirmPassword, text, InputFilter::password(), &ModifyPasswordPageController::confirmPasswordChanged);
}

// Returns the message of the first rule broken, or an empty string when all hold; onModify takes
// the empty string as permission to post. The old password is compared with the one in the user
// object, without a request.
QString ModifyPasswordPageController::firstFailedCheck() const
{
    if (m_oldPassword.isEmpty())
        return QStringLiteral("旧密码不能为空");
    if (m_oldPassword != UserManager::instance()->user()->password())
        return QStringLiteral("修改失败，原密码不正确");
    if (m_newPassword.isEmpty() || m_confirmPassword.isEmpty())
        return QStringLiteral("新密码不能为空");
    // Lengths come before equality: "abc123" with "abc12" gets the length message, not the
    // mismatch one.
    for (const QString &password : {m_newPassword, m_confirmPassword}) {
        const int length = InputFilter::length(password);
        if (length < 6 || length > 30)
            return QStringLiteral("密码长度应在6-30位之间");
    }
    if (m_newPassword != m_confirmPassword)
        return QStringLiteral("两次密码不一致, 请重新输入");
    return QString();
}

void ModifyPasswordPageController::onModify()
{
    if (busy())
        return;
    const QString failed = firstFailedCheck();
    if (!failed.isEmpty()) {
        toast(failed);
        return;
    }
    // The fields can still be edited while the request is out; the copy ensures that the password
    // stored later is the one sent.
    const QString newPassword = m_newPassword;
    const QJsonObject body{{"account", UserManager::instance()->user()->account()}, {"password", newPassword}};
    beginRequest();
    HttpRequest::instance()->post(QStringLiteral("/ModifyPassword"), body, this,
                                  [this, newPassword](const HttpResult &result) {
        if (!result.ok) {
            // Released on each failing path separately, because the successful one must stay busy
            // until the password is stored.
            endRequest();
            LogPrinter::log(QStringLiteral("/ModifyPassword failed: %1").arg(result.error));
            toast(connectionFailedText());
            return;
        }
        const QJsonValue changed = result.answer.value(QStringLiteral("ModifyResult"));
        if (!changed.isBool()) {
            endRequest();
            LogPrinter::log(QStringLiteral("/ModifyPassword: the answer has no \"ModifyResult\""));
            return;
        }
        if (!changed.toBool()) {
            endRequest();
            toast(QStringLiteral("修改失败"));
            return;
        }
        toast(QStringLiteral("修改成功"));
        // The login screen that follows reads the new password back.
        UserManager::instance()->rememberPassword(this, newPassword, [this](bool, const QString &) {
            endRequest();
            emit modified();
            RouteManager::instance()->push(QStringLiteral("/LoginPage"));
        });
    });
}
