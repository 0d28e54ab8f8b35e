#pragma once
// Turns every QML warning or error printed while a test runs (TypeError, ReferenceError,
// "Cannot read property", a binding loop, a component that fails to load) into a failure of
// the test function that was running, naming the message. A QML error is otherwise only
// printed, and a broken screen would pass every test.
//
// install() must run after QtTest has started logging (first thing in initTestCase());
// AppHarness::start() calls it. A test that expects a warning declares it with expect().
// Messages printed outside any test function are counted and make the run fail at its end
// (FOTARIUM_QML_TEST_MAIN).

#include "offscreen_screens.h"

#include <QRegularExpression>
#include <QStringList>

namespace QmlWarningGuard {

void install();
// The current test function expects a message matching `pattern` (once for each call).
void expect(const QRegularExpression &pattern);
// Expectations of the current test function not met yet.
int unmetExpectations();
// Whether `message` reads as one the QML engine prints for a fault in a screen.
bool isQmlFault(const QString &message);
// QML warnings printed when no test function was running.
QStringList strayWarnings();

} // namespace QmlWarningGuard

// QTEST_MAIN that also fails the run on QML warnings printed between test functions.
#define FOTARIUM_QML_TEST_MAIN(TestObject)                                                   \
    int main(int argc, char *argv[])                                                         \
    {                                                                                        \
        OffscreenScreens::configure();                                                       \
        QTEST_MAIN_SETUP()                                                                   \
        TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        const int failed = QTest::qExec(&tc, argc, argv);                                    \
        const QStringList stray = QmlWarningGuard::strayWarnings();                          \
        for (const QString &message : stray)                                                 \
            fprintf(stderr, "QML warning outside a test function: %s\n", qPrintable(message)); \
        return failed ? failed : (stray.isEmpty() ? 0 : 1);                                  \
    }
