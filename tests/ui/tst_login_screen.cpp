// The login screen in the whole application: what a person typed into the e-mail mode's field
// is still there after a password login was tried, Enter pressed twice logs in once, asking for
// a mailed code leaves the "登录" buttons alone, and "忘记账号密码?" reads on the screen's
// background in the light and the dark theme of the first-start scheme.
#include "qml_warning_guard.h"
#include "app_harness.h"
#include "load_data_page_controller.h"
#include "contrast_audit.h"
#include "fotarium_server.h"
#include "login_page_controller.h"
#include "route_manager.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "toast.h"

#include <QtTest>

class TestLoginScreen : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;

    // Polls for up to five seconds, because parts of a screen may be created after the screen
    // itself. The result is null if nothing turned up or if the object found is not a QQuickItem.
    QQuickItem *item(const QString &objectName, QObject *root = nullptr)
    {
        QObject *found = nullptr;
        QTest::qWaitFor([&] { return (found = m_app.find(objectName, root)) != nullptr; }, 5000);
        return qobject_cast<QQuickItem *>(found);
    }

    bool click(QQuickItem *target) const { return m_app.click(target); }

    void type(QQuickItem *field, const QString &text)
    {
        QVERIFY(field);
        field->forceActiveFocus();
        // typeText() is given no target, so the keys go to whatever has the focus. Typing before
        // the field has it would lose the text or put it elsewhere.
        QTRY_VERIFY(field->hasActiveFocus());
        m_app.typeText(text);
    }

    void setDark(bool dark)
    {
        // Brightness 2 is dark and 1 is light. notify() follows the change so that the theme is
        // worked out from the new value, and the wait covers the colour transition plus 100 ms: a
        // transition of 200 ms gives 300 ms. Colours read earlier could be a blend of both themes.
        SettingUtil::instance()->setBrightness(dark ? 2 : 1);
        ThemeProvider::instance()->notify();
        QTest::qWait(ThemeProvider::instance()->transitionMs() + 100);
    }

    // POSTs to `path` the server has logged so far.
    int posts(const char *path) { return int(m_server.log().count(QByteArray("POST ") + path + ' ')); }

    // A fresh login screen, never the one the last case left on top.
    QQuickItem *openLogin()
    {
        QPointer<QQuickItem> before = m_app.currentScreen();
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/LoginPage"));
        if (!QTest::qWaitFor([&] { return m_app.currentScreen() != before; }, 5000))
            return nullptr;
        return m_app.waitForScreen(QStringLiteral("/LoginPage"));
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        QVERIFY(loading);
        // Its sequence ends, and the server's notice it opens is closed, before the login
        // screen is opened over it.
        auto *controller = m_app.findController<LoadDataPageController>(loading);
        // The first wait gives the sequence time to begin, as !running() is also true before it
        // starts. Its result is dropped because the run may already be over.
        QVERIFY(controller);
        (void)QTest::qWaitFor([controller] { return controller->running(); }, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->running(), 15000);
        controller->setNoticeOpen(false);
        // A panel that does not exist and one that is hidden both count as closed.
        QTRY_VERIFY(!m_app.find(QStringLiteral("noticePanel"))
                    || !m_app.find(QStringLiteral("noticePanel"))->property("visible").toBool());
        // A first start: the dark theme of "mandyRed".
        QCOMPARE(ThemeProvider::instance()->schemeName(), QStringLiteral("mandyRed"));
        QVERIFY(ThemeProvider::instance()->dark());
    }

    void emailFieldKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("accountOrEmail");
        QTest::addColumn<QString>("message");
        // The rows fail at different points: an empty account, "abc" with 3 characters against a
        // minimum of 6, and "nobody_here", whose 11 characters pass the length check so that the
        // account itself is refused.
        QTest::addRow("nothing typed") << "" << "账号或邮箱不能为空";
        QTest::addRow("account too short") << "abc" << "账号长度应在6-30位之间";
        QTest::addRow("unknown account") << "nobody_here" << "该账号不存在, 请先注册";
    }

    void emailFieldKeepsWhatWasTyped()
    {
        QFETCH(QString, accountOrEmail);
        QFETCH(QString, message);
        QQuickItem *login = openLogin();
        QVERIFY(login);

        QVERIFY(click(item(QStringLiteral("emailModeTab"), login)));
        // The pointer is kept across both mode switches, so the text compared at the end belongs
        // to the very field that was typed into.
        QQuickItem *email = item(QStringLiteral("emailField"), login);
        QTRY_VERIFY(email->isVisible());
        type(email, QStringLiteral("typed@example.com"));

        QVERIFY(click(item(QStringLiteral("accountModeTab"), login)));
        QQuickItem *account = item(QStringLiteral("accountOrEmailField"), login);
        QTRY_VERIFY(account->isVisible());
        if (!accountOrEmail.isEmpty())
            type(account, accountOrEmail);
        // The password is the same in all rows, so the differing messages come from the account
        // alone.
        type(item(QStringLiteral("passwordField"), login), QStringLiteral("secret123"));
        Toast::instance()->hide();
        QVERIFY(click(item(QStringLiteral("passwordLoginButton"), login)));
        QTRY_COMPARE_WITH_TIMEOUT(Toast::instance()->text(), message, 10000);

        QVERIFY(click(item(QStringLiteral("emailModeTab"), login)));
        QTRY_VERIFY(email->isVisible());
        QCOMPARE(email->property("text").toString(), QStringLiteral("typed@example.com"));
        // The e-mail login takes the address shown: it now wants the code, not the address.
        QVERIFY(click(item(QStringLiteral("emailLoginButton"), login)));
        QTRY_COMPARE(Toast::instance()->text(), QStringLiteral("邮箱验证码不能为空"));
    }

    // "发送验证码" asks for a code; the two "登录" buttons do not show progress for it.
    void sendingACodeLeavesTheLoginButtonsAlone()
    {
        QQuickItem *login = openLogin();
        QVERIFY(login);
        auto *controller = m_app.findController<LoginPageController>(login);
        QVERIFY(controller);
        QVERIFY(click(item(QStringLiteral("emailModeTab"), login)));
        QQuickItem *email = item(QStringLiteral("emailField"), login);
        QTRY_VERIFY(email->isVisible());
        type(email, QStringLiteral("twice@example.com"));
        QQuickItem *emailLogin = item(QStringLiteral("emailLoginButton"), login);
        QQuickItem *passwordLogin = item(QStringLiteral("passwordLoginButton"), login);
        QSignalSpy emailBusy(emailLogin, SIGNAL(busyChanged()));
        QSignalSpy passwordBusy(passwordLogin, SIGNAL(busyChanged()));
        const int sent = posts("/GetAuthCode");
        QQuickItem *send = item(QStringLiteral("sendCodeButton"), login);
        QVERIFY(AppHarness::isShown(send));
        // The button's own activation (a synthetic press inside the field's trailing row is not
        // always delivered on this offscreen platform).
        QVERIFY(QMetaObject::invokeMethod(send, "clicked"));
        QTRY_COMPARE_WITH_TIMEOUT(controller->receivedCode().size(), 6, 10000);
        QCOMPARE(posts("/GetAuthCode") - sent, 1);
        QCOMPARE(emailBusy.count(), 0);
        QCOMPARE(passwordBusy.count(), 0);
        QVERIFY(emailLogin->isEnabled());
        QVERIFY(passwordLogin->isEnabled());
    }

    // Enter in the password field, twice before the first login has been answered: one login
    // check, one device record, one loading screen in the login screen's place.
    void enterTwiceLogsInOnce()
    {
        const QJsonObject registered = AppHarness::post(
            QStringLiteral("/UserRegister"), {{"email", "twice@example.com"}, {"account", "twice_enter"},
                                              {"password", "secret123"}, {"nickName", "两次"}, {"sex", 0}});
        QVERIFY(registered.value("RegisterResult").toBool());
        QQuickItem *login = openLogin();
        QVERIFY(login);
        QQuickItem *account = item(QStringLiteral("accountOrEmailField"), login);
        QTRY_VERIFY(account->isVisible());
        type(account, QStringLiteral("twice_enter"));
        QQuickItem *password = item(QStringLiteral("passwordField"), login);
        type(password, QStringLiteral("secret123"));
        const int checksBefore = posts("/UserLoginCheck");
        const int devicesBefore = posts("/UpdateUDID");
        QSignalSpy replaced(RouteManager::instance(), &RouteManager::replaceRequested);

        m_app.pressKey(Qt::Key_Return);
        m_app.pressKey(Qt::Key_Return);
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"), 20000);
        QVERIFY(loading);
        // The loading screen's own automatic login checks the account once more.
        auto *controller = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(controller);
        (void)QTest::qWaitFor([controller] { return controller->running(); }, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->running(), 15000);
        QTest::qWait(300);
        QCOMPARE(posts("/UpdateUDID") - devicesBefore, 1);
        QCOMPARE(posts("/UserLoginCheck") - checksBefore, 2);
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{QStringLiteral("/AsyncLoadInitDataPage")});
        QTRY_COMPARE(m_app.stackDepth(), 1);
        // The server's notice it opened is closed before the next case opens the login screen.
        controller->setNoticeOpen(false);
        QTRY_VERIFY(!m_app.find(QStringLiteral("noticePanel"))
                    || !m_app.find(QStringLiteral("noticePanel"))->property("visible").toBool());
    }

    void forgetPasswordLinkReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("dark") << true;
        QTest::addRow("light") << false;
    }

    void forgetPasswordLinkReads()
    {
        QFETCH(bool, dark);
        // The theme is set and settled before the screen is opened, so the link is measured in its
        // final colours.
        setDark(dark);
        QQuickItem *login = openLogin();
        QVERIFY(login);
        QQuickItem *link = item(QStringLiteral("forgetPasswordButton"), login);
        QVERIFY(link);
        QCOMPARE(link->property("text").toString(), QStringLiteral("忘记账号密码?"));
        // The text colour belongs to the button's contentItem, not to the button itself.
        QQuickItem *label = link->property("contentItem").value<QQuickItem *>();
        QVERIFY(label);
        const QColor colour = label->property("color").value<QColor>();
        // This compares the label with the theme's plain background colour; 4.5 passes and 4.4
        // fails. On failure the message names both colours and the ratio.
        const double ratio = ContrastAudit::contrastRatio(colour, ThemeProvider::instance()->background());
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(colour.name(), ThemeProvider::instance()->background().name())
                                              .arg(ratio)));
        // And as drawn, whatever lies behind it.
        const QList<ContrastAudit::Finding> findings = ContrastAudit::audit(link);
        QVERIFY2(findings.isEmpty(), qPrintable(ContrastAudit::describe(findings)));
    }

    void cleanupTestCase()
    {
        // The light row runs last and leaves brightness at 1, so the dark setting that
        // initTestCase() found is put back.
        setDark(true);
    }
};

FOTARIUM_QML_TEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
