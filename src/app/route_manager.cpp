/*
 * Turns route names into QML screens and keeps the stack of open route names. It makes no screen
 * itself: it emits a request, and a navigator carries it out and answers through
 * reportTransition(). A new route passes through generateOrLog(), then held(), then the stack
 * change and carriedOut(), after which the change is kept or undone. While m_holding is set,
 * requests wait in m_held until attachNavigator() replays them.
 */
#include "route_manager.h"

#include "app_global.h"
#include "log_printer.h"

#include <QFile>
#include <array>
#include <utility>

namespace {

struct Route {
    const char *name;
    const char *screen; // QML file inside the module
};

// "/BigImage" has two screens; the window's shape picks one when the route is built.
constexpr std::array<Route, 20> kRoutes = {{
    {"/", "app/main/MainApp.qml"},
    {"/AsyncLoadInitDataPage", "app/LoadDataPage.qml"},
    {"/BigImage", ""},
    {"/ImageCoverUpGlidePage", "app/classify_guide/ImageCoverUpGlidePage.qml"},
    {"/SearchPage", "app/search/SearchPage.qml"},
    {"/SearchResultPage", "app/search/SearchResultPage.qml"},
    {"/LoginPage", "app/user/LoginPage.qml"},
    {"/RegisterPage", "app/user/RegisterPage.qml"},
    {"/ClassifyGuide", "app/classify_guide/ClassifyGuidePage.qml"},
    {"/CollectMainPage", "app/collect/CollectMainPage.qml"},
    {"/HistoryMainPage", "app/history/HistoryMainPage.qml"},
    {"/AboutPage", "app/about/AboutPage.qml"},
    {"/ModelMainPage", "app/model/ModelMainPage.qml"},
    {"/ForgetPasswordPage", "app/user/ForgetPasswordPage.qml"},
    {"/MessageBoardPage", "app/message_board/MessageBoardPage.qml"},
    {"/ModelWorksPage", "app/model/ModelWorksPage.qml"},
    {"/DownloadPage", "app/download/DownloadPage.qml"},
    {"/SettingPage", "app/setting/SettingPage.qml"},
    {"/BingEmailPage", "app/user/BingEmailPage.qml"},
    {"/ModifyPasswordPage", "app/user/ModifyPasswordPage.qml"},
}};

// The form QFile understands; the URL built for QML names the same resource with "qrc:/".
constexpr const char *kModulePrefix = ":/Fotarium/";
constexpr const char *kPlaceholder = "app/PlaceholderPage.qml";

QString screenFile(const QString &name)
{
    // Answered before the table is searched, because the table's empty screen for this route would
    // read as an unknown name.
    if (name == QLatin1String("/BigImage")) {
        return AppGlobal::instance()->isBigScreen() ? QStringLiteral("app/image/viewer/LandscapeMultBigImage.qml")
                                                    : QStringLiteral("app/image/viewer/PortraitBrowseBigImage.qml");
    }
    for (const Route &route : kRoutes) {
        if (name == QLatin1String(route.name))
            return QLatin1String(route.screen);
    }
    // An empty result means there is no such route; the callers test for that.
    return QString();
}

} // namespace

RouteManager *RouteManager::instance()
{
    static RouteManager *manager = new RouteManager;
    return manager;
}

QStringList RouteManager::names()
{
    QStringList list;
    for (const Route &route : kRoutes)
        list << QLatin1String(route.name);
    return list;
}

QVariantMap RouteManager::onCustomGenerateRoute(const QString &name, const QVariant &arguments) const
{
    const QString screen = screenFile(name);
    if (screen.isEmpty())
        return {};
    // A screen that has not been built yet shows a placeholder naming its route.
    const QString file = QFile::exists(QLatin1String(kModulePrefix) + screen) ? screen : QLatin1String(kPlaceholder);
    QVariantMap route;
    route.insert(QStringLiteral("name"), name);
    route.insert(QStringLiteral("url"), QStringLiteral("qrc:/Fotarium/") + file);
    // "app/user/LoginPage.qml" gives "LoginPage". It is taken from `screen`, not `file`, so a
    // placeholder still carries the name of the screen it stands in for.
    route.insert(QStringLiteral("screen"), screen.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0));
    // A route without arguments gets an empty map, so a screen can look up members without testing
    // for an invalid value first.
    route.insert(QStringLiteral("arguments"), arguments.isValid() ? arguments : QVariant(QVariantMap()));
    return route;
}

QVariantMap RouteManager::generateOrLog(const QString &name, const QVariant &arguments) const
{
    QVariantMap route = onCustomGenerateRoute(name, arguments);
    if (route.isEmpty())
        LogPrinter::log(QStringLiteral("Navigation failed: no route named \"%1\"").arg(name));
    return route;
}

// Runs the request and reads the answer left in m_outcome. The answer counts only if
// reportTransition() is called before request() returns, so the navigator must be connected
// directly, not through a queue.
bool RouteManager::carriedOut(const std::function<void()> &request)
{
    // A request made while another is carried out keeps that one's answer apart.
    const std::optional<bool> outer = std::exchange(m_outcome, std::nullopt);
    request();
    // Without a navigator to answer (logic tests) the request counts as carried out.
    const bool ok = m_outcome.value_or(true);
    // Puts back what the enclosing request had been told so far, so the inner answer does not pass
    // for its own.
    m_outcome = outer;
    if (!ok)
        LogPrinter::log(QStringLiteral("Navigation failed: the screen could not be made; the route is not recorded"));
    return ok;
}

// True means the request was queued, and the caller then returns true before any screen exists; a
// later failure shows only in the log. Requests must capture their values by copy, as they run
// after the caller has returned.
bool RouteManager::held(std::function<void()> request)
{
    if (!m_holding)
        return false;
    m_held.push_back(std::move(request));
    return true;
}

void RouteManager::attachNavigator(const QString &firstRoute)
{
    // Cleared first, or the first route would be queued as well. That route then goes ahead of the
    // waiting ones because it resets the stack, which would wipe out their entries.
    m_holding = false;
    pushAndRemoveAll(firstRoute);
    // Moved out of m_held, so a further call does not replay the same requests.
    const std::vector<std::function<void()>> waiting = std::exchange(m_held, {});
    for (const std::function<void()> &request : waiting)
        request();
}

void RouteManager::reportTransition(bool carriedOut)
{
    m_outcome = carriedOut;
}

bool RouteManager::push(const QString &name, const QVariant &arguments)
{
    const QVariantMap route = generateOrLog(name, arguments);
    if (route.isEmpty())
        return false;
    // Checked after the name, so an unknown route fails at once even while requests are held.
    if (held([this, name, arguments] { push(name, arguments); }))
        return true;
    // Recorded first, so that the screen being made already finds itself on the stack; taken
    // back when the navigator could not make it.
    m_stack.append(name);
    const bool ok = carriedOut([&] { emit pushRequested(route); });
    // On failure the stack is back to what it was, so no change is announced.
    if (!ok)
        m_stack.removeLast();
    else
        emit routeNamesChanged();
    return ok;
}

bool RouteManager::pushAndRemoveAll(const QString &name, const QVariant &arguments)
{
    const QVariantMap route = generateOrLog(name, arguments);
    if (route.isEmpty())
        return false;
    if (held([this, name, arguments] { pushAndRemoveAll(name, arguments); }))
        return true;
    m_stack = {name};
    // The old routes are cleared even when the new screen fails, so the stack is empty then.
    const bool ok = carriedOut([&] { emit pushAndRemoveAllRequested(route); });
    if (!ok)
        m_stack.clear();
    // Emitted in both cases, because the stack has changed either way: to the one new name or to
    // nothing.
    emit routeNamesChanged();
    return ok;
}

bool RouteManager::replace(const QString &name, const QVariant &arguments)
{
    const QVariantMap route = generateOrLog(name, arguments);
    if (route.isEmpty())
        return false;
    if (held([this, name, arguments] { replace(name, arguments); }))
        return true;
    // Kept for undoing. Replacing with C turns A, B into A, C, and a failure brings back A, B. On
    // an empty stack the name becomes the first entry.
    const QStringList before = m_stack;
    if (m_stack.isEmpty())
        m_stack.append(name);
    else
        m_stack.last() = name;
    const bool ok = carriedOut([&] { emit replaceRequested(route); });
    if (!ok)
        m_stack = before;
    else
        emit routeNamesChanged();
    return ok;
}

bool RouteManager::pop()
{
    // Going back waits in the queue too, which keeps its order among the pushes. The size of the
    // stack is tested only on replay, so the true returned here does not promise that a route was
    // left.
    if (held([this] { pop(); }))
        return true;
    // The first route cannot be left by going back.
    if (m_stack.size() <= 1)
        return false;
    // Shortened before the request goes out, so its receivers see the stack without the route
    // being left. No answer is awaited, and the removal is not undone.
    m_stack.removeLast();
    emit popRequested();
    emit routeNamesChanged();
    return true;
}
