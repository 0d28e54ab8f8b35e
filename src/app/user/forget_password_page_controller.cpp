/*
 * Sends the typed address to the server's password recovery and shows what came of it. editEmail
 * fills m_email, onQuery checks and posts it, and the answer only chooses a toast: the page stays
 * open until toLogin is called.
 */
#include "forget_password_page_controller.h"

#include "app_global.h"
#include "http_request.h"
#include "log_printer.h"
#include "route_manager.h"

void ForgetPasswordPageController::editEmail(const QString &text)
{
    edit(m_email, text, InputFilter::noWhitespace(), &ForgetPasswordPageController::emailChanged);
}

void ForgetPasswordPageController::toLogin()
{
    RouteManager::instance()->push(QStringLiteral("/LoginPage"));
}

void ForgetPasswordPageController::onQuery()
{
    if (busy())
        return;
    if (m_email.isEmpty()) {
        toast(QStringLiteral("邮箱不能为空"), kLongToastMs);
        return;
    }
    // There is no length check here.
    if (!AppGlobal::isEmail(m_email)) {
        toast(QStringLiteral("邮箱格式不正确, 请重新输入"), kLongToastMs);
        return;
    }
    beginRequest();
    HttpRequest::instance()->post(QStringLiteral("/ForgetPassword"), QJsonObject{{"email", m_email}}, this,
                                  [this](const HttpResult &result) {
        // Comes first so that a failure, a malformed answer and both results all free the form.
        endRequest();
        if (!result.ok) {
            LogPrinter::log(QStringLiteral("/ForgetPassword failed: %1").arg(result.error));
            toast(connectionFailedText());
            return;
        }
        const QJsonValue registered = result.answer.value(QStringLiteral("isRegister"));
        // Without a real boolean neither toast would be true, so the case is only logged.
        if (!registered.isBool()) {
            LogPrinter::log(QStringLiteral("/ForgetPassword: the answer has no \"isRegister\""));
            return;
        }
        if (registered.toBool())
            toast(QStringLiteral("查询成功, 账号密码稍后会发送您绑定的邮箱"), kLongToastMs);
        else
            toast(QStringLiteral("查询失败, 该邮箱未注册, 请点击注册按钮"), kLongToastMs);
    });
}
