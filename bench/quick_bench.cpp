#include "quick_bench.h"

#include "incubation_slicer.h"
#include "memory_tuning.h"
#include "offscreen_screens.h"

#include "fotarium_server.h"

#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

extern void qml_register_types_Fotarium();

void setUpQuickEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // Without this the offscreen platform waits 5 ms before every frame.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    // The application bounds its window by its screen: on the offscreen platform's own small
    // screen a window of 1800 x 960 would be measured at 796 x 796 once the window's fit runs.
    // The tests' desktop screens (a 1920 x 1080 primary) hold the whole window.
    OffscreenScreens::configure();
}

void prepareEngine(QQmlEngine &engine)
{
    // The lambda runs once per process, on the first call; the lines after it run for each engine.
    static const bool registered = [] {
        MemoryTuning::keepLargeBlocksMapped();
        qml_register_types_Fotarium();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(registered);
    IncubationSlicer::install(engine); // as the application's start does
    engine.addImportPath(QStringLiteral("qrc:/"));
}

QUrl benchQml(const QString &fileName)
{
    return QUrl::fromLocalFile(QStringLiteral(FOTARIUM_BENCH_QML_DIR "/") + fileName);
}

bool waitForFrame(QQuickWindow *window, int timeoutMs)
{
    QEventLoop loop;
    bool swapped = false;
    // The handler writes to locals of this call, so it is disconnected before they go. On timeout
    // swapped stays false.
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return swapped;
}

void useBuiltServer()
{
    if (qEnvironmentVariableIsEmpty("FOTARIUM_SERVER_BIN"))
        qputenv("FOTARIUM_SERVER_BIN", FOTARIUM_BENCH_SERVER_BIN);
}

bool startBuiltServer(FotariumServer &server)
{
    useBuiltServer();
    QString error;
    if (server.start(&error))
        return true;
    std::fprintf(stderr, "fotarium-server: %s\n", qPrintable(error));
    return false;
}

qint64 residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // The file counts in pages: 25,600 pages of 4,096 bytes give 104,857,600. A failed open or
    // parse yields 0.
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

QQuickWindow *loadBenchWindow(QQmlApplicationEngine &engine, const QString &fileName)
{
    prepareEngine(engine);
    engine.load(benchQml(fileName));
    // An empty root list gives null here, and so does a root object that is not a window.
    return qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
}

void settleFrames(QQuickWindow *window, int frames)
{
    for (int i = 0; i < frames; ++i)
        waitForFrame(window, 500);
}
