/*
 * Hooks the frame signal of root windows already loaded and of those created later, so it works
 * whether called before or after the engine loads.
 */
#include "first_frame_report.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <unistd.h>

namespace {

void watch(QObject *root)
{
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window)
        return;
    // Direct: the signal may come from a render thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        static const char line[] = "first-frame\n";
        (void)!write(STDOUT_FILENO, line, sizeof line - 1);
        // Skips destructors and stdio flushing, which is why the line goes out through write.
        _exit(0);
    }, Qt::DirectConnection);
}

} // namespace

void reportFirstFrame(QQmlApplicationEngine &engine)
{
    for (QObject *root : engine.rootObjects())
        watch(root);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine,
                     [](QObject *root, const QUrl &) { watch(root); });
}
