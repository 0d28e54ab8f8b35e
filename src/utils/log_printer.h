#pragma once
// Where caught errors go: the development console in debug builds, nowhere in release
// builds. Logging never fails and never stops the caller.

#include <QString>
#include <QVariant>

class LogPrinter {
public:
    static void log(const QString &message);
    static void log(const QVariant &value);
    // Whether this build writes log entries at all.
    static bool enabled();
    // The same rule for Qt's own debug and info messages (QML's console.log among them): a
    // release build turns them off, so a normal session writes nothing to the console. Called
    // by the host before the application object exists; QT_LOGGING_RULES still turns them on.
    static void applyConsoleRules();
};
