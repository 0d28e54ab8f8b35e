#pragma once
// CPU time spent by processes and their threads (Linux /proc), in ms, to show where a
// benchmark's wall time went when several threads and processes share the cores.

#include <QMap>
#include <QString>

namespace CpuTime {

// Each thread's CPU time so far, summed by thread name, for the process `pid` (0: this one).
QMap<QString, double> byThreadName(qint64 pid = 0);
// The calling thread's CPU time so far.
double ofCallingThread();
// The whole process's CPU time so far.
double ofProcess(qint64 pid);
// The CPU time of this process's ended and waited-for children so far.
double ofWaitedChildren();
// `after` minus `before`, name by name (names that did nothing are left out).
QMap<QString, double> spentBetween(const QMap<QString, double> &before, const QMap<QString, double> &after);

} // namespace CpuTime
