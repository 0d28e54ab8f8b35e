#pragma once
// Version check: compares the installed application's version with the one the server
// announced. Versions are "major.minor.patch"; parts are compared as texts (so "1.02.0"
// differs from "1.2.0" and a newer client counts like an older one).
//
// checkNeedUpdates() runs once per start on the loading screen, after the server
// information is in; checkVersionValid() is asked by the main frame on every build.
// showUpdateAppDialog() marks the update dialog as open and asks the QML side to show it;
// nothing closes it.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class Upgrade : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString serverVersion READ serverVersion NOTIFY serverVersionChanged)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY appVersionChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    // "下载进度:" + progress in percent with one decimal + "%".
    Q_PROPERTY(QString downloadProgressText READ downloadProgressText NOTIFY downloadProgressChanged)
    // "发现新版本 " + the site's address.
    Q_PROPERTY(QString dialogTitle READ dialogTitle CONSTANT)
    // The main frame's full-page text shown while checkVersionValid() is false.
    Q_PROPERTY(QString blockingMessage READ blockingMessage CONSTANT)
    Q_PROPERTY(bool updateDialogOpen READ updateDialogOpen NOTIFY updateDialogOpenChanged)

public:
    enum EUpdateType { NoUpdate, TipUpdate, ForceUpdate };
    Q_ENUM(EUpdateType)

    static Upgrade *instance();
    static Upgrade *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    QString serverVersion() const { return m_serverVersion; }
    // Set from the server information ("" when the server announced none).
    void setServerVersion(const QString &version);
    QString appVersion() const { return m_appVersion; }
    double downloadProgress() const { return m_downloadProgress; }
    QString downloadProgressText() const;
    QString dialogTitle() const;
    QString blockingMessage() const;
    bool updateDialogOpen() const { return m_updateDialogOpen; }

    // Reads the installed version into appVersion, then compares it with serverVersion.
    Q_INVOKABLE Upgrade::EUpdateType checkNeedUpdates();
    // True when the first and second parts of both versions are equal. No side effects.
    Q_INVOKABLE bool checkVersionValid() const;
    // Opens the update dialog over the given screen; returns at once.
    Q_INVOKABLE void showUpdateAppDialog(QObject *context);

    // The comparison rules, for any pair of version texts.
    static EUpdateType compareVersions(const QString &appVersion, const QString &serverVersion);
    static bool versionsCompatible(const QString &appVersion, const QString &serverVersion);
    // The running application's version: the platform's package information when
    // registered, otherwise the build's version.
    static QString installedVersion();

    // Back to the initial state ("1.0.0" for both versions, dialog closed).
    void reset();

signals:
    void serverVersionChanged();
    void appVersionChanged();
    void downloadProgressChanged();
    void updateDialogOpenChanged();
    // The QML side shows the dialog over context (the calling screen) when it sees this.
    void updateDialogRequested(QObject *context);

private:
    explicit Upgrade(QObject *parent = nullptr);
    void setAppVersion(const QString &version);

    QString m_serverVersion;
    QString m_appVersion;
    double m_downloadProgress = 0.0;
    bool m_updateDialogOpen = false;
};
