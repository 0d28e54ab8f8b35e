/*
 * Keeps the process-wide server data and announces changes to it. Every setter follows one
 * pattern: compare, store, then emit, so a write of an equal value stays silent and a handler
 * already reads the new value. setImageBases() and clear() go through these setters rather than
 * touching the members, which keeps the notifications right for them too.
 */
#include "server_info.h"

#include <QJSEngine>

// Created on the first call and held by a static pointer with no matching delete, so the object
// lives until the process ends.
ServerInfo *ServerInfo::instance()
{
    static ServerInfo *info = new ServerInfo;
    return info;
}

// The factory the QML engine calls for its singleton. Without CppOwnership the engine would count
// the returned object as its own and delete it, leaving instance() with a dangling pointer.
ServerInfo *ServerInfo::create(QQmlEngine *, QJSEngine *)
{
    ServerInfo *info = instance();
    QJSEngine::setObjectOwnership(info, QJSEngine::CppOwnership);
    return info;
}

ServerInfo::ServerInfo(QObject *parent)
    : QObject(parent)
{
}

// The early return also stops a QML binding that writes back the same value from setting off
// another round of signals.
void ServerInfo::setImageCoverBase(const QString &value)
{
    if (m_imageCoverBase == value)
        return;
    m_imageCoverBase = value;
    emit imageCoverBaseChanged();
}

void ServerInfo::setImageBigBase(const QString &value)
{
    if (m_imageBigBase == value)
        return;
    m_imageBigBase = value;
    emit imageBigBaseChanged();
}

void ServerInfo::setImageThumbnailBase(const QString &value)
{
    if (m_imageThumbnailBase == value)
        return;
    m_imageThumbnailBase = value;
    emit imageThumbnailBaseChanged();
}

void ServerInfo::setWebsite(const QString &value)
{
    if (m_website == value)
        return;
    m_website = value;
    emit websiteChanged();
}

void ServerInfo::setNotice(const QString &value)
{
    if (m_notice == value)
        return;
    m_notice = value;
    emit noticeChanged();
}

void ServerInfo::setMarqueeText(const QString &value)
{
    if (m_marqueeText == value)
        return;
    m_marqueeText = value;
    emit marqueeTextChanged();
}

void ServerInfo::setUpdateInfo(const QString &value)
{
    if (m_updateInfo == value)
        return;
    m_updateInfo = value;
    emit updateInfoChanged();
}

void ServerInfo::setWindowsDownloadPath(const QString &value)
{
    if (m_windowsDownloadPath == value)
        return;
    m_windowsDownloadPath = value;
    emit windowsDownloadPathChanged();
}

void ServerInfo::setMacDownloadPath(const QString &value)
{
    if (m_macDownloadPath == value)
        return;
    m_macDownloadPath = value;
    emit macDownloadPathChanged();
}

void ServerInfo::setAndroidDownloadPath(const QString &value)
{
    if (m_androidDownloadPath == value)
        return;
    m_androidDownloadPath = value;
    emit androidDownloadPathChanged();
}

void ServerInfo::setIosDownloadPath(const QString &value)
{
    if (m_iosDownloadPath == value)
        return;
    m_iosDownloadPath = value;
    emit iosDownloadPathChanged();
}

// QVariantList compares element by element, so an equal list in a new object counts as unchanged.
void ServerInfo::setImageServers(const QVariantList &value)
{
    if (m_imageServers == value)
        return;
    m_imageServers = value;
    emit imageServersChanged();
}

void ServerInfo::setImageData(const QVariantMap &value)
{
    if (m_imageData == value)
        return;
    m_imageData = value;
    emit imageDataChanged();
}

void ServerInfo::setImageBanner(const QVariantList &value)
{
    if (m_imageBanner == value)
        return;
    m_imageBanner = value;
    emit imageBannerChanged();
}

void ServerInfo::setHomeShowTypeList(const QVariantList &value)
{
    if (m_homeShowTypeList == value)
        return;
    m_homeShowTypeList = value;
    emit homeShowTypeListChanged();
}

// Each setter emits by itself: a handler of imageCoverBaseChanged runs while the other two bases
// still have their previous values.
void ServerInfo::setImageBases(const QString &coverBase, const QString &bigBase,
                               const QString &thumbnailBase)
{
    setImageCoverBase(coverBase);
    setImageBigBase(bigBase);
    setImageThumbnailBase(thumbnailBase);
}

// Only fields that held something emit here, because a null QString equals an empty one. A new
// field needs its own line, or its value survives the reset.
void ServerInfo::clear()
{
    setImageCoverBase(QString());
    setImageBigBase(QString());
    setImageThumbnailBase(QString());
    setWebsite(QString());
    setNotice(QString());
    setMarqueeText(QString());
    setUpdateInfo(QString());
    setWindowsDownloadPath(QString());
    setMacDownloadPath(QString());
    setAndroidDownloadPath(QString());
    setIosDownloadPath(QString());
    setImageServers(QVariantList());
    setImageData(QVariantMap());
    setImageBanner(QVariantList());
    setHomeShowTypeList(QVariantList());
}
