// The guard that turns QML warnings into test failures: which printed messages count as a
// screen's fault, and that a real engine error reaches it (declared here as expected).
#include "qml_warning_guard.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>
#include <memory>

// Tests the guard from two sides. A table of message texts is put through isQmlFault on its own,
// and then a live engine runs a small component whose completion handler reads a property of null.
// The guard is installed once before the tests, and the live error is announced to it before the
// component is created.
class TestQmlWarningGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QmlWarningGuard::install(); }

    void classifiesMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fault");
        QTest::addRow("type error") << "qrc:/Fotarium/app/search/SearchPage.qml:43: TypeError: Property 'filterInput' of object SearchPageController is not a function" << true;
        QTest::addRow("null read") << "qrc:/Fotarium/components/GridFocusFrame.qml:10: TypeError: Cannot read property 'activeFocus' of null" << true;
        QTest::addRow("reference error") << "qrc:/Fotarium/app/main/MainApp.qml:20: ReferenceError: page is not defined" << true;
        QTest::addRow("binding loop") << "QML Label: Binding loop detected for property \"width\"" << true;
        QTest::addRow("bad assignment") << "qrc:/Fotarium/app/X.qml:5:9: Unable to assign [undefined] to int" << true;
        QTest::addRow("load failure") << "QQmlApplicationEngine failed to load component" << true;
        // These last rows report trouble too, but it comes from the network or the program's own
        // log, so words such as "error" must not be enough to count as a fault.
        QTest::addRow("network warning") << "QNetworkReply: connection refused" << false;
        QTest::addRow("own log line") << "AES decryption error: bad padding" << false;
        QTest::addRow("screenshot note") << "screenshot home.png could not be written" << false;
    }

    void classifiesMessages()
    {
        QFETCH(QString, message);
        QFETCH(bool, fault);
        QCOMPARE(QmlWarningGuard::isQmlFault(message), fault);
    }

    void engineErrorsReachTheGuard()
    {
        QQmlEngine engine;
        QQmlComponent failing(&engine);
        failing.setData("import QtQuick\nItem { Component.onCompleted: { var o = null; o.activeFocus } }",
                        QUrl(QStringLiteral("file:///sweep/Failing.qml")));
        // Announced before create(), because onCompleted runs during creation. The URL given to
        // setData supplies the file name, and the handler stands after the one line break in the
        // source, hence "Failing.qml:2".
        QmlWarningGuard::expect(QRegularExpression(QStringLiteral("Failing\\.qml:2: TypeError: Cannot read property 'activeFocus' of null")));
        QVERIFY2(failing.isReady(), qPrintable(failing.errorString()));
        std::unique_ptr<QObject> object(failing.create());
        // A script error in onCompleted does not stop creation, so an object is still expected.
        QVERIFY(object);
        QCOMPARE(QmlWarningGuard::unmetExpectations(), 0);
    }
};

FOTARIUM_QML_TEST_MAIN(TestQmlWarningGuard)
#include "tst_qml_warning_guard.moc"
