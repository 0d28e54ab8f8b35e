/*
 * Walks a Qt Quick item tree for what is shown, tells which items take a tap and labels them, and
 * samples the process's memory, descriptors and threads. The item functions keep no state and read
 * live items. Calling releaseFreedMemory() before usage() keeps freed heap pages from inflating
 * the resident figure.
 */
#include "walk_probe.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <malloc.h>
#include <unistd.h>

namespace WalkProbe {

void collectShown(QQuickItem *root, QList<QQuickItem *> *out)
{
    // A hidden or fully transparent item ends its whole branch, since its children cannot show
    // either.
    if (!root || !root->isVisible() || root->opacity() <= 0)
        return;
    out->append(root);
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        collectShown(child, out);
}

bool isTappable(QQuickItem *item)
{
    if (item->width() < 4 || item->height() < 4)
        return false;
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickMouseArea"))
        return true;
    // Handlers are not items, so they appear in children() but not in childItems().
    const auto children = item->children();
    for (QObject *child : children) {
        if (child->inherits("QQuickTapHandler"))
            return true;
    }
    return false;
}

QString describe(QQuickItem *item)
{
    if (!item->objectName().isEmpty())
        return item->objectName();
    const QString text = item->property("text").toString();
    // Cuts QML's generated suffix: "Tile_QMLTYPE_7" gives "Tile".
    return QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0)
        + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text.left(20)));
}

Usage usage()
{
    Usage u;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        // The second field counts resident pages: 25600 pages of 4096 bytes give 100 MB.
        if (fields.size() > 1)
            u.residentMb = fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }
    const struct mallinfo2 heap = mallinfo2();
    // uordblks leaves out blocks malloc got through mmap; hblkhd adds them.
    u.heapInUseMb = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    // System keeps links to sockets and pipes, whose targets are not real paths. The count
    // includes statm, still open here.
    u.descriptors = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    u.threads = int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    return u;
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

QString Usage::describe() const
{
    return QStringLiteral("resident %1 MB, heap in use %2 MB, %3 descriptors, %4 threads")
        .arg(residentMb, 0, 'f', 1)
        .arg(heapInUseMb, 0, 'f', 1)
        .arg(descriptors)
        .arg(threads);
}

} // namespace WalkProbe
