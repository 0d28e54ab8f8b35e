/*
 * Exposes one set of values to both C++ and QML. A value enters through a setter, rests in the
 * member behind its property and leaves through the getter, which QML bindings call again after
 * the matching change signal. The three image bases are the properties QML may assign, singly or
 * together through setImageBases(); the others lack WRITE and are filled from C++.
 */
#pragma once
// What the application server announced at start ("/ServerInfo", filled by
// ClientRequest::getServerInfo) and the three base addresses of the image server the user
// chose on the loading screen. One instance for the process; read and written on the UI
// thread only.
//
// An entry of imageServers is a map with "enable" (bool), "name", "tip", "image_cover_base",
// "image_big_base" and "image_thumbnail_base" (texts), as the server sent it.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Pointers to these two appear only in the signature of create(), so forward declarations are
// enough.
class QJSEngine;
class QQmlEngine;

// QML_SINGLETON makes the engine ask create() for the object, and create() hands out instance(),
// so QML and C++ see the same fields.
class ServerInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString imageCoverBase READ imageCoverBase WRITE setImageCoverBase NOTIFY imageCoverBaseChanged)
    Q_PROPERTY(QString imageBigBase READ imageBigBase WRITE setImageBigBase NOTIFY imageBigBaseChanged)
    Q_PROPERTY(QString imageThumbnailBase READ imageThumbnailBase WRITE setImageThumbnailBase NOTIFY imageThumbnailBaseChanged)
    Q_PROPERTY(QString website READ website NOTIFY websiteChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QString marqueeText READ marqueeText NOTIFY marqueeTextChanged)
    Q_PROPERTY(QString updateInfo READ updateInfo NOTIFY updateInfoChanged)
    Q_PROPERTY(QString windowsDownloadPath READ windowsDownloadPath NOTIFY windowsDownloadPathChanged)
    Q_PROPERTY(QString macDownloadPath READ macDownloadPath NOTIFY macDownloadPathChanged)
    Q_PROPERTY(QString androidDownloadPath READ androidDownloadPath NOTIFY androidDownloadPathChanged)
    Q_PROPERTY(QString iosDownloadPath READ iosDownloadPath NOTIFY iosDownloadPathChanged)
    Q_PROPERTY(QVariantList imageServers READ imageServers NOTIFY imageServersChanged)
    Q_PROPERTY(QVariantMap imageData READ imageData NOTIFY imageDataChanged)
    Q_PROPERTY(QVariantList imageBanner READ imageBanner NOTIFY imageBannerChanged)
    Q_PROPERTY(QVariantList homeShowTypeList READ homeShowTypeList NOTIFY homeShowTypeListChanged)

public:
    // The first call creates the object and ties it to the calling thread, so that call belongs on
    // the UI thread as well.
    static ServerInfo *instance();
    // For the QML engine; C++ callers use instance(). Both arguments go unused, as the object does
    // not depend on an engine.
    static ServerInfo *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The getters return copies. Qt's strings and containers share their data until one side
    // changes, so a copy is cheap and stays valid after a later set or clear().
    QString imageCoverBase() const { return m_imageCoverBase; }
    QString imageBigBase() const { return m_imageBigBase; }
    QString imageThumbnailBase() const { return m_imageThumbnailBase; }
    QString website() const { return m_website; }
    QString notice() const { return m_notice; }
    QString marqueeText() const { return m_marqueeText; }
    QString updateInfo() const { return m_updateInfo; }
    QString windowsDownloadPath() const { return m_windowsDownloadPath; }
    QString macDownloadPath() const { return m_macDownloadPath; }
    QString androidDownloadPath() const { return m_androidDownloadPath; }
    QString iosDownloadPath() const { return m_iosDownloadPath; }
    // Editing the returned list leaves the field as it was; to change an entry, pass a complete
    // new list to setImageServers().
    QVariantList imageServers() const { return m_imageServers; }
    QVariantMap imageData() const { return m_imageData; }
    QVariantList imageBanner() const { return m_imageBanner; }
    QVariantList homeShowTypeList() const { return m_homeShowTypeList; }

    // Server-announced fields are written by ClientRequest (read-only for QML).
    void setImageCoverBase(const QString &value);
    void setImageBigBase(const QString &value);
    void setImageThumbnailBase(const QString &value);
    // From here on the setters are neither named as WRITE nor marked Q_INVOKABLE, which is what
    // keeps QML from calling them.
    void setWebsite(const QString &value);
    void setNotice(const QString &value);
    void setMarqueeText(const QString &value);
    void setUpdateInfo(const QString &value);
    void setWindowsDownloadPath(const QString &value);
    void setMacDownloadPath(const QString &value);
    void setAndroidDownloadPath(const QString &value);
    void setIosDownloadPath(const QString &value);
    void setImageServers(const QVariantList &value);
    void setImageData(const QVariantMap &value);
    void setImageBanner(const QVariantList &value);
    void setHomeShowTypeList(const QVariantList &value);

    // Stores the chosen image server's three base addresses.
    Q_INVOKABLE void setImageBases(const QString &coverBase, const QString &bigBase,
                                   const QString &thumbnailBase);
    // Puts every field back to its initial value (empty).
    void clear();

signals:
    // The signals carry no value: a receiver reads the getter. Nothing is emitted for the initial
    // empty state, so code that connects late should read the current value first.
    void imageCoverBaseChanged();
    void imageBigBaseChanged();
    void imageThumbnailBaseChanged();
    void websiteChanged();
    void noticeChanged();
    void marqueeTextChanged();
    void updateInfoChanged();
    void windowsDownloadPathChanged();
    void macDownloadPathChanged();
    void androidDownloadPathChanged();
    void iosDownloadPathChanged();
    void imageServersChanged();
    void imageDataChanged();
    void imageBannerChanged();
    void homeShowTypeListChanged();

private:
    // Private so that instance() is the sole way to get an object. It also steers QML to create():
    // the engine prefers a public default constructor where it finds one and would then build a
    // second, empty instance.
    explicit ServerInfo(QObject *parent = nullptr);

    // The members start null or empty, the same state that clear() restores.
    QString m_imageCoverBase;
    QString m_imageBigBase;
    QString m_imageThumbnailBase;
    QString m_website;
    QString m_notice;
    QString m_marqueeText;
    QString m_updateInfo;
    QString m_windowsDownloadPath;
    QString m_macDownloadPath;
    QString m_androidDownloadPath;
    QString m_iosDownloadPath;
    QVariantList m_imageServers;
    QVariantMap m_imageData;
    QVariantList m_imageBanner;
    QVariantList m_homeShowTypeList;
};
