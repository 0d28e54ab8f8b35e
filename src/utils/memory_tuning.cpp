#include "memory_tuning.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#include <utility>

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

namespace {
bool g_dropUnusedPictures = false;
}

void giveBackFreedMemorySoon(Pictures pictures, int delayMs)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The timer lives on the application's thread: a call from elsewhere (an image thread
    // that finished a picture) is passed on to it.
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [pictures, delayMs] { giveBackFreedMemorySoon(pictures, delayMs); },
                                  Qt::QueuedConnection);
        return;
    }
    if (pictures == Pictures::DropUnused)
        g_dropUnusedPictures = true;
    static QElapsedTimer clock;
    static qint64 due = -1; // when the pending give-back runs, on `clock`
    if (!clock.isValid())
        clock.start();
    static QTimer *timer = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, [] {
            if (std::exchange(g_dropUnusedPictures, false)) {
                // Qt Quick keeps pictures no Image shows any more (up to 2 MB) for 30 s and
                // more; those of a screen that closed are dropped here. Only where the scene is
                // drawn in software: a GPU renderer would also let its glyph caches and
                // pipelines go, and the next frame would stall making them again.
                if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
                    for (QWindow *window : QGuiApplication::topLevelWindows()) {
                        auto *quick = qobject_cast<QQuickWindow *>(window);
                        if (quick && quick->rendererInterface()
                            && quick->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
                            quick->releaseResources();
                    }
                }
            }
            due = -1;
            QThreadPool::globalInstance()->start([] { giveBackFreedMemory(); });
        });
        return t;
    }();
    // A shorter wait asked later never brings a longer one forward: what a closing screen
    // frees must have been freed first.
    const qint64 now = clock.elapsed();
    const qint64 wait = timer->isActive() ? std::max<qint64>(delayMs, due - now) : delayMs;
    due = now + wait;
    timer->start(static_cast<int>(wait));
}

} // namespace MemoryTuning
