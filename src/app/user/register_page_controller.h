#pragma once
// The registration screen: checks the five fields in a fixed order, creates the account, and
// on success remembers the new login and opens a login screen that shows it.

#include "account_form_controller.h"

class RegisterPageController : public AccountFormController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    Q_PROPERTY(QString account READ account NOTIFY accountChanged)
    Q_PROPERTY(QString nickName READ nickName NOTIFY nickNameChanged)
    Q_PROPERTY(QString password READ password NOTIFY passwordChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword NOTIFY confirmPasswordChanged)

public:
    explicit RegisterPageController(QObject *parent = nullptr) : AccountFormController(parent) {}

    QString email() const { return m_email; }
    QString account() const { return m_account; }
    QString nickName() const { return m_nickName; }
    QString password() const { return m_password; }
    QString confirmPassword() const { return m_confirmPassword; }

    Q_INVOKABLE void editEmail(const QString &text);
    Q_INVOKABLE void editAccount(const QString &text);
    Q_INVOKABLE void editNickName(const QString &text);
    Q_INVOKABLE void editPassword(const QString &text);
    Q_INVOKABLE void editConfirmPassword(const QString &text);

    Q_INVOKABLE void onRegister();
    // "返回登录界面": a new login screen over this one.
    Q_INVOKABLE void toLogin();

    static InputFilter::Rule emailRule() { return {100, QString(), true}; }
    static InputFilter::Rule accountRule() { return {30, QStringLiteral("^[a-zA-Z0-9_]+$"), true}; }
    static InputFilter::Rule nickNameRule()
    {
        return {30, QStringLiteral("^[\\x{4e00}-\\x{9fa5}a-zA-Z0-9_]+$"), true};
    }

signals:
    void emailChanged();
    void accountChanged();
    void nickNameChanged();
    void passwordChanged();
    void confirmPasswordChanged();
    void registered();

private:
    // The first failing check's message, or "" when every check passes.
    QString firstFailedCheck() const;

    QString m_email;
    QString m_account;
    QString m_nickName;
    QString m_password;
    QString m_confirmPassword;
};
