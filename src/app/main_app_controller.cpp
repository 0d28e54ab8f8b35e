/*
 * Key presses and direct calls lead to the same refresh and full-screen actions. The full-screen
 * state is a flag kept here and pushed to the window, not read back from it.
 */
#include "main_app_controller.h"

#include "app_global.h"
#include "build_config.h"
#include "main_bloc.h"
#include "platform.h"
#include "refresh_provider.h"
#include "server_info.h"
#include "upgrade.h"

QString MainAppController::siteAddress()
{
    return QString::fromUtf8(BuildConfig::siteAddress);
}

QString MainAppController::blockingMessage()
{
    return QStringLiteral("该版本已经停止使用! 请在") + siteAddress() + QStringLiteral("下载最新的版本。。。");
}

void MainAppController::refresh()
{
    MainBloc::instance()->add(MainBloc::ReFreshEvent);
    RefreshProvider::instance()->notify();
}

void MainAppController::toggleFullScreen()
{
    // The flag flips and is announced even when the platform offers no window control, in which
    // case only listeners react.
    m_fullScreen = !m_fullScreen;
    if (WindowControl *window = Platform::instance().windowControl())
        window->setFullScreen(m_fullScreen);
    emit fullScreenChanged();
}

bool MainAppController::handleKeyPress(int key, bool autoRepeat)
{
    // Without this, holding F11 would flip full screen over and over. Repeats of F5 and F11 are
    // reported as unhandled too.
    if (autoRepeat)
        return false;
    // Qt's F-key codes do not depend on the keyboard layout.
    if (key == Qt::Key_F5) {
        refresh();
        return true;
    }
    if (key == Qt::Key_F11) {
        toggleFullScreen();
        return true;
    }
    return false;
}

bool MainAppController::versionValid() const
{
    return Upgrade::instance()->checkVersionValid();
}

void MainAppController::openWebsite() const
{
    AppGlobal::openUrl(ServerInfo::instance()->website());
}
