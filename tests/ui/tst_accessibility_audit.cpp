// The accessibility audit on small windows: it names exactly the controls a screen reader
// could not name (icon-only buttons without text, fields with only a hint, tap areas without
// a name), and leaves named, hidden, read-only and deliberately ignored items alone.
#include "accessibility_audit.h"
#include "qml_fixture.h"
#include "qml_warning_guard.h"

#include <QtTest>

// Each test builds a small window from a QML snippet and runs the audit on it, so neither a server
// nor the application is needed. The table of snippets fixes what counts as a nameless control,
// mostly in pairs that differ in one property; the other tests check the wording of a report and
// the name lookup.
class TestAccessibilityAudit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No AppHarness is started here that would install the guard.
        QmlWarningGuard::install();
    }

    // Each row gives a snippet and the object names the audit must report, no more and no fewer;
    // an empty list means the snippet must pass.
    void findsNamelessControls_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("nameless");

        // Put in for %1 in the snippets: the button then draws no text, though its text property
        // may still be set.
        const QString icon = QStringLiteral("display: AbstractButton.IconOnly");
        QTest::addRow("icon-only button without text")
            << QStringLiteral("ToolButton { objectName: \"target\"; %1 }").arg(icon) << QStringList{"target"};
        // The text isn't drawn but still names the button, so this passes where the row above
        // fails.
        QTest::addRow("icon-only button with text")
            << QStringLiteral("ToolButton { objectName: \"target\"; text: \"返回\"; %1 }").arg(icon) << QStringList{};
        QTest::addRow("button named through Accessible.name")
            << QStringLiteral("RoundButton { objectName: \"target\"; Accessible.name: \"关闭\"; %1 }").arg(icon)
            << QStringList{};
        // Only the second tab is reported, which shows that controls are judged one by one and not
        // by their container.
        QTest::addRow("tab button without text")
            << QStringLiteral("TabBar { TabButton { objectName: \"first\"; text: \"账号\" } TabButton { objectName: \"second\" } }")
            << QStringList{"second"};
        QTest::addRow("switch and check box without text")
            << QStringLiteral("Column { Switch { objectName: \"switch\" } CheckBox { objectName: \"check\"; text: \"记住\" } }")
            << QStringList{"switch"};
        QTest::addRow("text field with only a hint")
            << QStringLiteral("TextField { objectName: \"target\"; placeholderText: \"邮箱\" }") << QStringList{"target"};
        // A hint alone doesn't count; the same hint bound to Accessible.name does.
        QTest::addRow("text field named by its hint")
            << QStringLiteral("TextField { objectName: \"target\"; placeholderText: \"邮箱\"; Accessible.name: placeholderText }")
            << QStringList{};
        QTest::addRow("password field named by its hint")
            << QStringLiteral("TextField { objectName: \"target\"; echoMode: TextInput.Password; placeholderText: \"密码\";"
                              " Accessible.name: placeholderText }")
            << QStringList{};
        QTest::addRow("read-only text is not a control")
            << QStringLiteral("TextArea { objectName: \"target\"; readOnly: true; text: \"说明\" }") << QStringList{};
        // A plain TextInput gets its size from its text, so an empty one is given a width and
        // height here.
        QTest::addRow("bare editable text input")
            << QStringLiteral("TextInput { objectName: \"target\"; width: 100; height: 20 }") << QStringList{"target"};
        QTest::addRow("slider without a name")
            << QStringLiteral("Slider { objectName: \"target\" }") << QStringList{"target"};
        // The handler makes the rectangle a control, and the report names the rectangle, not the
        // handler.
        QTest::addRow("tap area without a name")
            << QStringLiteral("Rectangle { objectName: \"target\"; width: 50; height: 50; TapHandler {} }")
            << QStringList{"target"};
        QTest::addRow("tap area with a name")
            << QStringLiteral("Rectangle { objectName: \"target\"; width: 50; height: 50; Accessible.role: Accessible.Button;"
                              " Accessible.name: \"打开\"; TapHandler {} }")
            << QStringList{};
        // A disabled handler can't be tapped, so its rectangle needs no name.
        QTest::addRow("disabled tap handler")
            << QStringLiteral("Rectangle { width: 50; height: 50; TapHandler { enabled: false } }") << QStringList{};
        QTest::addRow("mouse area without a name")
            << QStringLiteral("Rectangle { width: 50; height: 50; MouseArea { objectName: \"target\"; anchors.fill: parent } }")
            << QStringList{"target"};
        // The area takes its name from the parent it fills; in the row above the parent has none,
        // so the area itself is reported.
        QTest::addRow("mouse area of a named item")
            << QStringLiteral("Rectangle { width: 50; height: 50; Accessible.name: \"打开\";"
                              " MouseArea { anchors.fill: parent } }")
            << QStringList{};
        // The button doesn't set visible itself; it is hidden through its parent.
        QTest::addRow("hidden nameless button")
            << QStringLiteral("Item { visible: false; Button { objectName: \"target\" } }") << QStringList{};
        QTest::addRow("ignored on purpose")
            << QStringLiteral("Button { objectName: \"target\"; Accessible.ignored: true }") << QStringList{};
        QTest::addRow("nameless button in a closed popup")
            << QStringLiteral("Popup { Button { objectName: \"target\" } }") << QStringList{};
        // Setting visible opens the popup, and with it the button comes into reach of the audit,
        // unlike in the row above.
        QTest::addRow("nameless button in an open popup")
            << QStringLiteral("Popup { visible: true; Button { objectName: \"target\" } }") << QStringList{"target"};
        // A name on the field doesn't cover a button inside it: unlike the mouse area of a named
        // item, the button needs its own.
        QTest::addRow("nameless button inside a named field")
            << QStringLiteral("TextField { Accessible.name: \"邮箱\"; width: 200;"
                              " ToolButton { objectName: \"clear\"; anchors.right: parent.right; %1 } }").arg(icon)
            << QStringList{"clear"};
    }

    void findsNamelessControls()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, nameless);

        QmlFixture fixture(content);
        // A snippet that doesn't load fails here with the QML errors instead of passing as a
        // window without problems.
        QVERIFY2(fixture.window(), qPrintable(fixture.errors()));
        const QList<AccessibilityAudit::Problem> problems = AccessibilityAudit::audit(fixture.window());
        QStringList found;
        // Every problem adds an entry, even when its item is gone or has no object name, so an
        // unexpected finding can't slip through a row that expects none.
        for (const AccessibilityAudit::Problem &problem : problems)
            found << (problem.item ? problem.item->objectName() : QStringLiteral("<gone>"));
        // The order of the findings doesn't matter; their number does, since a control reported
        // twice makes the lists differ.
        found.sort();
        nameless.sort();
        QVERIFY2(found == nameless, qPrintable(AccessibilityAudit::describe(problems)));
    }

    void describesWhereTheControlIs()
    {
        QmlFixture fixture(QStringLiteral("Item { objectName: \"form\"; Button { objectName: \"send\"; x: 10; y: 20 } }"));
        QVERIFY2(fixture.window(), qPrintable(fixture.errors()));
        int checked = 0;
        const QString text = AccessibilityAudit::describe(AccessibilityAudit::audit(fixture.window(), &checked));
        // The surrounding Item isn't a control and must not be counted, only the button.
        QCOMPARE(checked, 1);
        // A report has to give the role, the object name, the position and the enclosing item,
        // enough to find the control in a large screen.
        QVERIFY2(text.contains(QStringLiteral("button")) && text.contains(QStringLiteral("'send'"))
                     && text.contains(QStringLiteral("(10,20)")) && text.contains(QStringLiteral("form")),
                 qPrintable(text));
    }

    void readsTheNameAScreenReaderReads()
    {
        QmlFixture fixture(QStringLiteral("Column { ToolButton { objectName: \"back\"; text: \"返回\";"
                                          " display: AbstractButton.IconOnly }"
                                          " TextField { objectName: \"mail\"; Accessible.name: \"邮箱\" } }"));
        QVERIFY2(fixture.window(), qPrintable(fixture.errors()));
        AccessibilityAudit::audit(fixture.window());
        // The two names come from different sources: the button's from its undrawn text, the
        // field's from Accessible.name.
        QCOMPARE(AccessibilityAudit::accessibleName(fixture.item(QStringLiteral("back"))), QStringLiteral("返回"));
        QCOMPARE(AccessibilityAudit::accessibleName(fixture.item(QStringLiteral("mail"))), QStringLiteral("邮箱"));
    }
};

FOTARIUM_QML_TEST_MAIN(TestAccessibilityAudit)
#include "tst_accessibility_audit.moc"
