#pragma once
// Binding an e-mail address to the signed-in user's account.

#include "account_form_controller.h"

class BingEmailPageController : public AccountFormController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)

public:
    explicit BingEmailPageController(QObject *parent = nullptr) : AccountFormController(parent) {}

    QString email() const { return m_email; }
    Q_INVOKABLE void editEmail(const QString &text);
    Q_INVOKABLE void onQuery();
    // The route's "showAppbar": true unless given as false.
    Q_INVOKABLE static bool showAppbar(const QVariant &arguments);

signals:
    void emailChanged();
    void bound();

private:
    QString m_email;
};
