/*
 * Reads running threads' CPU time from /proc and waited-for children's from getrusage, all as
 * totals so far. A caller therefore reads before and after the work and subtracts, with
 * spentBetween doing so for the per-thread maps.
 */
#include "cpu_time.h"

#include <QDir>
#include <QFile>
#include <sys/resource.h>

namespace {

QString taskFolder(qint64 pid)
{
    return pid > 0 ? QStringLiteral("/proc/%1/task").arg(pid) : QStringLiteral("/proc/self/task");
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace CpuTime {

QMap<QString, double> byThreadName(qint64 pid)
{
    QMap<QString, double> spent;
    const QString folder = taskFolder(pid);
    const auto tasks = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        // schedstat's first field: time on a CPU, in ns.
        const QByteArray schedstat = readSmallFile(folder + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        const QString name = QString::fromUtf8(readSmallFile(folder + QLatin1Char('/') + task + QStringLiteral("/comm")).trimmed());
        // A thread can end between the listing and this read, which then comes back empty and is
        // skipped. Threads sharing a name add up under one key.
        if (!schedstat.isEmpty())
            spent[name] += schedstat.split(' ').value(0).toDouble() / 1e6;
    }
    return spent;
}

double ofCallingThread()
{
    return readSmallFile(QStringLiteral("/proc/thread-self/schedstat")).split(' ').value(0).toDouble() / 1e6;
}

double ofProcess(qint64 pid)
{
    double total = 0;
    const auto spent = byThreadName(pid);
    for (double ms : spent)
        total += ms;
    return total;
}

double ofWaitedChildren()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // Seconds and microseconds both become ms: 2 s and 500000 us give 2500.
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

QMap<QString, double> spentBetween(const QMap<QString, double> &before, const QMap<QString, double> &after)
{
    QMap<QString, double> spent;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A name absent from before counts from 0, so a thread started in between is included.
        // Differences up to 0.05 ms are dropped.
        const double ms = it.value() - before.value(it.key());
        if (ms > 0.05)
            spent[it.key()] = ms;
    }
    return spent;
}

} // namespace CpuTime
