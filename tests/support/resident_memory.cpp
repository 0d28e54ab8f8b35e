#include "resident_memory.h"

#include <QByteArray>
#include <QFile>

namespace {

qint64 statusField(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(name + ':')) {
            const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
            bool ok = false;
            const qint64 kib = parts.value(0).toLongLong(&ok);
            return ok ? kib * 1024 : -1;
        }
    }
    return -1;
}

} // namespace

namespace ResidentMemory {

qint64 current()
{
    return statusField("VmRSS");
}

qint64 peak()
{
    return statusField("VmHWM");
}

qint64 privateBytes()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 kib = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Private_Dirty:") || line.startsWith("Private_Clean:"))
            kib += line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return kib * 1024;
}

qint64 ownBytes()
{
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 kib = 0;
    bool engineMemory = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // A mapping's first line: "start-end perms offset dev inode [path]"; the field lines
        // start with a capitalised name and a colon.
        const int colon = line.indexOf(':');
        const int space = line.indexOf(' ');
        if (colon < 0 || (space >= 0 && space < colon)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // The JavaScript engine's heap and stack are memory files of the process's own.
            engineMemory = fields.value(5).startsWith("/memfd:");
            continue;
        }
        // Anonymous: the heap, stacks, mappings of large blocks, and the pages of mapped files
        // written to (relocations, data).
        if (line.startsWith("Anonymous:")
            || (engineMemory && (line.startsWith("Private_Dirty:") || line.startsWith("Private_Clean:"))))
            kib += line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return kib * 1024;
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace ResidentMemory
