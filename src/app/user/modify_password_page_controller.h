/*
 * Holds three password entries for QML, which reads them as properties and changes them through
 * the edit methods, since no property has a WRITE accessor. onModify() uses all three and reports
 * success through modified().
 */
#pragma once
// Password change of the signed-in user; afterwards the user logs in again.

#include "account_form_controller.h"

class ModifyPasswordPageController : public AccountFormController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString oldPassword READ oldPassword NOTIFY oldPasswordChanged)
    Q_PROPERTY(QString newPassword READ newPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword NOTIFY confirmPasswordChanged)

public:
    explicit ModifyPasswordPageController(QObject *parent = nullptr) : AccountFormController(parent) {}

    QString oldPassword() const { return m_oldPassword; }
    QString newPassword() const { return m_newPassword; }
    QString confirmPassword() const { return m_confirmPassword; }

    Q_INVOKABLE void editOldPassword(const QString &text);
    Q_INVOKABLE void editNewPassword(const QString &text);
    Q_INVOKABLE void editConfirmPassword(const QString &text);
    Q_INVOKABLE void onModify();

signals:
    void oldPasswordChanged();
    void newPasswordChanged();
    void confirmPasswordChanged();
    // Emitted after the attempt to store the new password and just before the login screen opens.
    void modified();

private:
    // Gives the message of the first failing check; an empty string means the change may be sent.
    QString firstFailedCheck() const;

    QString m_oldPassword;
    QString m_newPassword;
    QString m_confirmPassword;
};
