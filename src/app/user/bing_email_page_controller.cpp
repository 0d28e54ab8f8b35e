/*
 * Binds an e-mail address to the account held by UserManager's user. Typed text reaches m_email
 * through editEmail, and onQuery checks it, posts it and reads the answer. A refused check ends in
 * a toast without a request, and only a confirmed binding emits bound().
 */
#include "bing_email_page_controller.h"

#include <QJSValue>

#include "app_global.h"
#include "http_request.h"
#include "log_printer.h"
#include "user_manager.h"

void BingEmailPageController::editEmail(const QString &text)
{
    edit(m_email, text, InputFilter::noWhitespace(), &BingEmailPageController::emailChanged);
}

bool BingEmailPageController::showAppbar(const QVariant &arguments)
{
    // Arguments written in QML arrive as a script value, not as a map.
    const QVariant plain = arguments.userType() == qMetaTypeId<QJSValue>()
        ? arguments.value<QJSValue>().toVariant() : arguments;
    // A missing key gives an invalid QVariant, and so does a value that is no map, because toMap()
    // then returns an empty one. Both show the bar.
    const QVariant value = plain.toMap().value(QStringLiteral("showAppbar"));
    return !value.isValid() || value.toBool();
}

void BingEmailPageController::onQuery()
{
    if (busy())
        return;
    if (m_email.isEmpty()) {
        toast(QStringLiteral("邮箱不能为空"), kLongToastMs);
        return;
    }
    // The length comes before the format here.
    const int length = InputFilter::length(m_email);
    if (length < 6 || length > 100) {
        toast(QStringLiteral("邮箱长度应在6-100位之间"));
        return;
    }
    if (!AppGlobal::isEmail(m_email)) {
        toast(QStringLiteral("邮箱格式不正确, 请重新输入"), kLongToastMs);
        return;
    }
    const QJsonObject body{{"email", m_email}, {"account", UserManager::instance()->user()->account()}};
    beginRequest();
    HttpRequest::instance()->post(QStringLiteral("/BindEmail"), body, this, [this](const HttpResult &result) {
        // Released before any branch, so each return below leaves the form usable again.
        endRequest();
        if (!result.ok) {
            LogPrinter::log(QStringLiteral("/BindEmail failed: %1").arg(result.error));
            toast(connectionFailedText());
            return;
        }
        const QJsonValue taken = result.answer.value(QStringLiteral("isRegister"));
        if (!taken.isBool()) {
            LogPrinter::log(QStringLiteral("/BindEmail: the answer has no \"isRegister\""));
            return;
        }
        if (taken.toBool()) {
            toast(QStringLiteral("该邮箱已被绑定, 请换个邮箱试试"), kLongToastMs);
            return;
        }
        toast(QStringLiteral("邮箱绑定成功"), kLongToastMs);
        emit bound();
    });
}
