#pragma once
// The user-centre drawer: the signed-in user's data, the entries to the user's own pages and
// the login or logout button.

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

class CustomDrawerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString account READ account NOTIFY changed)
    Q_PROPERTY(QString nickName READ nickName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString registerTime READ registerTime NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString loginButtonText READ loginButtonText NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)

public:
    explicit CustomDrawerController(QObject *parent = nullptr);

    QString account() const;
    QString nickName() const;
    QString email() const;
    QString registerTime() const;
    bool signedIn() const;
    QString loginButtonText() const;
    // {"text", "icon"} of each entry, in order.
    static QVariantList entries();

    // Runs the entry at `index`; true when it opened a screen over the main frame.
    Q_INVOKABLE bool openEntry(int index);
    // "退出登录" when signed in (forgets the remembered login), else "登录"; both go to the
    // login screen with every other route removed.
    Q_INVOKABLE void onLoginButton();

signals:
    // The drawer shows the user record afresh.
    void changed();
};
