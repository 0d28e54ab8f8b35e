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
};
