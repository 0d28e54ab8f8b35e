/*
 * Keeps the fields in memory and tells QML about changes through one signal per property, except
 * that account and signedIn share theirs. QML can only read: writing goes through the C++ setters,
 * which are neither properties nor invokable. The lists are replaced as a whole; UserFavourites
 * changes the three collect lists by taking a copy, editing it and setting it back.
 */
#pragma once
// The signed-in user's record and the lists kept for that user. One instance, owned by
// UserManager, for the whole run; logging in, out or in again overwrites its fields.
// Somebody is signed in exactly when `account` is not empty.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <qqmlintegration.h>

// Registered with QML for its type only; QML code cannot create one and has to be given the
// existing object.
class User : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The signed-in user is owned by UserManager")
    Q_PROPERTY(QString account READ account NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    Q_PROPERTY(int userId READ userId NOTIFY userIdChanged)
    Q_PROPERTY(QString nickName READ nickName NOTIFY nickNameChanged)
    Q_PROPERTY(QString registerTime READ registerTime NOTIFY registerTimeChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    Q_PROPERTY(QVariantList collectImageList READ collectImageList NOTIFY collectImageListChanged)
    Q_PROPERTY(QVariantList historyImageList READ historyImageList NOTIFY historyImageListChanged)
    Q_PROPERTY(QStringList historySearchList READ historySearchList NOTIFY historySearchListChanged)
    Q_PROPERTY(QVariantList collectModelList READ collectModelList NOTIFY collectModelListChanged)
    Q_PROPERTY(QVariantList collectAlbumList READ collectAlbumList NOTIFY collectAlbumListChanged)
    // The password is deliberately not a property: QML never needs to read it.

public:
    explicit User(QObject *parent = nullptr) : QObject(parent) {}

    QString account() const { return m_account; }
    void setAccount(const QString &account);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    int userId() const { return m_userId; }
    void setUserId(int userId);
    QString password() const { return m_password; }
    // Emits nothing, unlike the other setters: there is no property whose bindings would have to
    // follow.
    void setPassword(const QString &password) { m_password = password; }
    QString nickName() const { return m_nickName; }
    void setNickName(const QString &nickName);
    QString registerTime() const { return m_registerTime; }
    void setRegisterTime(const QString &registerTime);
    // Derived, not stored: setting an empty account makes this false, whatever the other fields
    // still hold.
    bool signedIn() const { return !m_account.isEmpty(); }

    // Returns an implicitly shared copy; appending to it leaves the user unchanged until the
    // setter is called.
    QVariantList collectImageList() const { return m_collectImageList; }
    void setCollectImageList(const QVariantList &list);
    QVariantList historyImageList() const { return m_historyImageList; }
    void setHistoryImageList(const QVariantList &list);
    QStringList historySearchList() const { return m_historySearchList; }
    void setHistorySearchList(const QStringList &list);
    QVariantList collectModelList() const { return m_collectModelList; }
    void setCollectModelList(const QVariantList &list);
    QVariantList collectAlbumList() const { return m_collectAlbumList; }
    void setCollectAlbumList(const QVariantList &list);

signals:
    void accountChanged();
    void emailChanged();
    void userIdChanged();
    void nickNameChanged();
    void registerTimeChanged();
    void collectImageListChanged();
    void historyImageListChanged();
    void historySearchListChanged();
    void collectModelListChanged();
    void collectAlbumListChanged();

private:
    QString m_account;
    QString m_email;
    // 0 until set; whether somebody is signed in is told by the account, not by this number.
    int m_userId = 0;
    QString m_password;
    QString m_nickName;
    QString m_registerTime;
    // Entries are maps; UserFavourites finds one by "type" and "imageId" together.
    QVariantList m_collectImageList;
    QVariantList m_historyImageList;
    QStringList m_historySearchList;
    // Found by "name", while the entry's "id" is what goes to the server.
    QVariantList m_collectModelList;
    // Found by "type" alone.
    QVariantList m_collectAlbumList;
};
