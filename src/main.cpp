// Start-up sequence of the application: prepares the process-wide services in a fixed order,
// configures the window and hands the root to the engine.
#include "app_entry.h"

#include "app_global.h"
#include "build_config.h"
#include "custom_cache_manager.h"
#include "incubation_slicer.h"
#include "log_printer.h"
#include "memory_tuning.h"
#include "platform.h"
#include "route_manager.h"
#include "setting_util.h"
#include "shared_preferences_util.h"

#include <QFontDatabase>
#include <QImageReader>
#include <QQmlError>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <vector>

extern void qml_register_types_Fotarium();

namespace {

constexpr int imageAllocationLimitMiB = 256;

QString windowTitle()
{
    return QStringLiteral("Fotarium-高清在线写真摄影分享平台-") + QString::fromUtf8(BuildConfig::siteAddress);
}

// Applies the window options when the root's window exists, then shows and focuses it.
void winWindowManager(QQmlApplicationEngine &engine)
{
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [](QObject *root, const QUrl &) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        WindowControl *control = Platform::instance().windowControl();
        if (!window || !control) {
            LogPrinter::log(QStringLiteral("The main window could not be configured"));
            return;
        }
        control->attach(window);
        AppGlobal::instance()->setWindow(window);
        control->setSize(QSize(1800, 960));
        control->setMinimumSize(QSize(500, 960));
        control->center();
        control->setTitle(windowTitle());
        control->show();
        control->focus();
        control->setResizable(true);
        control->setHasShadow(true);
        control->setBrightness(QStringLiteral("light"));
    });
}

// Loading the root spends most of its time on Qt's QML loader thread while the UI thread waits.
// The font database, which it needs on the way, is process-wide and may be made on any thread,
// so a worker makes it meanwhile (the Material style asks it for its font, and the first text
// for its fallbacks; making it reads the system's whole font configuration). Whichever thread
// comes second finds it made, or waits for it.
void prepareFontsAhead()
{
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

// The image-format plug-ins (every one is loaded the first time a picture is asked which format
// it is) and the SVG reader are made on a worker once the first frame is shown: that frame draws
// no picture, and on two cores loading them beside it slowed it down. The touch icon and every
// later screen find them made, or wait for them.
void prepareImageFormats()
{
    QThreadPool::globalInstance()->start([] {
        QImageReader::supportedImageFormats();
        QImageReader(QStringLiteral(":/Fotarium/assets/icons/touch.svg")).size();
    });
}

// The window's first frame shows the loading screen alone; the rest of the window (the
// navigator, the Material look) is made right after it, on the UI thread. A window that is
// never drawn (no screen to show it on) gets it a moment later all the same.
void makeFrameAfterFirstFrame(QQuickWindow *window)
{
    const auto make = [window] { QMetaObject::invokeMethod(window, "makeFrame"); };
    // Queued: the frame may be swapped on a render thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, make,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(1000, window, make);
    // Direct, from whichever thread swapped it: the worker starts at once.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, prepareImageFormats,
                     Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
}

} // namespace

bool startApplication(QQmlApplicationEngine &engine, QString *error)
{
    const auto failed = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    prepareFontsAhead();
    MemoryTuning::keepLargeBlocksMapped();
    IncubationSlicer::install(engine);
    qml_register_types_Fotarium();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.addImportPath(QStringLiteral("qrc:/"));

    // Qt's QML loader thread starts reading the root and the first screen (the route the root
    // opens with) with their imports now, while this thread prepares the services; engine.load
    // below finds them read, or waits only for the rest. Nothing is created from these.
    const QUrl rootUrl(QStringLiteral("qrc:/Fotarium/MyApp.qml"));
    const QUrl firstScreenUrl(RouteManager::instance()
                                  ->onCustomGenerateRoute(QStringLiteral("/AsyncLoadInitDataPage"))
                                  .value(QStringLiteral("url"))
                                  .toString());
    std::vector<std::unique_ptr<QQmlComponent>> readAhead;
    for (const QUrl &url : {rootUrl, firstScreenUrl})
        readAhead.push_back(std::make_unique<QQmlComponent>(&engine, url, QQmlComponent::Asynchronous));

    // A picture whose header claims a huge size is refused instead of exhausting memory.
    QImageReader::setAllocationLimit(imageAllocationLimitMiB);
    CustomCacheManager::instance()->emptyCache();
    SharedPreferencesUtil::init();
    SettingUtil::instance()->init();
    // Only the window-control service shows the window (the root starts hidden).
    if (!Platform::instance().windowControl())
        return failed(QStringLiteral("the window-control service is not available, so no window can be shown"));
    winWindowManager(engine);

    // The engine prints each QML error as a warning; the first one is also the reason given.
    QString firstQmlError;
    const QMetaObject::Connection collect =
        QObject::connect(&engine, &QQmlEngine::warnings, &engine, [&firstQmlError](const QList<QQmlError> &warnings) {
            if (firstQmlError.isEmpty() && !warnings.isEmpty())
                firstQmlError = warnings.first().toString();
        });
    // Navigation asked for before the navigator is made waits for it.
    RouteManager::instance()->holdUntilNavigator();
    engine.load(rootUrl);
    QObject::disconnect(collect);
    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window) {
        QString reason = QStringLiteral("the main screen %1 could not be loaded").arg(rootUrl.toString());
        if (!firstQmlError.isEmpty())
            reason += QStringLiteral(": ") + firstQmlError;
        return failed(reason);
    }
    makeFrameAfterFirstFrame(window);
    return true;
}
