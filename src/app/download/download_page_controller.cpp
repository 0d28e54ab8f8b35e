/*
 * Builds the table's rows once, in the constructor, and passes a chosen address on to
 * AppGlobal::openUrl. Addresses are copied out of ServerInfo at that moment, so a later change
 * there does not reach an existing controller.
 */
#include "download_page_controller.h"

#include "app_global.h"
#include "server_info.h"

DownloadPageController::DownloadPageController(QObject *parent) : QObject(parent)
{
    const ServerInfo *info = ServerInfo::instance();
    // platform and format are read as Latin-1, so they must stay plain ASCII; the descriptions
    // hold Chinese text and therefore arrive as QString.
    const auto row = [](const char *platform, const char *format, const QString &address, const QString &description) {
        return QVariantMap{{QStringLiteral("platform"), QLatin1String(platform)},
                           {QStringLiteral("format"), QLatin1String(format)},
                           {QStringLiteral("address"), address},
                           {QStringLiteral("description"), description}};
    };
    m_rows = {
        row("Windows", "zip", info->windowsDownloadPath(), QStringLiteral("免安装版本，支持 Windows 7+。")),
        row("Mac", "dmg", info->macDownloadPath(), QStringLiteral("Intel芯片，要求系统10.13及以上版本。")),
        row("Android", "apk", info->androidDownloadPath(), QStringLiteral("要求Android 8.0及以上系统版本。")),
        row("ios", "ipa", info->iosDownloadPath(),
            QStringLiteral("要求IOS12及以上系统版本。未签名，目前需要通过爱思助手等其它方式自行签名安装")),
    };
}

QVariantList DownloadPageController::columnWeights(bool bigScreen)
{
    // Both sets add up to 10, so the description gets 70% of the width on a big screen and 40%
    // otherwise.
    return bigScreen ? QVariantList{1, 1, 1, 7} : QVariantList{2, 2, 2, 4};
}

bool DownloadPageController::download(const QString &address)
{
    return AppGlobal::openUrl(address);
}
