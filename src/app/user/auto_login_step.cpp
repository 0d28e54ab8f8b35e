/*
 * Turns the result of restoring a remembered login into a plain Outcome and then acts on it.
 * decide() only fills in the toast, route or error; the callback in run() applies them in a fixed
 * order: the toast, the caller's done, then the navigation.
 */
#include "auto_login_step.h"

#include "route_manager.h"
#include "toast.h"

AutoLoginStep::Outcome AutoLoginStep::decide(const UserManager::RestoreOutcome &restored)
{
    // What a case leaves unset keeps its default, and run() takes an empty toast or route as a
    // step to skip.
    Outcome outcome;
    outcome.result = restored.result;
    const QString login = QStringLiteral("/LoginPage");
    switch (restored.result) {
    case UserManager::NotSignedIn:
    case UserManager::SignedIn:
        outcome.next = Continue;
        break;
    case UserManager::DeviceChanged:
        outcome.next = LeftForLogin;
        outcome.toast = QStringLiteral("与上一次登录的设备不同, 自动登录失败");
        outcome.toastMs = 3000;
        outcome.route = login;
        break;
    case UserManager::LoginInvalid:
        outcome.next = LeftForLogin;
        outcome.toast = QStringLiteral("自动登录失败");
        outcome.toastMs = 1000;
        outcome.route = login;
        break;
    case UserManager::UserInfoFailed:
        // Already logged; the login screen follows without a message.
        outcome.next = LeftForLogin;
        outcome.route = login;
        break;
    case UserManager::Error:
        outcome.next = Failed;
        // The route stays empty, so no navigation follows and the calling screen remains to show
        // the error.
        outcome.error = restored.error;
        break;
    }
    return outcome;
}

void AutoLoginStep::run(QObject *context, std::function<void(const Outcome &)> done)
{
    UserManager::instance()->restoreLogin(context, [done](const UserManager::RestoreOutcome &restored) {
        const Outcome outcome = decide(restored);
        if (!outcome.toast.isEmpty())
            Toast::instance()->show(outcome.toast, outcome.toastMs);
        // The screen hears the outcome before navigation removes it.
        done(outcome);
        if (!outcome.route.isEmpty())
            RouteManager::instance()->pushAndRemoveAll(outcome.route);
    });
}
