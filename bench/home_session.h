#pragma once
// The home page of the whole application in a child process of a benchmark, and what a parent
// reads of such a child from /proc: its private memory and its threads' CPU time and runs.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class AppHarness;
class QQuickItem;
class QQuickWindow;

// The window both the application and its references show the home page in: wide, so the
// banner shows three cards side by side.
inline constexpr QSize kHomeWindow(1800, 960);

// Starts the application against `serverUrl` (its start-up sequence, the first image server
// chosen), resizes it to kHomeWindow and waits until the home page shows every cover tile it
// made (at most 30 s). Returns the home screen, null on failure (said on stderr).
QQuickItem *openHomePage(AppHarness &app, const QString &serverUrl);
// The cover tiles under `root` that show their pictures, and all of them.
int shownCovers(QQuickItem *root, int *made = nullptr);
// Lets the event loop run for `ms` without frames being asked for.
void idle(int ms);

// One thread's scheduler figures (/proc/<pid>/task/<tid>/schedstat and comm).
struct ThreadRun {
    int tid = 0;
    QString name;
    qint64 cpuNs = 0; // time on a CPU
    qint64 runs = 0;  // times it was put on a CPU: each wake-up is one
};
QList<ThreadRun> threadRuns(pid_t pid);
// CPU ns and runs from `before` to `after`, summed; threads that ran are named in `woke`.
void runsBetween(const QList<ThreadRun> &before, const QList<ThreadRun> &after, qint64 *cpuNs, qint64 *runs,
                 QStringList *woke = nullptr);

// The home banner's album covers (full addresses) and the home page's cover tiles' size and
// covers, as the application shows them, for the references to show the same pictures.
QStringList bannerCovers(QQuickItem *home);
QStringList gridCovers(QQuickItem *home, QSize *tileSize);
// Loads bench/qml/HomeReference.qml (bare Qt Quick with the Material style) into `engine`.
QQuickWindow *loadHomeReference(class QQmlApplicationEngine &engine, const QStringList &banner,
                                const QStringList &grid, QSize tileSize);
