// P7: the next image as a viewer's user feels it, in the whole application over a signed-in
// account against fotarium-server.
//
// Portrait (500 x 960): with the neighbouring page prepared (built and its picture decoded),
// the time from the key press to the first swapped frame that draws the next page's own
// picture (not its thumbnail), against a bare Qt Quick Image switching between two
// pre-decoded pages in a window of the same size. Landscape (1800 x 960): with the next page's
// files in the disk cache, the time from Right to the first frame in which every image in
// view of the next page is drawn, against a bare ListView of plain Images switching between
// two pages of the same files. Presses alternate between the viewer and its reference.
#include "album_image_controller.h"
#include "app_harness.h"
#include "bench_stats.h"
#include "fotarium_server.h"
#include "landscape_mult_big_image_controller.h"
#include "load_data_page_controller.h"
#include "portrait_browse_big_image_controller.h"
#include "quick_bench.h"
#include "route_manager.h"
#include "server_catalogue.h"
#include "server_info.h"
#include "setting_util.h"
#include "user_manager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The loops run 22 presses; the first 2 are made like the others but their times are dropped,
// which leaves 20 samples.
constexpr int kPresses = 20;
constexpr int kWarmUp = 2;
constexpr const char *kAccount = "next_image_bench";

// Searches depth first and returns the first match below `root`; `root` itself is not tested. A
// null `root` gives null, so the result of a failed lookup can be passed straight in.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The references take any key; they are pressed with the viewer's own key, never with one the
// application binds for its whole window set (Space, Page Down, Home...: AppShortcuts), which
// would turn the viewer's page as well while the reference is timed.

// Presses `key` in `window` and returns the milliseconds until the first swapped frame after
// which `drawn` holds (-1 after 10 s); `startedMs` receives the same for `started`.
double timeToFrame(QQuickWindow *window, Qt::Key key, const std::function<bool()> &drawn,
                   const std::function<bool()> &started = {}, double *startedMs = nullptr)
{
    // Keys go to the window that has the focus: the two windows take turns.
    if (QGuiApplication::focusWindow() != window) {
        // Activation is asynchronous, so the change of focus is waited for before the clock starts
        // and its cost stays out of the measured time.
        window->requestActivate();
        QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window; }, 2000);
        QTest::qWait(20);
    }
    QEventLoop loop;
    double elapsed = -1;
    QElapsedTimer clock;
    if (startedMs)
        *startedMs = -1;
    // With the threaded render loop the signal comes from the render thread. Naming `loop` as the
    // context object brings the lambda to this thread, where the conditions may read items and
    // properties.
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        // Tested before `drawn`, so a single frame that meets both conditions sets both times.
        // `started` is called only when `startedMs` is given; a caller that passes the pointer
        // must pass the function too.
        if (startedMs && *startedMs < 0 && started())
            *startedMs = clock.nsecsElapsed() / 1e6;
        // More frames may be delivered before the loop has ended; the test on `elapsed` keeps the
        // first time.
        if (elapsed < 0 && drawn()) {
            elapsed = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    // On a time-out the loop ends with `elapsed` still at -1, which callers treat as failure.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    clock.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers at once, so the key handlers' own work has been done by the time it
    // returns and is part of the measured time.
    QGuiApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &release);
    // Asks for a frame even if the key changed nothing on screen; otherwise there might be no swap
    // at which to test the condition.
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return elapsed;
}

// Whether at least one row and column of pixels of `item` shows in `view`.
bool inView(QQuickItem *item, QQuickItem *view)
{
    // The item's box is brought into the view's coordinates and clipped to it. In a view 960 high,
    // an item whose top is at 959.5 shows half a pixel and does not count; at 959 it does.
    const QRectF box = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    const QRectF shown = box.intersected(QRectF(0, 0, view->width(), view->height()));
    return shown.width() >= 1 && shown.height() >= 1;
}

// Whether pixels of the picture an Image paints (centred in it) show in `view`.
bool pictureInView(QQuickItem *image, QQuickItem *view)
{
    // A picture fitted into its item leaves bands around it. One painted 500 x 700 in an item of
    // 500 x 960 starts 130 below the item's top, so a page sliding in from below enters the view
    // before its picture does. Nothing painted yet gives an empty box, hence false.
    const qreal w = image->property("paintedWidth").toReal();
    const qreal h = image->property("paintedHeight").toReal();
    const QRectF painted((image->width() - w) / 2, (image->height() - h) / 2, w, h);
    const QRectF box = image->mapRectToItem(view, painted);
    const QRectF shown = box.intersected(QRectF(0, 0, view->width(), view->height()));
    return shown.width() >= 1 && shown.height() >= 1;
}

// Null counts as not ready, so a lookup of a page that isn't built can be passed in directly.
bool imageReady(QQuickItem *image)
{
    return image && image->property("status").toInt() == 1; // Image.Ready
}

// Returns the path written, or an empty string when there are no bytes, the file can't be opened
// or the write falls short. The file is closed on return, before a reference window reads it.
QString saveFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Portrait is held to its budget in ms (a bare switch has no slide to compare with); landscape
// to its reference (1.00x).
enum class Target { BudgetMs, Ratio };

// The verdict rests on the 95th percentiles; the medians are printed for information. `budgetMs`
// has no effect with Target::Ratio. The press count is taken from `viewer` and stands for both
// lists, which the runs fill in pairs.
void report(const char *what, const std::vector<double> &viewer, const std::vector<double> &reference, double budgetMs,
            Target target, const std::string &label, const std::string &reference_name)
{
    const double p95 = percentile(viewer, 0.95);
    const double refP95 = percentile(reference, 0.95);
    std::printf("%s: viewer median %.2f ms, p95 %.2f ms; %s median %.2f ms, p95 %.2f ms\n", what, median(viewer), p95,
                reference_name.c_str(), median(reference), refP95);
    const std::string how = std::to_string(viewer.size()) + " presses each, alternating, p95";
    if (target == Target::BudgetMs)
        printBudgetRatio(label, p95, refP95, budgetMs, how);
    else
        printRatio(label, p95, refP95, 1.0, how);
}

// Holds what both runs share: the server, the application, the reference window and the chosen
// album. start() must succeed before open(), which shows the album picked there. Each run then
// calls open() for the viewer and reference() for its counterpart.
class Bench
{
public:
    bool start()
    {
        if (!startBuiltServer(m_server))
            return false;
        if (!m_app.start(m_server.baseUrl()))
            return fail("the application did not start");
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        // The first wait ends on the server list or on an error, and the second until the loader
        // has stopped. No image server is chosen here; the image addresses are set directly below
        // instead.
        if (!loader || !QTest::qWaitFor([&] { return loader->showServerList() || !loader->errorText().isEmpty(); }, 20000)
            || !QTest::qWaitFor([&] { return !loader->running(); }, 20000))
            return fail("the start-up sequence did not end");
        const QString base = m_server.baseUrl();
        ServerInfo::instance()->setImageBases(base + "/img/cover", base + "/img/big", base + "/img/thumb");
        // The account is registered over the server's interface and then set on the user object,
        // without going through the application's screens. The album requests below carry the same
        // account.
        AppHarness::post("/UserRegister", {{"email", "next@example.com"}, {"account", kAccount},
                                           {"password", "secret123"}, {"nickName", "翻页"}, {"sex", 0}});
        UserManager::instance()->user()->setAccount(QString::fromLatin1(kAccount));
        // Set explicitly, so that the portrait run doesn't depend on what the setting held before.
        SettingUtil::instance()->setPortraitSwitchDirection(0);
        // The album with the most pages among the newest.
        int most = 0;
        for (const AlbumEntry &album : newestAlbums(20)) {
            const QJsonObject urls = AppHarness::post("/Image/ImageUrl", {{"account", kAccount}, {"type", album.type},
                                                                          {"imageId", album.imageId}, {"fromMem", true}});
            // An album the account may not open counts as 0 pages and so is never picked.
            const int pages = urls.value("allow").toBool() ? countPages(urls) : 0;
            // Strictly greater, so the earlier album wins a tie: counts of 12, 30 and 30 pick the
            // second album.
            if (pages > most) {
                most = pages;
                // These values are handed to the /BigImage route as its arguments by open().
                m_album = QVariantMap{{"type", album.type}, {"imageId", album.imageId}, {"title", album.titleText()},
                                      {"coverUrl", album.coverUrlText()}};
            }
        }
        // runLandscape copies pages 0 to 15 for its reference, two groups of eight, so a shorter
        // album can't be used.
        if (most < 16)
            return fail("no album of 16 pages or more");
        std::printf("album of %d pages\n", most);
        return true;
    }

    QQuickItem *open(QSize window)
    {
        // Clears the route stack first, so the viewer of an earlier run is gone and the push below
        // opens a new one.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/SettingPage"));
        m_app.waitForScreen(QStringLiteral("/SettingPage"));
        // The size must be set before the viewer is pushed. Both runs push the same route and then
        // look for different controllers, one at 500 x 960 and the other at 1800 x 960.
        m_app.resize(window.width(), window.height());
        QTest::qWait(200);
        RouteManager::instance()->push(QStringLiteral("/BigImage"), m_album);
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/BigImage"));
        // A window passes key events on to its active focus item; without one the first press
        // would reach nothing.
        QTest::qWaitFor([&] { return m_app.window()->activeFocusItem() != nullptr; }, 2000);
        return screen;
    }

    // Builds the reference window for `mode` and waits until it is exposed, so that it can swap
    // frames. The Bench keeps ownership: the returned pointer is valid until the next call, which
    // destroys this window first. Null means that the QML didn't load or its root isn't a window.
    QQuickWindow *reference(const QString &mode, QSize size)
    {
        m_referenceWindow.reset();
        QQmlComponent component(&m_engine, benchQml(QStringLiteral("NextImageReferences.qml")));
        if (!component.isReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return nullptr;
        }
        // `mode` goes in as an initial property, so it is already set when the bindings are first
        // evaluated.
        auto *window = qobject_cast<QQuickWindow *>(component.createWithInitialProperties({{"mode", mode}}));
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return nullptr;
        }
        m_referenceWindow.reset(window);
        window->resize(size);
        window->show();
        QTest::qWaitForWindowExposed(window);
        return window;
    }

    // Downloads `url` into the temporary folder, which is removed together with the Bench. The
    // result is empty if either the download or the write fails.
    QString file(const QString &url, const QString &name) { return saveFile(m_files, name, fetchBytes(url)); }

    AppHarness &app() { return m_app; }
    QQmlEngine &engine() { return m_engine; }

private:
    // Uses the application's own parser, so pages are counted as the viewer would count them. An
    // outcome other than Allowed gives 0; the info and error texts are not used.
    static int countPages(const QJsonObject &answer)
    {
        QStringList paths;
        QString info, error;
        return AlbumImageController::parseImageUrlAnswer(answer, &paths, &info, &error)
                       == AlbumImageController::Outcome::Allowed
                   ? int(paths.size())
                   : 0;
    }
    // Always returns false, so that start() can report and leave in one statement.
    bool fail(const char *why)
    {
        std::fprintf(stderr, "%s\n", why);
        return false;
    }

    // Members are destroyed in reverse order, so the server declared first outlives the
    // application that talks to it.
    FotariumServer m_server;
    AppHarness m_app;
    QQmlEngine m_engine;
    // Declared after m_engine so that the window is destroyed before the engine that created its
    // contents.
    std::unique_ptr<QQuickWindow> m_referenceWindow;
    QTemporaryDir m_files;
    QVariantMap m_album;
};

// Steps through the album one page at a time and times each step in the viewer, then a switch
// between two loaded pictures in the reference. Returns false, with the reason on stderr, if
// either side can't be prepared or a press times out.
bool runPortrait(Bench &bench)
{
    const QSize size(500, 960);
    QQuickItem *screen = bench.open(size);
    auto *controller = bench.app().findController<PortraitBrowseBigImageController>(screen);
    QQuickItem *pager = findItem(screen, QStringLiteral("pager"));
    if (!controller || !pager || !QTest::qWaitFor([&] { return controller->imageCount() > 0; }, 10000)) {
        std::fprintf(stderr, "the portrait viewer did not open its album\n");
        return false;
    }
    // The page is looked up at each call instead of being kept, because pages are built as the
    // pager moves. The result is null while page `index` doesn't exist.
    const auto picture = [&](int index) {
        QQuickItem *page = findItem(pager, QStringLiteral("portraitPage_%1").arg(index));
        return page ? findItem(page, QStringLiteral("albumImage")) : nullptr;
    };

    // The reference shows the album's first two pages, decoded at the viewer's size.
    QQuickWindow *reference = bench.reference(QStringLiteral("portrait"), size);
    if (!reference)
        return false;
    const QString first = bench.file(controller->imageUrl(0), QStringLiteral("p0.jpg"));
    const QString second = bench.file(controller->imageUrl(1), QStringLiteral("p1.jpg"));
    reference->setProperty("first", QUrl::fromLocalFile(first));
    reference->setProperty("second", QUrl::fromLocalFile(second));
    QTest::qWaitFor([&] { return imageReady(picture(0)); }, 10000);
    // A loaded image's implicit size follows from its decoded size. Passing it on makes the
    // reference decode to the same size, so neither side has the smaller picture to draw.
    const QSize decoded = picture(0) ? QSizeF(picture(0)->implicitWidth(), picture(0)->implicitHeight()).toSize() : QSize();
    reference->setProperty("decodeSize", decoded);
    auto *firstImage = reference->property("firstImage").value<QQuickItem *>();
    auto *secondImage = reference->property("secondImage").value<QQuickItem *>();
    // Both pictures must be loaded before the first press, or the reference's time would include
    // decoding.
    if (!QTest::qWaitFor([&] { return imageReady(firstImage) && imageReady(secondImage); }, 10000)) {
        std::fprintf(stderr, "the reference pictures did not decode\n");
        return false;
    }
    std::printf("portrait: pages decoded at %dx%d\n", decoded.width(), decoded.height());

    std::vector<double> viewer, bare, pageEntering;
    bool forward = true;
    for (int press = 0; press < kPresses + kWarmUp; ++press) {
        const int from = controller->currentIndex();
        // Turns round at either end of the album. With 16 pages, 15 presses lead from page 0 to
        // page 15; there 15 + 1 >= 16 reverses the direction, and the remaining 7 of the 22
        // presses end on page 8.
        if ((forward && from + 1 >= controller->imageCount()) || (!forward && from == 0))
            forward = !forward;
        const int to = from + (forward ? 1 : -1);
        // Neighbour prepared, the last slide over, nothing else drawing.
        if (!QTest::qWaitFor([&] { return imageReady(picture(from)) && imageReady(picture(to))
                                          && std::abs(pager->property("position").toReal() - from) < 1e-3; }, 15000)) {
            std::fprintf(stderr, "page %d was not prepared\n", to);
            return false;
        }
        // Lets frames still under way finish, so that they aren't taken for the answer to the key.
        QTest::qWait(50);
        double entering = -1;
        // Two moments are taken from one press: `entering` when the page's box first shows in the
        // pager, and `v` when the ready picture's painted area does. The first can't be later than
        // the second, as the painted area of a fitted picture lies within the box.
        const double v = timeToFrame(
            bench.app().window(), forward ? Qt::Key_Down : Qt::Key_Up,
            [&] {
                QQuickItem *image = picture(to);
                return imageReady(image) && pictureInView(image, pager);
            },
            [&] { return picture(to) && inView(picture(to), pager); }, &entering);
        QTest::qWait(50);
        // Read before the press: the reference has to end on the picture it isn't showing now.
        const bool toSecond = !reference->property("showSecond").toBool();
        const double r = timeToFrame(reference, forward ? Qt::Key_Down : Qt::Key_Up, [&] {
            QQuickItem *image = toSecond ? secondImage : firstImage;
            return image->isVisible() && imageReady(image);
        });
        // A negative time means that 10 s passed without the wanted frame. The run is given up,
        // since a missing sample would distort the percentiles.
        if (v < 0 || r < 0) {
            std::fprintf(stderr, "no frame drew the next image\n");
            return false;
        }
        // The three lists grow together, so they stay the same length.
        if (press >= kWarmUp) {
            viewer.push_back(v);
            bare.push_back(r);
            pageEntering.push_back(entering);
        }
    }
    std::printf("portrait: the next page's first row enters the window after median %.2f ms, p95 %.2f ms "
                "(the picture's own pixels follow below its letterbox band)\n",
                median(pageEntering), percentile(pageEntering, 0.95));
    report("P7 portrait", viewer, bare, 20, Target::BudgetMs, "P7 next image, portrait: key to first frame drawing it (viewer / bare Image), ms",
           "bare Image switch");
    return true;
}

// Times the same step at every press: Right from the first page to the second. The viewer is taken
// back with Left in between, untimed, while the reference swaps between its two pages. Returns
// false, with the state of the delegates on stderr, when a page can't be prepared or drawn.
bool runLandscape(Bench &bench)
{
    const QSize size(1800, 960);
    QQuickItem *screen = bench.open(size);
    auto *controller = bench.app().findController<LandscapeMultBigImageController>(screen);
    QQuickItem *list = findItem(screen, QStringLiteral("imageList"));
    if (!controller || !list || !QTest::qWaitFor([&] { return controller->imageCount() >= 16; }, 10000)) {
        std::fprintf(stderr, "the landscape viewer did not open its album (screen %s, controller %p, list %p, %d images)\n",
                     screen ? qPrintable(screen->objectName()) : "none", static_cast<void *>(controller),
                     static_cast<void *>(list), controller ? controller->imageCount() : -1);
        return false;
    }
    // A ListView's delegates are children of its content item, not of the list itself.
    auto *listContent = list->property("contentItem").value<QQuickItem *>();
    // Every delegate of `page` in view has its picture (or its failure) drawn; delegates of
    // the page before, not yet deleted, do not count.
    const auto allInViewDrawn = [](QQuickItem *content, QQuickItem *view, const char *urlProperty, const QStringList &page) {
        // One delegate in view that isn't settled is enough to say no. The count guards the
        // opposite case: with no delegate of the page in view yet, nothing would be unsettled and
        // the page would wrongly pass as drawn. `urlProperty` names the property that holds the
        // picture's address, "url" in the viewer and "modelData" in the reference.
        int inViewCount = 0;
        for (QQuickItem *item : content->childItems()) {
            if (!item->isVisible() || item->height() <= 0 || !inView(item, view))
                continue;
            if (!page.contains(item->property(urlProperty).toString()))
                continue;
            ++inViewCount;
            if (!item->property("settled").toBool())
                return false;
        }
        return inViewCount > 0;
    };

    QQuickWindow *reference = bench.reference(QStringLiteral("landscape"), size);
    if (!reference)
        return false;
    QStringList pageA, pageB;
    for (int i = 0; i < 16; ++i) {
        // Images 0 to 7 go to page A and 8 to 15 to page B. They are kept as URL strings because
        // allInViewDrawn compares them with the delegates' own address as text.
        const QString path = bench.file(controller->imageUrl(i), QStringLiteral("l%1.jpg").arg(i));
        (i < 8 ? pageA : pageB) << QUrl::fromLocalFile(path).toString();
    }
    reference->setProperty("pageA", pageA);
    reference->setProperty("pageB", pageB);
    auto *refList = reference->property("pageList").value<QQuickItem *>();
    auto *refContent = refList->property("contentItem").value<QQuickItem *>();

    std::vector<double> viewer, bare;
    for (int press = 0; press < kPresses + kWarmUp; ++press) {
        // On the first page with everything in view drawn and the next page in the disk cache.
        if (controller->currentPage() != 0) {
            // The condition always holds, so this returns at the first swapped frame. The time is
            // ignored, and the wait below makes sure that the page has really turned.
            timeToFrame(bench.app().window(), Qt::Key_Left, [] { return true; });
        }
        // Prefetching must have ended, or the press would also time the download of the next page.
        if (!QTest::qWaitFor([&] { return controller->currentPage() == 0 && controller->followingPagePrefetched()
                                          && allInViewDrawn(listContent, list, "url", controller->pageImageUrls()); },
                             15000)) {
            std::fprintf(stderr, "the next page was not prepared (page %d, following page prefetched %d)\n",
                         controller->currentPage(), controller->followingPagePrefetched());
            const QStringList urls = controller->pageImageUrls();
            // Lists the delegates with the values that the check looks at, to show which of them
            // held it up.
            for (QQuickItem *item : listContent->childItems())
                std::fprintf(stderr, "  %s url %s on this page %d settled %d visible %d in view %d y %.0f h %.0f\n",
                             qPrintable(item->objectName()), qPrintable(item->property("url").toString().right(30)),
                             urls.contains(item->property("url").toString()), item->property("settled").toBool(),
                             item->isVisible(), inView(item, list), item->y(), item->height());
            return false;
        }
        QTest::qWait(50);
        // The page number is tested first. Until it changes, pageImageUrls() still gives the old
        // page, whose images are all drawn, and the condition would hold at the very first frame.
        const double v = timeToFrame(bench.app().window(), Qt::Key_Right, [&] {
            return controller->currentPage() == 1 && allInViewDrawn(listContent, list, "url", controller->pageImageUrls());
        });
        QTest::qWait(50);
        // The reference is never taken back: it goes from A to B at one press and from B to A at
        // the next, so the page to expect is worked out before the key is sent.
        const bool toB = !reference->property("showingB").toBool();
        const double r = timeToFrame(reference, Qt::Key_Right, [&] {
            return reference->property("showingB").toBool() == toB
                && allInViewDrawn(refContent, refList, "modelData", toB ? pageB : pageA);
        });
        if (v < 0 || r < 0) {
            std::fprintf(stderr, "no frame drew the next page (viewer %.1f ms on page %d, reference %.1f ms)\n", v,
                         controller->currentPage(), r);
            // Prints the delegates of the side that timed out, the viewer's if both did.
            for (QQuickItem *item : (v < 0 ? listContent : refContent)->childItems())
                std::fprintf(stderr, "  %s url %s settled %d visible %d y %.0f h %.0f\n", qPrintable(item->objectName()),
                             qPrintable(item->property(v < 0 ? "url" : "modelData").toString().right(30)),
                             item->property("settled").toBool(), item->isVisible(), item->y(), item->height());
            return false;
        }
        if (press >= kWarmUp) {
            viewer.push_back(v);
            bare.push_back(r);
        }
    }
    // The 0 stands in the budget's place and isn't used, as Target::Ratio compares with the
    // reference.
    report("P7 landscape", viewer, bare, 0, Target::Ratio,
           "P7 next page, landscape: Right to first frame with its images in view drawn (viewer / bare ListView), ms",
           "bare ListView switch");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QGuiApplication because Qt reads environment settings, such as the platform to
    // use, while that object is constructed.
    setUpQuickEnvironment();
    QGuiApplication app(argc, argv);
    // Declared after `app` so that its windows and engine are destroyed while the QGuiApplication
    // still exists.
    Bench bench;
    if (!bench.start())
        return 1;
    // The application's start has registered the types and chosen the style.
    bench.engine().addImportPath(QStringLiteral("qrc:/"));
    // The runs share one Bench and follow each other; each begins by opening the viewer afresh at
    // its own size. A failure in the first ends the program with 1 before the second starts.
    if (!runLandscape(bench))
        return 1;
    if (!runPortrait(bench))
        return 1;
    return 0;
}
