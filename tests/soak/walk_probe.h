#pragma once
// What the random walk looks at: the items a person could tap, and what the process holds.

#include <QList>
#include <QString>

class QQuickItem;

namespace WalkProbe {

// Visible items under `root` (delegates of item views included), depth first.
void collectShown(QQuickItem *root, QList<QQuickItem *> *out);
// A control a tap acts on: a button, a tap area (MouseArea or TapHandler) or a delegate.
bool isTappable(QQuickItem *item);
// Its objectName, else its class and text, for the walk's trail.
QString describe(QQuickItem *item);

struct Usage {
    double residentMb = 0;
    double heapInUseMb = 0; // malloc's blocks in use, all arenas (what a leak makes grow)
    int descriptors = 0;
    int threads = 0;
    QString describe() const;
};
// The process's resident size, heap in use, open file descriptors and threads.
Usage usage();
// Hands freed heap memory back to the system, so the resident size shows what is held.
void releaseFreedMemory();

} // namespace WalkProbe
