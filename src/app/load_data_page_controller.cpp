/*
 * Runs start-up as a chain of callbacks: loadDataAsync asks for the server information, and the
 * later steps follow one another down to offerImageServers, where the chain ends and waits for
 * chooseImageServer. m_running spans the chain and is cleared in finish, which fail also calls
 * after logging and showing the error. retryImageServers borrows the same flag for a shorter run
 * that only repeats the first request. The setters emit only on a real change, so a repeated value
 * wakes no binding.
 */
#include "load_data_page_controller.h"

#include "toast.h"

#include "app_global.h"
#include "auto_login_step.h"
#include "user_manager.h"
#include "build_config.h"
#include "classify_guide_data.h"
#include "client_request.h"
#include "model_data.h"
#include "log_printer.h"
#include "route_manager.h"
#include "server_info.h"
#include "upgrade.h"

#include <QTimer>

LoadDataPageController::LoadDataPageController(QObject *parent) : QObject(parent)
{
    // noImageServer is worked out from two sources, the flag here and ServerInfo's list, so a
    // change of either must be passed on or a binding would keep a stale value.
    connect(this, &LoadDataPageController::showServerListChanged, this, &LoadDataPageController::noImageServerChanged);
    connect(ServerInfo::instance(), &ServerInfo::imageServersChanged, this,
            &LoadDataPageController::noImageServerChanged);
}

bool LoadDataPageController::noImageServer() const
{
    // An empty list counts only once the choice is on offer; earlier in the run it may just not
    // have arrived.
    return m_showServerList && ServerInfo::instance()->imageServers().isEmpty();
}

void LoadDataPageController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

QString LoadDataPageController::siteAddress()
{
    return QString::fromUtf8(BuildConfig::siteAddress);
}

void LoadDataPageController::setStatusText(const QString &text)
{
    if (m_statusText == text)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

void LoadDataPageController::setShowServerList(bool show)
{
    if (m_showServerList == show)
        return;
    m_showServerList = show;
    emit showServerListChanged();
}

void LoadDataPageController::setNoticeOpen(bool open)
{
    if (m_noticeOpen == open)
        return;
    m_noticeOpen = open;
    emit noticeOpenChanged();
}

// The error text is set before finish, so whoever reacts to runningChanged already finds it in
// place.
void LoadDataPageController::fail(const QString &error)
{
    LogPrinter::log(QStringLiteral("Start-up stopped: %1").arg(error));
    setErrorText(QStringLiteral("Error: ") + error);
    finish();
}

// Ends a run, successful or not. Until the flag is cleared, loadDataAsync and retryImageServers
// return at once.
void LoadDataPageController::finish()
{
    m_running = false;
    emit runningChanged();
}

void LoadDataPageController::loadDataAsync()
{
    if (m_running)
        return;
    m_running = true;
    emit runningChanged();
    // A new run withdraws the list of an earlier one and allows a choice again.
    setShowServerList(false);
    m_serverChosen = false;
    ClientRequest::instance()->getServerInfo(this, [this](bool ok, const QString &error) {
        if (!ok) {
            setStatusText(QStringLiteral("服务器连接失败, 请稍后再试"));
            fail(error);
            return;
        }
        afterServerInfo();
    });
}

void LoadDataPageController::afterServerInfo()
{
    // The notice shows beside the sequence, which goes on at once.
    if (!ServerInfo::instance()->notice().isEmpty())
        setNoticeOpen(true);

    setStatusText(QStringLiteral("检查版本信息"));
    // Only ForceUpdate stops the run. The server list was hidden when the run began and stays so,
    // which makes chooseImageServer refuse.
    if (Upgrade::instance()->checkNeedUpdates() == Upgrade::ForceUpdate) {
        setStatusText(QStringLiteral("需要更新版本才能继续使用, 下载网址:") + siteAddress());
        Upgrade::instance()->showUpdateAppDialog(this);
        finish();
        return;
    }
    loadDirectories();
}

void LoadDataPageController::loadDirectories()
{
    // This directory is required: its failure ends the run before the model directory or the login
    // is tried.
    ClassifyGuideData::instance()->loadDataAsync(this, [this](bool ok, const QString &error) {
        if (!ok) {
            fail(error);
            return;
        }
        // The model directory is not needed to go on: whatever it could not load stays empty
        // (ModelData has logged why) and start-up continues.
        ModelData::instance()->loadDataAsync(this, [this](bool, const QString &) { restoreLogin(); });
    });
}

void LoadDataPageController::restoreLogin()
{
    UserManager::instance()->loadHistories();
    setStatusText(QStringLiteral("获取用户信息"));
    // Continue is the only outcome that leads to the server list; LeftForLogin ends the run
    // without an error text.
    AutoLoginStep::run(this, [this](const AutoLoginStep::Outcome &outcome) {
        switch (outcome.next) {
        case AutoLoginStep::Continue:
            offerImageServers();
            break;
        case AutoLoginStep::LeftForLogin:
            finish();
            break;
        case AutoLoginStep::Failed:
            fail(outcome.error);
            break;
        }
    });
}

void LoadDataPageController::offerImageServers()
{
    setStatusText(QStringLiteral("选择图片服务器"));
    setShowServerList(true);
    finish();
}

// Works only after the chain has reached the choice, because noImageServer needs m_showServerList.
// That flag stays set here, so directories and login are not repeated and a new list appears
// through imageServersChanged.
void LoadDataPageController::retryImageServers()
{
    if (m_running || !noImageServer())
        return;
    m_running = true;
    emit runningChanged();
    setErrorText(QString());
    ClientRequest::instance()->getServerInfo(this, [this](bool ok, const QString &error) {
        if (!ok) {
            LogPrinter::log(QStringLiteral("Image servers asked again: %1").arg(error));
            setErrorText(QStringLiteral("Error: ") + error);
        } else if (ServerInfo::instance()->imageServers().isEmpty()) {
            LogPrinter::log(QStringLiteral("Image servers asked again: still none"));
        }
        finish(); // the list, or the retry again, shows what the server named
    });
}

bool LoadDataPageController::chooseImageServer(int index)
{
    const QVariantList servers = ServerInfo::instance()->imageServers();
    if (!m_showServerList || index < 0 || index >= servers.size())
        return false;
    const QVariantMap server = servers.at(index).toMap();
    // A missing "enable" reads as false. This test comes before m_serverChosen is set, so picking
    // a disabled server does not use up the one choice.
    if (!server.value(QStringLiteral("enable")).toBool()) {
        // A server out of service says why instead of doing nothing.
        const QString tip = server.value(QStringLiteral("tip")).toString();
        Toast::instance()->show(tip.isEmpty() ? QStringLiteral("该图片服务器暂不可用") : tip);
        return false;
    }
    // One choice per run of the sequence: a second activation (a double click, Enter held on
    // a card) before the main frame has taken this screen's place would build a second one.
    if (m_serverChosen)
        return false;
    m_serverChosen = true;
    ServerInfo::instance()->setImageBases(server.value(QStringLiteral("image_cover_base")).toString(),
                                          server.value(QStringLiteral("image_big_base")).toString(),
                                          server.value(QStringLiteral("image_thumbnail_base")).toString());
    // Queued to the event loop so that this call returns before the routes are replaced. The
    // timer's context is RouteManager, not this controller, so the change still happens if the
    // controller is destroyed first.
    QTimer::singleShot(0, RouteManager::instance(), [] { RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/")); });
    return true;
}

void LoadDataPageController::openSite()
{
    // The scheme is added here, so BuildConfig::siteAddress has to be given without one.
    AppGlobal::openUrl(QStringLiteral("https://") + siteAddress());
}
