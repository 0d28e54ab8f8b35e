#include "memory_tuning.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryTuning {

void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    // Setting the threshold explicitly also turns off its growth (and the trim threshold's).
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void giveBackFreedMemorySoon()
{
    static QTimer *timer = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(kGiveBackDelayMs);
        QObject::connect(t, &QTimer::timeout, [] { QThreadPool::globalInstance()->start([] { giveBackFreedMemory(); }); });
        return t;
    }();
    timer->start();
}

} // namespace MemoryTuning
