/*
 * Keeps one shared pair of version texts and decides from them whether the client may go on, is
 * offered an update or has to take one. The server's version must be set before
 * checkNeedUpdates(), which fills in the installed version itself; checkVersionValid() afterwards
 * reads the two stored texts without refreshing them. The setters emit only on a real change, so
 * QML bindings are not re-evaluated for nothing.
 */
#include "upgrade.h"

#include "build_config.h"
#include "platform.h"

#include <QJSEngine>
#include <QStringList>

namespace {

const QString initialVersion = QStringLiteral("1.0.0");

} // namespace

Upgrade *Upgrade::instance()
{
    static Upgrade *upgrade = new Upgrade;
    return upgrade;
}

Upgrade *Upgrade::create(QQmlEngine *, QJSEngine *)
{
    Upgrade *upgrade = instance();
    // The QML engine would otherwise own the singleton it gets here and delete it on shutdown,
    // leaving the static pointer in instance() dangling.
    QJSEngine::setObjectOwnership(upgrade, QJSEngine::CppOwnership);
    return upgrade;
}

Upgrade::Upgrade(QObject *parent)
    : QObject(parent)
    , m_serverVersion(initialVersion)
    , m_appVersion(initialVersion)
{
}

void Upgrade::setServerVersion(const QString &version)
{
    if (m_serverVersion == version)
        return;
    m_serverVersion = version;
    emit serverVersionChanged();
}

void Upgrade::setAppVersion(const QString &version)
{
    if (m_appVersion == version)
        return;
    m_appVersion = version;
    emit appVersionChanged();
}

QString Upgrade::downloadProgressText() const
{
    // The progress is a fraction, not a percentage: 0.256 is shown as 25.6%.
    return QStringLiteral("下载进度:") + QString::number(m_downloadProgress * 100.0, 'f', 1)
        + QStringLiteral("%");
}

QString Upgrade::dialogTitle() const
{
    return QStringLiteral("发现新版本 ") + QString::fromUtf8(BuildConfig::siteAddress);
}

QString Upgrade::blockingMessage() const
{
    return QStringLiteral("该版本已经停止使用! 请在") + QString::fromUtf8(BuildConfig::siteAddress)
        + QStringLiteral("下载最新的版本。。。");
}

QString Upgrade::installedVersion()
{
    if (const PackageInfo *info = Platform::instance().packageInfo())
        return info->version();
    return QString::fromUtf8(BuildConfig::version);
}

Upgrade::EUpdateType Upgrade::compareVersions(const QString &appVersion,
                                              const QString &serverVersion)
{
    const QStringList app = appVersion.split(QLatin1Char('.'));
    const QStringList server = serverVersion.split(QLatin1Char('.'));
    // split() keeps empty parts, so an empty text yields one part and ends here as ForceUpdate.
    // With three parts each, "1.2.0" against "1.2.3" gives TipUpdate and against "1.3.0" gives
    // ForceUpdate.
    if (app.size() != 3 || server.size() != 3)
        return ForceUpdate;
    if (app[0] != server[0] || app[1] != server[1])
        return ForceUpdate;
    if (app[2] != server[2])
        return TipUpdate;
    return NoUpdate;
}

bool Upgrade::versionsCompatible(const QString &appVersion, const QString &serverVersion)
{
    // Two parts are enough here, so "1.2" and "1.2.7" are compatible, while compareVersions()
    // answers ForceUpdate for the same pair.
    const QStringList app = appVersion.split(QLatin1Char('.'));
    const QStringList server = serverVersion.split(QLatin1Char('.'));
    // A version without a second part cannot match on it: not valid.
    if (app.size() < 2 || server.size() < 2)
        return false;
    return app[0] == server[0] && app[1] == server[1];
}

Upgrade::EUpdateType Upgrade::checkNeedUpdates()
{
    setAppVersion(installedVersion());
    return compareVersions(m_appVersion, m_serverVersion);
}

bool Upgrade::checkVersionValid() const
{
    return versionsCompatible(m_appVersion, m_serverVersion);
}

void Upgrade::showUpdateAppDialog(QObject *context)
{
    if (!m_updateDialogOpen) {
        m_updateDialogOpen = true;
        emit updateDialogOpenChanged();
    }
    // Sent even when the flag was already set, so a repeated call still asks for the dialog over
    // its own context.
    emit updateDialogRequested(context);
}

void Upgrade::reset()
{
    setServerVersion(initialVersion);
    setAppVersion(initialVersion);
    if (m_downloadProgress != 0.0) {
        m_downloadProgress = 0.0;
        emit downloadProgressChanged();
    }
    if (m_updateDialogOpen) {
        m_updateDialogOpen = false;
        emit updateDialogOpenChanged();
    }
}
