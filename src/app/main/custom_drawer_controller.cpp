/*
 * One static table supplies both the labels shown in the drawer and the routes behind them, so an
 * index taken from entries() is valid for openEntry(). The user's data is not stored here: each
 * getter reads the current record, and one shared signal tells the view to read them all again.
 * Entries that need an account are checked before their route is pushed, and a refusal is
 * explained by a toast.
 */
#include "custom_drawer_controller.h"

#include "main_bloc.h"
#include "route_manager.h"
#include "toast.h"
#include "user_manager.h"

namespace {

struct Entry {
    const char *text;
    const char *icon;
    const char *route;
};

// The order is the display order and the index openEntry() takes. Its special cases compare
// routes, not positions, so rows can be moved freely, but renaming a route there needs the same
// change in openEntry().
const Entry kEntries[] = {
    {"我的收藏", "star", "/CollectMainPage"},
    {"浏览历史", "history", "/HistoryMainPage"},
    {"绑定邮箱", "email", "/BingEmailPage"},
    {"修改密码", "password", "/ModifyPasswordPage"},
    {"设置", "settings", "/SettingPage"},
    {"反馈", "feedback", "/MessageBoardPage"},
    {"关于", "info", "/AboutPage"},
};

User *user()
{
    return UserManager::instance()->user();
}

} // namespace

CustomDrawerController::CustomDrawerController(QObject *parent) : QObject(parent)
{
    // The drawer rebuilds on a drawer refresh and on no other state of the hub; the header
    // also follows the user record as it changes.
    connect(MainBloc::instance(), &MainBloc::stateChanged, this, [this](const MainState &state) {
        if (state.kind == MainBloc::RefreshDrawerState)
            emit changed();
    });
    // The loop needs all four signals to have the same signature. The connections belong to the
    // User object returned now, so UserManager has to keep that object when its data changes.
    for (auto signal : {&User::accountChanged, &User::nickNameChanged, &User::emailChanged, &User::registerTimeChanged})
        connect(user(), signal, this, &CustomDrawerController::changed);
}

QString CustomDrawerController::account() const { return user()->account(); }
QString CustomDrawerController::nickName() const { return user()->nickName(); }
QString CustomDrawerController::email() const { return user()->email(); }
QString CustomDrawerController::registerTime() const { return user()->registerTime(); }
bool CustomDrawerController::signedIn() const { return user()->signedIn(); }

QString CustomDrawerController::loginButtonText() const
{
    return signedIn() ? QStringLiteral("退出登录") : QStringLiteral("登录");
}

QVariantList CustomDrawerController::entries()
{
    QVariantList list;
    for (const Entry &entry : kEntries)
        list.append(QVariantMap{{"text", QString::fromUtf8(entry.text)}, {"icon", QString::fromLatin1(entry.icon)}});
    return list;
}

bool CustomDrawerController::openEntry(int index)
{
    if (index < 0 || index >= int(std::size(kEntries)))
        return false;
    const Entry &entry = kEntries[index];
    const QString route = QString::fromLatin1(entry.route);
    if (route == QLatin1String("/BingEmailPage")) {
        // Sign-in is tested before the address, so a signed-out user is asked to log in. An
        // account that already has an address gets it shown in a toast instead of the page.
        if (!signedIn()) {
            Toast::instance()->show(QStringLiteral("请先登录"));
            return false;
        }
        if (!email().isEmpty()) {
            Toast::instance()->show(QStringLiteral("已绑定邮箱") + email());
            return false;
        }
        return RouteManager::instance()->push(route, QVariantMap{{"showAppbar", true}});
    }
    if (route == QLatin1String("/ModifyPasswordPage") && !signedIn()) {
        Toast::instance()->show(QStringLiteral("请先登录"));
        return false;
    }
    return RouteManager::instance()->push(route);
}

void CustomDrawerController::onLoginButton()
{
    // Logout is given UserManager as its receiver instead of this drawer, which may disappear with
    // the routes removed below. Its result is ignored, and the login screen opens without waiting
    // for it.
    if (signedIn())
        UserManager::instance()->logout(UserManager::instance(), [](bool, const QString &) {});
    RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/LoginPage"));
}
