#pragma once
// Password recovery: the server mails the login data of the account bound to an address.

#include "account_form_controller.h"

class ForgetPasswordPageController : public AccountFormController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)

public:
    explicit ForgetPasswordPageController(QObject *parent = nullptr) : AccountFormController(parent) {}

    QString email() const { return m_email; }
    Q_INVOKABLE void editEmail(const QString &text);
    Q_INVOKABLE void onQuery();
    Q_INVOKABLE void toLogin();

signals:
    void emailChanged();

private:
    QString m_email;
};
