// P10: CPU time of the idle home page. The whole application on its home page (1800 x 960,
// three banner cards in view) is left alone while its banner slides by itself every 5 s,
// against a bare Qt Quick ListView (the Material style, the software renderer) sliding the same
// banner covers, three in view, on the same beat.
//
// Each side runs in a child process that prints a line at each slide and nothing else; this
// parent reads the child's threads' scheduler figures (/proc/<pid>/task/*/schedstat), which
// wakes nothing in the child: from 1.0 s after a slide to 4.5 s after it (the idle stretch: its
// CPU per second and how often any thread of the child was put on a CPU, each time a wake-up),
// and from there to 1.0 s after the next slide (the slide's CPU). The first two slides are left
// out (covers arriving, the notice's first seconds). Rounds alternate the two sides.
#include "app_harness.h"
#include "bench_stats.h"
#include "fotarium_server.h"
#include "home_session.h"
#include "image_home_banner_controller.h"
#include "quick_bench.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kRounds = 2;
constexpr int kWarmUpSlides = 2;
constexpr int kSlides = 4; // measured slides per child
constexpr int kIdleFromMs = 1000;
constexpr int kIdleToMs = 4500;

void tellSlide()
{
    std::printf("SLIDE\n");
    std::fflush(stdout);
}

// Prints a line at each slide of the reference's banner (a QML signal wants a slot).
class SlideTeller : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void tell() { tellSlide(); }
};

int fotariumChild(const QString &serverUrl)
{
    AppHarness app;
    QQuickItem *home = openHomePage(app, serverUrl);
    if (!home)
        return 1;
    QObject *banner = app.find(QStringLiteral("homeBanner"), home);
    auto *controller = banner ? banner->property("controller").value<ImageHomeBannerController *>() : nullptr;
    if (!controller) {
        std::fprintf(stderr, "no home banner\n");
        return 1;
    }
    std::printf("BANNER %s\n", qPrintable(bannerCovers(home).join(' ')));
    std::fflush(stdout);
    QObject::connect(controller, &ImageHomeBannerController::currentIndexChanged, tellSlide);
    return QGuiApplication::exec();
}

int referenceChild(const QStringList &banner)
{
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadHomeReference(engine, banner, {}, {});
    if (!window)
        return 1;
    const int slid = window->metaObject()->indexOfSignal("slid()");
    QObject::connect(window, window->metaObject()->method(slid), new SlideTeller(window),
                     SlideTeller::staticMetaObject.method(SlideTeller::staticMetaObject.indexOfSlot("tell()")));
    return QGuiApplication::exec();
}

struct Side {
    std::vector<double> slideMs;     // CPU per slide
    std::vector<double> idleMsPerS;  // CPU per second of the idle stretch
    std::vector<double> wakeUps;     // runs in the idle stretch
    QStringList woke;
};

// Runs one child until kWarmUpSlides + kSlides slides have passed and adds its figures to `side`.
bool measure(const QStringList &args, Side *side, QStringList *bannerOut = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    int slides = 0;
    bool done = false;
    QList<ThreadRun> idleStart, idleEnd;
    bool haveIdleEnd = false;
    QByteArray pending;
    QEventLoop loop;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        pending += child.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("BANNER ") && bannerOut)
                *bannerOut = QString::fromUtf8(line.mid(7)).split(' ', Qt::SkipEmptyParts);
            if (line != "SLIDE")
                continue;
            ++slides;
            const pid_t pid = pid_t(child.processId());
            QTimer::singleShot(kIdleFromMs, Qt::PreciseTimer, &loop, [&, pid, slides] {
                const QList<ThreadRun> now = threadRuns(pid);
                if (haveIdleEnd && slides > kWarmUpSlides) {
                    qint64 cpu = 0, runs = 0;
                    runsBetween(idleEnd, now, &cpu, &runs);
                    side->slideMs.push_back(cpu / 1e6);
                }
                if (slides >= kWarmUpSlides + kSlides) {
                    done = true;
                    loop.quit();
                }
                idleStart = now;
            });
            QTimer::singleShot(kIdleToMs, Qt::PreciseTimer, &loop, [&, pid, slides] {
                if (done)
                    return;
                idleEnd = threadRuns(pid);
                haveIdleEnd = true;
                if (slides > kWarmUpSlides - 1 && slides < kWarmUpSlides + kSlides) {
                    qint64 cpu = 0, runs = 0;
                    QStringList woke;
                    runsBetween(idleStart, idleEnd, &cpu, &runs, &woke);
                    side->idleMsPerS.push_back(cpu / 1e6 / ((kIdleToMs - kIdleFromMs) / 1000.0));
                    side->wakeUps.push_back(double(runs));
                    if (!woke.isEmpty())
                        side->woke << QStringLiteral("[%1]").arg(woke.join(", "));
                }
            });
        }
    });
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(), args);
    loop.exec();
    child.kill();
    child.waitForFinished(5000);
    if (!done)
        std::fprintf(stderr, "child %s ended after %d slides\n", qPrintable(args.first()), slides);
    return done;
}

QString list(const std::vector<double> &values)
{
    QStringList out;
    for (double v : values)
        out << QString::number(v, 'f', 2);
    return out.join(' ');
}

} // namespace

int main(int argc, char **argv)
{
    setUpQuickEnvironment();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == "--fotarium")
        return fotariumChild(args.value(2));
    if (args.value(1) == "--reference")
        return referenceChild(args.value(2).split(' ', Qt::SkipEmptyParts));

    FotariumServer server;
    if (!startBuiltServer(server))
        return 1;
    Side fotarium, reference;
    QStringList banner;
    for (int round = 0; round < kRounds; ++round) {
        if (!measure({"--fotarium", server.baseUrl()}, &fotarium, &banner) || banner.isEmpty())
            return 1;
        if (!measure({"--reference", banner.join(' ')}, &reference))
            return 1;
    }
    std::printf("Fotarium: CPU per slide %s ms; idle CPU %s ms/s; wake-ups per idle stretch %s %s\n",
                qPrintable(list(fotarium.slideMs)), qPrintable(list(fotarium.idleMsPerS)),
                qPrintable(list(fotarium.wakeUps)), qPrintable(fotarium.woke.join(' ')));
    std::printf("reference: CPU per slide %s ms; idle CPU %s ms/s; wake-ups per idle stretch %s %s\n",
                qPrintable(list(reference.slideMs)), qPrintable(list(reference.idleMsPerS)),
                qPrintable(list(reference.wakeUps)), qPrintable(reference.woke.join(' ')));
    std::printf("idle home page: Fotarium median %.3f ms of CPU per second, reference %.3f\n",
                median(fotarium.idleMsPerS), median(reference.idleMsPerS));
    const std::string how = "medians of " + std::to_string(fotarium.slideMs.size()) + " slides, alternating processes";
    printRatio("P10 CPU per banner slide (Fotarium home page / bare ListView of the same covers), ms",
               median(fotarium.slideMs), median(reference.slideMs), 1.20, how);
    double most = 0;
    for (double w : fotarium.wakeUps)
        most = std::max(most, w);
    std::fflush(stderr);
    std::printf("RATIO P10 wake-ups of the client between slides (most in a %.1f s idle stretch / the reference's median): "
                "%.4g / %.4g (target 0, every thread of the process counted) %s\n",
                (kIdleToMs - kIdleFromMs) / 1000.0, most, median(reference.wakeUps), most == 0 ? "MET" : "NOT MET");
    return 0;
}

#include "banner_cpu_bench.moc"
