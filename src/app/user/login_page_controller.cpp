/*
 * Runs the login screen's two ways in, which share one chain. onPasswordLogin and onEmailLogin
 * check their fields, postLoginCheck asks the server, and completeLogin stores the login, records
 * the device and opens the loading screen. The e-mail way needs onSendAuthCode first, since the
 * typed code is compared with the one that request brought back. Requests for a code are counted
 * in m_sendsOut, apart from the logins' busy state. m_emailText holds what the e-mail field shows,
 * while m_email is the address that requests carry and that a password login may empty or replace.
 */
#include "login_page_controller.h"

#include "app_global.h"
#include "http_request.h"
#include "log_printer.h"
#include "route_manager.h"
#include "user_manager.h"

LoginPageController::LoginPageController(QObject *parent) : AccountFormController(parent)
{
    // Sets the interval only; the timer first runs when onSendAuthCode starts it.
    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &LoginPageController::tick);

    // The remembered login fills the fields; the password comes from the credential store.
    m_email = UserManager::rememberedEmail();
    // Assigned directly, past the filters and without signals: nothing can be connected to this
    // object while it is being constructed.
    m_emailText = m_email;
    m_account = UserManager::rememberedAccount();
    m_accountOrEmail = UserManager::rememberedUseAccount() ? m_account : m_email;
    if (!m_accountOrEmail.isEmpty()) {
        // The answer may come after the person has begun to type, and then it must not overwrite
        // the field. Filling it through set() leaves m_passwordTyped false, so only real edits
        // count as typing.
        UserManager::instance()->readRememberedPassword(this, [this](bool found, const QString &password, bool) {
            if (found && !m_passwordTyped)
                set(m_password, password, &LoginPageController::passwordChanged);
        });
    }
}

void LoginPageController::setLoginMode(int mode)
{
    // Only the two modes 0 and 1 exist; any other value is dropped without a signal, and the
    // current mode stays.
    if (mode != 0 && mode != 1)
        return;
    if (m_loginMode == mode)
        return;
    m_loginMode = mode;
    emit loginModeChanged();
}

QString LoginPageController::sendText() const
{
    // Follows m_countdown, so it needs no signal of its own: 30 gives "重发(30秒)", 1 gives "重发(1秒)",
    // and 0 brings back the plain text.
    if (m_countdown < 1)
        return QStringLiteral("发送验证码");
    return QStringLiteral("重发(") + QString::number(m_countdown) + QStringLiteral("秒)");
}

void LoginPageController::editAccountOrEmail(const QString &text)
{
    edit(m_accountOrEmail, text, accountOrEmailRule(), &LoginPageController::accountOrEmailChanged);
}

void LoginPageController::editPassword(const QString &text)
{
    // Set before the filter runs, so even an edit that ends up empty, such as clearPassword(),
    // keeps a late remembered password out of the field.
    m_passwordTyped = true;
    edit(m_password, text, InputFilter::password(), &LoginPageController::passwordChanged);
}

void LoginPageController::editEmail(const QString &text)
{
    // The empty rule has no limit, no pattern and no stripping, so the address is kept as typed.
    // Its format is checked when a code is asked for.
    edit(m_emailText, text, InputFilter::Rule{}, &LoginPageController::emailTextChanged);
    set(m_email, m_emailText, &LoginPageController::emailChanged);
}

void LoginPageController::takeEmailFromTheField()
{
    // The e-mail mode works with what its field shows, also after a password login has
    // emptied `email`.
    set(m_email, m_emailText, &LoginPageController::emailChanged);
}

void LoginPageController::editAuthCode(const QString &text)
{
    edit(m_authCode, text, authCodeRule(), &LoginPageController::authCodeChanged);
}

void LoginPageController::toRegister()
{
    RouteManager::instance()->push(QStringLiteral("/RegisterPage"));
}

void LoginPageController::toForgetPassword()
{
    RouteManager::instance()->push(QStringLiteral("/ForgetPasswordPage"));
}

// ---------------------------------------------------------------------------------------------
// Send action

void LoginPageController::onSendAuthCode()
{
    // Brings m_email in line with the field before it is checked, as sendEmail posts m_email and
    // not the field's text.
    takeEmailFromTheField();
    if (!AppGlobal::isEmail(m_email)) {
        toast(QStringLiteral("邮箱格式不正确, 请重新输入"));
        return;
    }
    // Every tap discards the code of the previous one, also when its answer is still out.
    m_receivedCode.clear();
    // The number travels with the request; sendEmail's answer is kept only if it is still the
    // newest.
    const int generation = ++m_sendGeneration;
    if (m_countdown != 0)
        return;
    // The old code could no longer match, since m_receivedCode has just been cleared.
    editAuthCode(QString());
    m_countdown = kCountdownSeconds;
    emit countdownChanged();
    m_countdownTimer.start();
    // With `this` as the context, the call is dropped if the controller is destroyed during the
    // delay.
    QTimer::singleShot(m_sendDelayMs, this, [this, generation] { sendEmail(generation); });
}

void LoginPageController::tick()
{
    if (m_countdown > 0) {
        --m_countdown;
        emit countdownChanged();
    } else {
        // Reached one tick after the count got to 0: starting from 30, ticks 1 to 30 count down
        // and tick 31 stops the timer. A new code may be requested as soon as the count is 0, and
        // start() then simply restarts the timer.
        m_countdownTimer.stop();
    }
}

void LoginPageController::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}

void LoginPageController::sendEmail(int generation)
{
    // The code's request is not the login's: the "登录" buttons stay as they are while it is out.
    // Counted, since a new countdown's request may go out before an old, slow one has answered.
    ++m_sendsOut;
    setSending(true);
    HttpRequest::instance()->post(QStringLiteral("/GetAuthCode"), QJsonObject{{"email", m_email}}, this,
                                  [this, generation](const HttpResult &result) {
                                      // With two requests out, the first answer takes the count
                                      // from 2 to 1 and `sending` stays true; the second takes it
                                      // to 0 and clears it. Failures pass here too, so the count
                                      // cannot stick.
                                      setSending(--m_sendsOut > 0);
                                      if (!result.ok) {
                                          LogPrinter::log(QStringLiteral("/GetAuthCode failed: %1").arg(result.error));
                                          toast(connectionFailedText());
                                          return;
                                      }
                                      const QJsonValue code = result.answer.value(QStringLiteral("data"));
                                      if (!code.isString()) {
                                          LogPrinter::log(QStringLiteral("/GetAuthCode: the answer has no code"));
                                          return;
                                      }
                                      // An answer from an earlier tap would otherwise bring back a
                                      // code that a later tap has discarded.
                                      if (generation == m_sendGeneration)
                                          m_receivedCode = code.toString();
                                  });
}

// ---------------------------------------------------------------------------------------------
// Logins

void LoginPageController::postLoginCheck(const QJsonObject &body, std::function<void(const QJsonObject &)> onAnswer)
{
    // Paired with exactly one endRequest on either path below, so an onAnswer handler must not
    // call endRequest for this request. It may simply return after a toast. completeLogin adds its
    // own pair, which is why `busy` has to be a count and not a flag.
    beginRequest();
    UserManager::postEncrypted(QStringLiteral("/UserLoginCheck"), body, this,
                               [this, onAnswer](bool ok, const QJsonObject &data, const QString &error) {
                                   if (!ok) {
                                       endRequest();
                                       // The screen stays as it is; the reason goes to the log.
                                       LogPrinter::log(QStringLiteral("Login check failed: %1").arg(error));
                                       return;
                                   }
                                   // A login that goes on (completeLogin) takes the form over
                                   // before this request lets it go: it is never free in between.
                                   onAnswer(data);
                                   endRequest();
                               });
}

bool LoginPageController::acceptsLogin() const
{
    // While a login is out, and once one has succeeded (the screen is being replaced), Enter in a
    // field starts nothing.
    return !busy() && !m_loggedIn;
}

void LoginPageController::onPasswordLogin()
{
    // Has to come before the fields are touched: an Enter during a running login would otherwise
    // empty the m_email and m_account it works with.
    if (!acceptsLogin())
        return;
    set(m_email, QString(), &LoginPageController::emailChanged);
    set(m_account, QString(), &LoginPageController::accountChanged);
    // Typed text has already lost its white space, but the remembered values were put in without
    // the filters, so they are trimmed here.
    const QString password = m_password.trimmed();
    const QString accountOrEmail = m_accountOrEmail.trimmed();

    if (accountOrEmail.isEmpty()) {
        toast(QStringLiteral("账号或邮箱不能为空"));
        return;
    }
    // The "@" alone decides which of the two names is sent. The other stays empty, as both were
    // cleared above.
    const bool byEmail = accountOrEmail.contains(QLatin1Char('@'));
    const int length = InputFilter::length(accountOrEmail);
    if (byEmail) {
        if (length < 6 || length > 100) {
            toast(QStringLiteral("邮箱长度应在6-100位之间"));
            return;
        }
        if (!AppGlobal::isEmail(accountOrEmail)) {
            toast(QStringLiteral("邮箱格式不正确, 请重新输入"));
            return;
        }
        set(m_email, accountOrEmail, &LoginPageController::emailChanged);
    } else {
        // The shared field accepts up to 100 characters for the sake of addresses, so the
        // account's shorter limit needs its own check: 30 characters pass, 31 do not.
        if (length < 6 || length > 30) {
            toast(QStringLiteral("账号长度应在6-30位之间"));
            return;
        }
        set(m_account, accountOrEmail, &LoginPageController::accountChanged);
    }
    if (password.isEmpty()) {
        toast(QStringLiteral("密码不能为空"));
        return;
    }
    const int passwordLength = InputFilter::length(password);
    if (passwordLength < 6 || passwordLength > 30) {
        toast(QStringLiteral("密码长度应在6-30位之间"));
        return;
    }

    const QJsonObject body{{"account", m_account}, {"email", m_email}, {"password", password}};
    postLoginCheck(body, [this, password, byEmail](const QJsonObject &check) {
        // The order decides the message: an unknown account is reported before a disabled one, and
        // that before a wrong password. A missing "UserExist" or "PasswordCorrect" counts as false
        // and ends the login.
        if (!check.value(QStringLiteral("UserExist")).toBool(false)) {
            toast(QStringLiteral("该账号不存在, 请先注册"));
            return;
        }
        if (check.value(QStringLiteral("AccountForbidden")).toBool(false)) {
            toast(QStringLiteral("该账号已被禁用"));
            return;
        }
        if (!check.value(QStringLiteral("PasswordCorrect")).toBool(false)) {
            toast(QStringLiteral("密码错误, 请重新输入"));
            return;
        }
        const QJsonValue email = check.value(QStringLiteral("Email"));
        const QJsonValue account = check.value(QStringLiteral("Account"));
        if (!email.isString() || !account.isString()) {
            LogPrinter::log(QStringLiteral("/UserLoginCheck: the answer lacks \"Account\" or \"Email\""));
            return;
        }
        set(m_email, email.toString(), &LoginPageController::emailChanged);
        set(m_account, account.toString(), &LoginPageController::accountChanged);
        // From here on both names are the server's, whichever one was typed. The last argument
        // records which kind was used, and the constructor refills the field with that kind next
        // time.
        completeLogin(m_account, m_email, password, !byEmail);
    });
}

void LoginPageController::onEmailLogin()
{
    if (!acceptsLogin())
        return;
    takeEmailFromTheField();
    if (m_email.isEmpty()) {
        toast(QStringLiteral("邮箱不能为空"));
        return;
    }
    // Must stay ahead of the comparison below: until an answer arrives m_receivedCode is empty
    // too, and two empty strings would compare equal.
    if (m_authCode.isEmpty()) {
        toast(QStringLiteral("邮箱验证码不能为空"));
        return;
    }
    if (m_authCode != m_receivedCode) {
        toast(QStringLiteral("邮箱验证码错误"), kLongToastMs);
        return;
    }
    const QJsonObject body{{"account", QString()}, {"email", m_email}, {"password", QString()}};
    postLoginCheck(body, [this](const QJsonObject &check) {
        if (!check.value(QStringLiteral("UserExist")).toBool(false)) {
            toast(QStringLiteral("该账号不存在, 请先注册"));
            return;
        }
        if (check.value(QStringLiteral("AccountForbidden")).toBool(false)) {
            toast(QStringLiteral("该账号已被禁用"));
            return;
        }
        const QJsonValue email = check.value(QStringLiteral("Email"));
        const QJsonValue account = check.value(QStringLiteral("Account"));
        const QJsonValue password = check.value(QStringLiteral("Password"));
        if (!email.isString() || !account.isString() || !password.isString()) {
            LogPrinter::log(QStringLiteral("/UserLoginCheck: the answer lacks \"Account\", \"Email\" or \"Password\""));
            return;
        }
        set(m_email, email.toString(), &LoginPageController::emailChanged);
        set(m_account, account.toString(), &LoginPageController::accountChanged);
        // Taken as it came, without editPassword's filter. Marking it as typed stops a remembered
        // password that is still being read from replacing it.
        m_password = password.toString();
        m_passwordTyped = true;
        emit passwordChanged();
        completeLogin(m_account, m_email, m_password, false);
    });
}

void LoginPageController::completeLogin(const QString &account, const QString &email, const QString &password,
                                        bool useAccount)
{
    // The steps build on each other: the names are remembered and the user object filled first,
    // then the password is stored, then the device is recorded, and only then does the screen
    // change. One request spans the last two waits, so the form stays busy throughout.
    UserManager::rememberLogin(account, email, useAccount);
    User *user = UserManager::instance()->user();
    user->setPassword(password);
    user->setAccount(account);
    user->setEmail(email);

    beginRequest();
    // The loading screen reads the password back: it must be stored before the hand-over.
    UserManager::instance()->rememberPassword(this, password, [this](bool, const QString &) {
        UserManager::instance()->updateUDID(this, [this](bool ok, const QString &error) {
            endRequest();
            // Ends the login without a message. The form is free again and m_loggedIn still false,
            // so the person can start another attempt.
            if (!ok) {
                LogPrinter::log(QStringLiteral("Recording this device failed: %1").arg(error));
                return;
            }
            // Nothing in this class sets it back, so acceptsLogin refuses further logins while the
            // screen is being replaced, although `busy` has already ended.
            m_loggedIn = true;
            emit loggedIn();
            RouteManager::instance()->replace(QStringLiteral("/AsyncLoadInitDataPage"));
        });
    });
}
