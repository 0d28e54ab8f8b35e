// The accessibility and contrast audits over the account screens, both drawers, the
// bind-e-mail prompt, the settings page, the message board with its reply page and the toast,
// in a wide and a tall window, in the light and the dark theme of the first-start scheme
// ("mandyRed"): every control has a name a screen reader can read, every text reads on what
// is behind it.
#include "qml_warning_guard.h"
#include "accessibility_audit.h"
#include "app_harness.h"
#include "contrast_audit.h"
#include "fotarium_server.h"
#include "route_manager.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "toast.h"
#include "user.h"
#include "user_manager.h"

#include <QtTest>

// Each data row names a screen, a width and a theme. The test sets size and theme, prepare()
// brings the screen up and returns the item to judge, and both audits then walk that item.
// Application and server are shared by all rows, so prepare() and cleanup() reset the user and no
// row depends on the one before.
class TestAccountScreenAudits : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;

    // Does nothing when the theme already fits, so the setting is written only on a real change.
    void setDark(bool dark)
    {
        if (ThemeProvider::instance()->dark() == dark)
            return;
        // 2 selects dark and 1 light; the setting is changed before notify() runs, so that the new
        // value is there to be read.
        SettingUtil::instance()->setBrightness(dark ? 2 : 1);
        ThemeProvider::instance()->notify();
    }

    QQuickItem *show(const QString &route, const QVariantMap &arguments = {})
    {
        // Clearing the route stack keeps pages of the previous row from staying underneath.
        RouteManager::instance()->pushAndRemoveAll(route, arguments);
        return m_app.waitForScreen(route);
    }

    // The item a popup draws in the window's overlay, once the popup has fully opened.
    QQuickItem *openedPopup(QObject *popup)
    {
        if (!popup)
            return nullptr;
        // A popup that is visible but not yet opened is still in its opening transition and
        // mustn't be opened again.
        if (!popup->property("opened").toBool() && !popup->property("visible").toBool())
            QMetaObject::invokeMethod(popup, "open");
        // "opened" turns true only after that transition; an audit before it would judge
        // half-faded colours.
        if (!QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 3000))
            return nullptr;
        // The parent of the content also holds the popup's background, which the contrast audit
        // needs to see behind the text.
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        return content ? content->parentItem() : nullptr;
    }

    // Shows `screen` and returns the item whose texts and controls are audited.
    QQuickItem *prepare(const QString &screen)
    {
        // Every screen starts signed out; the branches that need a user fill one in before they
        // show their page.
        UserManager::instance()->resetUser();
        if (screen == QLatin1String("login") || screen == QLatin1String("login by e-mail")) {
            QQuickItem *login = show(QStringLiteral("/LoginPage"));
            // Both login rows use the same page; mode 1 switches it to the e-mail form.
            if (login && screen == QLatin1String("login by e-mail"))
                m_app.find(QStringLiteral("loginController"), login)->setProperty("loginMode", 1);
            // The window's root item is returned, so everything drawn in the window is judged and
            // not just the page.
            return login ? m_app.window()->contentItem() : nullptr;
        }
        if (screen == QLatin1String("register"))
            return show(QStringLiteral("/RegisterPage")) ? m_app.window()->contentItem() : nullptr;
        if (screen == QLatin1String("forget password"))
            return show(QStringLiteral("/ForgetPasswordPage")) ? m_app.window()->contentItem() : nullptr;
        if (screen == QLatin1String("modify password"))
            return show(QStringLiteral("/ModifyPasswordPage")) ? m_app.window()->contentItem() : nullptr;
        if (screen == QLatin1String("bind e-mail"))
            return show(QStringLiteral("/BingEmailPage"), {{"showAppbar", true}}) ? m_app.window()->contentItem() : nullptr;
        if (screen == QLatin1String("settings"))
            return show(QStringLiteral("/SettingPage")) ? m_app.window()->contentItem() : nullptr;
        if (screen == QLatin1String("message board") || screen == QLatin1String("reply page")) {
            QQuickItem *board = show(QStringLiteral("/MessageBoardPage"));
            QObject *list = board ? m_app.find(QStringLiteral("noteList"), board) : nullptr;
            // The notes arrive from the server after the page is shown; without at least one, the
            // board would be judged empty and the reply page would have nothing to open from.
            if (!list || !QTest::qWaitFor([&] { return list->property("count").toInt() > 0; }, 10000))
                return nullptr;
            if (screen == QLatin1String("message board"))
                return m_app.window()->contentItem();
            QQuickItem *note = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("note_0"), board));
            if (!note)
                return nullptr;
            const QPointF centre = note->mapToScene(QPointF(note->width() / 2, note->height() / 2));
            // The reply page is opened by a real click on the first note, the way a user gets
            // there.
            QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
            QObject *reply = m_app.find(QStringLiteral("replyPage"));
            // Checked before openedPopup(), which would open a closed reply page itself and so
            // hide a click that had no effect.
            if (!reply || !QTest::qWaitFor([&] { return reply->property("opened").toBool(); }, 3000))
                return nullptr;
            return openedPopup(reply);
        }
        if (screen == QLatin1String("user drawer") || screen == QLatin1String("end drawer")) {
            if (!show(QStringLiteral("/")))
                return nullptr;
            return openedPopup(m_app.find(screen == QLatin1String("user drawer") ? QStringLiteral("customDrawer")
                                                                                 : QStringLiteral("endDrawerPanel")));
        }
        // The user is filled in before the home page is shown, so the drawer is built for a
        // signed-in user.
        if (screen == QLatin1String("user drawer, signed in")) {
            User *user = UserManager::instance()->user();
            user->setAccount(QStringLiteral("audit_user"));
            user->setNickName(QStringLiteral("审查用户"));
            user->setEmail(QStringLiteral("audit.user@example.com"));
            if (!show(QStringLiteral("/")))
                return nullptr;
            return openedPopup(m_app.find(QStringLiteral("customDrawer")));
        }
        if (screen == QLatin1String("bind e-mail prompt")) {
            // Only the account is set, not an e-mail address as for the signed-in drawer.
            UserManager::instance()->user()->setAccount(QStringLiteral("audit_user"));
            if (!show(QStringLiteral("/")))
                return nullptr;
            QObject *prompt = m_app.find(QStringLiteral("bindEmailPrompt"));
            // The prompt has to open by itself; as with the reply page, waiting here keeps
            // openedPopup() from doing it instead.
            if (!prompt || !QTest::qWaitFor([&] { return prompt->property("opened").toBool(); }, 3000))
                return nullptr;
            return openedPopup(prompt);
        }
        if (screen == QLatin1String("toast")) {
            if (!show(QStringLiteral("/LoginPage")))
                return nullptr;
            // Five seconds keep the toast up through the wait for the colours and both audits.
            Toast::instance()->show(QStringLiteral("邮箱格式不正确, 请重新输入"), 5000);
            return openedPopup(m_app.find(QStringLiteral("toast")));
        }
        // A name without a branch here fails its row as "could not be shown", so each new entry in
        // the list of screens needs one.
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage")));
        // With another scheme active, every row would judge the wrong colours, so the run stops
        // here.
        QCOMPARE(ThemeProvider::instance()->schemeName(), QStringLiteral("mandyRed"));
    }

    void cleanup()
    {
        // A toast lives longer than its row and would otherwise lie over the next screen.
        Toast::instance()->hide();
        UserManager::instance()->resetUser();
    }

    void cleanupTestCase()
    {
        // The last rows leave the window light and narrow; this returns it to dark and wide.
        setDark(true);
        m_app.resize(1800, 960);
    }

    // 13 screens in two widths and two themes make 52 rows, and the end drawer in the tall window
    // adds two: 54 in all.
    void screenPassesTheAudits_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        const QStringList screens{"login", "login by e-mail", "register", "forget password", "modify password",
                                  "bind e-mail", "settings", "message board", "reply page", "user drawer",
                                  "user drawer, signed in", "bind e-mail prompt", "toast"};
        // The theme is the outer loop, so it changes only once between rows and the width three
        // times.
        for (const bool dark : {true, false}) {
            for (const int width : {1800, 500}) {
                // The height is 960 in every row, so a width above that is a wide window: 1800 is
                // wide, 500 tall.
                const char *shape = width > 960 ? "wide" : "tall";
                const char *theme = dark ? "dark" : "light";
                for (const QString &screen : screens)
                    QTest::addRow("%s, %s, %s", qPrintable(screen), shape, theme) << screen << width << dark;
                // The end drawer is offered only in windows higher than wide.
                if (width < 960)
                    QTest::addRow("end drawer, %s, %s", shape, theme) << QStringLiteral("end drawer") << width << dark;
            }
        }
    }

    void screenPassesTheAudits()
    {
        QFETCH(QString, screen);
        QFETCH(int, width);
        QFETCH(bool, dark);
        if (m_app.window()->width() != width)
            m_app.resize(width, 960);
        // Size and theme are set before the screen is shown, so it is built in the shape and theme
        // it is judged in.
        setDark(dark);
        QQuickItem *root = prepare(screen);
        QVERIFY2(root, qPrintable(screen + QStringLiteral(" could not be shown")));
        // Colours glide to a new theme; judge them once they have arrived.
        QTest::qWait(ThemeProvider::instance()->transitionMs() + 100);

        // An audit of an empty item finds no problems either; the two counts show that something
        // was really looked at.
        int controls = 0;
        const QList<AccessibilityAudit::Problem> nameless = AccessibilityAudit::audit(root, &controls);
        QVERIFY2(nameless.isEmpty(), qPrintable(AccessibilityAudit::describe(nameless)));
        int texts = 0;
        const QList<ContrastAudit::Finding> faint = ContrastAudit::audit(root, ContrastAudit::kMinimumRatio, &texts);
        QVERIFY2(faint.isEmpty(), qPrintable(ContrastAudit::describe(faint)));
        // The screen was there to be judged.
        QVERIFY(texts > 0);
        // The toast may consist of text alone, so it is the one screen allowed to have no control.
        QVERIFY(controls > 0 || screen == QLatin1String("toast"));
    }
};

FOTARIUM_QML_TEST_MAIN(TestAccountScreenAudits)
#include "tst_account_screen_audits.moc"
