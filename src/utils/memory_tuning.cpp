#include "memory_tuning.h"

#include <QCoreApplication>
#include <QThread>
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
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The timer lives on the application's thread: a call from elsewhere (an image thread
    // that finished a picture) is passed on to it.
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [] { giveBackFreedMemorySoon(); }, Qt::QueuedConnection);
        return;
    }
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
