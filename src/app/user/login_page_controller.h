#pragma once
// The login screen: by account name or e-mail address with a password, or by e-mail address
// with a mailed code. A successful login remembers it, records this device and hands over to
// the loading screen.

#include "account_form_controller.h"

#include <QJsonObject>
#include <QTimer>

class LoginPageController : public AccountFormController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int loginMode READ loginMode WRITE setLoginMode NOTIFY loginModeChanged)
    Q_PROPERTY(QString accountOrEmail READ accountOrEmail NOTIFY accountOrEmailChanged)
    Q_PROPERTY(QString account READ account NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    Q_PROPERTY(QString emailText READ emailText NOTIFY emailTextChanged)
    Q_PROPERTY(QString password READ password NOTIFY passwordChanged)
    Q_PROPERTY(QString authCode READ authCode NOTIFY authCodeChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(QString sendText READ sendText NOTIFY countdownChanged)
    // A "/GetAuthCode" request is out. Apart from `busy`, which is the logins' own.
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    static constexpr int kCountdownSeconds = 30;

    explicit LoginPageController(QObject *parent = nullptr);

    int loginMode() const { return m_loginMode; }
    void setLoginMode(int mode);
    QString accountOrEmail() const { return m_accountOrEmail; }
    QString account() const { return m_account; }
    QString email() const { return m_email; }
    // What the e-mail field shows: what was typed there (or remembered). A password login
    // empties `email` but leaves the field as the person left it.
    QString emailText() const { return m_emailText; }
    QString password() const { return m_password; }
    QString authCode() const { return m_authCode; }
    QString receivedCode() const { return m_receivedCode; }
    int countdown() const { return m_countdown; }
    bool countdownRunning() const { return m_countdownTimer.isActive(); }
    bool sending() const { return m_sending; }
    // "发送验证码" while a code may be requested, else "重发(<n>秒)".
    QString sendText() const;

    // The fields' edits, each through its filters.
    Q_INVOKABLE void editAccountOrEmail(const QString &text);
    Q_INVOKABLE void editPassword(const QString &text);
    Q_INVOKABLE void editEmail(const QString &text);
    Q_INVOKABLE void editAuthCode(const QString &text);
    Q_INVOKABLE void clearAccountOrEmail() { editAccountOrEmail(QString()); }
    Q_INVOKABLE void clearPassword() { editPassword(QString()); }
    Q_INVOKABLE void clearAuthCode() { editAuthCode(QString()); }

    // The send text's action: asks the server to mail a code, then counts down 30 s.
    Q_INVOKABLE void onSendAuthCode();
    Q_INVOKABLE void onPasswordLogin();
    Q_INVOKABLE void onEmailLogin();
    Q_INVOKABLE void toRegister();
    Q_INVOKABLE void toForgetPassword();

    // The field filters.
    static InputFilter::Rule accountOrEmailRule() { return {100, QString(), true}; }
    static InputFilter::Rule authCodeRule() { return {6, QStringLiteral("[0-9]"), false}; }

    // Tests: the countdown's tick (1 s) and the delay before the code is asked for (10 ms).
    void setTickInterval(int ms) { m_countdownTimer.setInterval(ms); }
    void setSendDelay(int ms) { m_sendDelayMs = ms; }

signals:
    void loginModeChanged();
    void accountOrEmailChanged();
    void accountChanged();
    void emailChanged();
    void emailTextChanged();
    void passwordChanged();
    void authCodeChanged();
    void countdownChanged();
    void sendingChanged();
    // A login succeeded and the loading screen takes over.
    void loggedIn();

private:
    void tick();
    void takeEmailFromTheField();
    void sendEmail(int generation);
    void setSending(bool sending);
    bool acceptsLogin() const;
    // Posts "/UserLoginCheck" and hands over the decrypted payload.
    void postLoginCheck(const QJsonObject &body, std::function<void(const QJsonObject &)> onAnswer);
    // Remembers the login, records the device and hands over to the loading screen.
    void completeLogin(const QString &account, const QString &email, const QString &password, bool useAccount);

    int m_loginMode = 0;
    QString m_accountOrEmail;
    QString m_account;
    QString m_email;
    QString m_emailText;
    QString m_password;
    QString m_authCode;
    QString m_receivedCode;
    int m_countdown = 0;
    QTimer m_countdownTimer;
    int m_sendDelayMs = 10;
    // Grows with every tap on the send text, so that a late answer to an earlier tap is ignored.
    int m_sendGeneration = 0;
    bool m_passwordTyped = false;
    int m_sendsOut = 0;
    bool m_sending = false;
    // A login succeeded: the loading screen takes this one's place.
    bool m_loggedIn = false;
};
