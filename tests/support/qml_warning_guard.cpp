/*
 * Turns QML fault messages into failures of the running test by way of a Qt message handler.
 * install() puts the handler in place, and each matching warning is then checked against the
 * patterns registered with expect(). One that was not expected fails the test, or is kept in a
 * list when no test function can be blamed. The lists are shared between threads and guarded by
 * one mutex.
 */
#include "qml_warning_guard.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QTest>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;
QMutex lock;
QList<QRegularExpression> expected; // for the current test function
QByteArray expectedFor;              // name of the function the expectations belong to
QStringList stray;

const QRegularExpression &faultPattern()
{
    // Engine errors carry the QML file's address and line; binding loops and script errors
    // also name themselves.
    static const QRegularExpression pattern(QStringLiteral(
        R"(\.qml(:\d+)?(:\d+)?:|^QML \w|Binding loop|TypeError|ReferenceError|SyntaxError|)"
        R"(RangeError|Cannot read property|Cannot assign|Unable to assign|is not a function|)"
        R"(failed to load component|is not a type|module ".*" is not installed|)"
        R"(Component is not ready|non-existent property)"));
    return pattern;
}

bool consumeExpectation(const QString &message, const char *function)
{
    QMutexLocker guard(&lock);
    // Patterns left over from another test function are dropped here, so they cannot excuse a
    // warning in this one.
    if (expectedFor != QByteArray(function ? function : "")) {
        expected.clear();
        expectedFor = QByteArray(function ? function : "");
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected.at(i).match(message).hasMatch()) {
            // Each pattern excuses one message, so two equal warnings need two expect() calls.
            expected.removeAt(i);
            return true;
        }
    }
    return false;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The message is passed on first, so the usual output appears even for expected warnings.
    if (previousHandler)
        previousHandler(type, context, message);
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    if (!QmlWarningGuard::isQmlFault(message))
        return;
    const char *function = QTest::currentTestFunction();
    if (consumeExpectation(message, function))
        return;
    const bool onTestThread = QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    // A failure can be reported only for a running test function and on the test's own thread;
    // other faults are stored for strayWarnings().
    if (!function || !onTestThread) {
        QMutexLocker guard(&lock);
        stray.append(message);
        return;
    }
    const QByteArray text = "QML warning: " + message.toUtf8();
    QTest::qFail(text.constData(), context.file ? context.file : __FILE__, context.line);
}

} // namespace

namespace QmlWarningGuard {

void install()
{
    static bool installed = false;
    // A second installation would make the handler its own predecessor, and it would call itself
    // without end.
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(handler);
}

void expect(const QRegularExpression &pattern)
{
    const char *function = QTest::currentTestFunction();
    QMutexLocker guard(&lock);
    // The same reset as in consumeExpectation(), needed because expect() may come before the first
    // warning of a new function.
    if (expectedFor != QByteArray(function ? function : "")) {
        expected.clear();
        expectedFor = QByteArray(function ? function : "");
    }
    expected.append(pattern);
}

int unmetExpectations()
{
    const char *function = QTest::currentTestFunction();
    QMutexLocker guard(&lock);
    // Patterns that belong to an earlier function count as zero, though they are still in the
    // list.
    return expectedFor == QByteArray(function ? function : "") ? int(expected.size()) : 0;
}

bool isQmlFault(const QString &message)
{
    return faultPattern().match(message).hasMatch();
}

QStringList strayWarnings()
{
    QMutexLocker guard(&lock);
    return stray;
}

} // namespace QmlWarningGuard
