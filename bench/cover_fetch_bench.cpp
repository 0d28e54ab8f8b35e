// P4: 36 covers cold from fotarium-server on loopback until every tile shows its picture,
// against curl fetching the same 36 files with six parallel connections.
//
// Each Fotarium round runs in a fresh child process (empty disk cache, no open connections)
// and times itself from handing the tiles their covers to the frame that shows the last one;
// each curl round is timed from its start to its exit. Rounds alternate. Each round also reports
// the CPU time its threads and the server spent, since both sides share the machine's cores.
// For the floor, each round also times the same tiles in a fresh process whose cache already
// holds every file: what making the tiles, decoding the covers and drawing them costs without
// the network, which curl does not do at all. And for what Qt's own means cost, the same 36
// covers shown by plain `Image`s fetching them from the server (Qt's image reader downloads and
// decodes them), in a fresh process too.
#include "bench_stats.h"
#include "cpu_time.h"
#include "custom_cache_manager.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "quick_bench.h"
#include "server_catalogue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlNetworkAccessManagerFactory>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <map>

namespace {

constexpr int kCovers = 36;
constexpr int kRounds = 7;

// The 36 newest albums' cover paths.
QStringList coverPaths()
{
    QStringList paths;
    for (const AlbumEntry &album : newestAlbums(kCovers))
        paths << album.coverUrlText();
    return paths;
}

QStringList curlArguments(const QString &coverBase, const QStringList &paths, const QString &folder)
{
    QStringList args{"--silent", "--fail", "--parallel", "--parallel-max", "6"};
    for (int i = 0; i < paths.size(); ++i)
        args << "-o" << QStringLiteral("%1/%2.jpg").arg(folder).arg(i) << coverBase + paths.at(i);
    return args;
}

double curlRound(const QString &coverBase, const QStringList &paths)
{
    QTemporaryDir folder;
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), curlArguments(coverBase, paths, folder.path()));
    curl.waitForFinished(60000);
    const double ms = timer.nsecsElapsed() / 1e6;
    return curl.exitCode() == 0 ? ms : -1;
}

// When the tiles' files were stored in the cache and their pictures decoded (first, median,
// last, in ms from handing out the covers), and the frame that showed them all.
void printTimeline(QQuickWindow *window, double shownMs)
{
    auto *tiles = window->property("tiles").value<QObject *>();
    std::vector<double> stored, decoded;
    for (int i = 0; tiles && i < tiles->property("count").toInt(); ++i) {
        QQuickItem *tile = nullptr;
        QMetaObject::invokeMethod(tiles, "itemAt", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, i));
        if (!tile)
            continue;
        stored.push_back(tile->property("storedMs").toDouble());
        decoded.push_back(tile->property("decodedMs").toDouble());
    }
    if (stored.empty())
        return;
    std::printf("timeline stored %.0f/%.0f/%.0f ms, decoded %.0f/%.0f/%.0f ms, shown %.1f ms\n",
                percentile(stored, 0), median(stored), percentile(stored, 1), percentile(decoded, 0), median(decoded),
                percentile(decoded, 1), shownMs);
}

// Fetches the covers into the disk cache, shown nowhere.
bool storeCovers(const QString &coverBase, const QStringList &paths)
{
    int left = int(paths.size());
    bool failed = false;
    QEventLoop loop;
    for (const QString &path : paths) {
        CacheRequest *request = CustomCacheManager::instance()->getImage(coverBase + path);
        QObject::connect(request, &CacheRequest::finished, &loop, [&] {
            if (--left == 0)
                loop.quit();
        });
        QObject::connect(request, &CacheRequest::failed, &loop, [&](const QString &error) {
            std::fprintf(stderr, "storing a cover failed: %s\n", qPrintable(error));
            failed = true;
            loop.quit();
        });
    }
    QTimer::singleShot(30000, &loop, [&] {
        failed = true;
        loop.quit();
    });
    loop.exec();
    return !failed;
}

// Qt's image reader asks for pipelined requests, which the server's HTTP library does not
// take (a second request sent before the first answer is lost until the connection times out,
// 5 s); like Fotarium and curl, these requests go one after another on each connection.
class UnpipelinedNetwork : public QNetworkAccessManager
{
protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *body) override
    {
        QNetworkRequest request(original);
        request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
        return QNetworkAccessManager::createRequest(op, request, body);
    }
};

class UnpipelinedNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        auto *network = new UnpipelinedNetwork;
        network->setParent(parent);
        return network;
    }
};

enum class RoundKind { Cold, Stored, QtImages };

// One round in this (fresh) process: Fotarium's tiles cold or with every file stored
// beforehand, or Qt's own Images; prints "elapsed_ms <ms>".
int fotariumRound(int argc, char **argv, const QString &serverUrl, const QStringList &paths, RoundKind kind)
{
    const bool stored = kind == RoundKind::Stored;
    setUpQuickEnvironment();
    QGuiApplication app(argc, argv);
    HttpRequest::instance()->setBaseUrl(QUrl(serverUrl));
    CustomCacheManager::instance()->emptyCache();
    if (stored && !storeCovers(serverUrl + QStringLiteral("/img/cover"), paths))
        return 1;
    UnpipelinedNetworkFactory networkFactory; // outlives the engine
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.setNetworkAccessManagerFactory(&networkFactory);
    engine.load(benchQml(kind == RoundKind::QtImages ? QStringLiteral("QtImageTiles.qml")
                                                     : QStringLiteral("CoverTiles.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window || !waitForFrame(window))
        return 1;
    window->setProperty("baseUrl", serverUrl + QStringLiteral("/img/cover"));

    const QMap<QString, double> cpuBefore = CpuTime::byThreadName();
    QElapsedTimer timer;
    window->setProperty("startedAt", double(QDateTime::currentMSecsSinceEpoch()));
    timer.start();
    window->setProperty("covers", paths);
    QEventLoop loop;
    double shownMs = -1;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (window->property("shownCount").toInt() == paths.size()) {
            shownMs = timer.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const QMap<QString, double> cpu = CpuTime::spentBetween(cpuBefore, CpuTime::byThreadName());
    printTimeline(window, shownMs);
    for (auto it = cpu.cbegin(); it != cpu.cend(); ++it)
        std::printf("cpu_ms %.2f %s\n", it.value(), qPrintable(it.key()));
    std::printf("elapsed_ms %.3f\n", shownMs);
    return shownMs < 0 ? 1 : 0;
}

// CPU time of one round in ms, by who spent it.
using CpuShares = std::map<std::string, double>;

// A thread's name as the report gives it: the main thread carries the program's name.
std::string threadLabel(const QByteArray &name, const QString &program)
{
    if (QString::fromUtf8(name) == QFileInfo(program).fileName().left(15))
        return "UI thread";
    if (name == "QQuickPixmapRea")
        return "image reader";
    if (name == "ScaledImages")
        return "image decoding";
    if (name == "QNetworkAccessM")
        return "network";
    if (name == "Thread (pooled)")
        return "pool (cache writer)";
    return "other";
}

const char *roundOption(RoundKind kind)
{
    switch (kind) {
    case RoundKind::Stored:
        return "--stored-round";
    case RoundKind::QtImages:
        return "--qt-images-round";
    case RoundKind::Cold:
        break;
    }
    return "--fotarium-round";
}

double fotariumChild(const QString &program, const QString &serverUrl, const QStringList &paths, CpuShares &cpu,
                     RoundKind kind = RoundKind::Cold)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Waited for in an event loop, not by blocking: the loop keeps reading the server's log,
    // whose pipe would otherwise fill and stop the server's workers mid-round.
    QEventLoop waiting;
    QObject::connect(&child, &QProcess::finished, &waiting, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &waiting, &QEventLoop::quit);
    QTimer::singleShot(90000, &waiting, &QEventLoop::quit);
    child.start(program, QStringList{QString::fromLatin1(roundOption(kind)), serverUrl} + paths);
    waiting.exec();
    const QByteArray out = child.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("timeline "))
            std::printf("  %s\n", line.constData());
        if (line.startsWith("cpu_ms ")) {
            const QByteArray rest = line.mid(7);
            const int space = rest.indexOf(' ');
            cpu[threadLabel(rest.mid(space + 1), program)] += rest.left(space).toDouble();
        }
    }
    const int at = out.indexOf("elapsed_ms ");
    if (at < 0)
        std::fprintf(stderr, "%s round ended without a time (exit code %d%s)\n", roundOption(kind), child.exitCode(),
                     child.exitStatus() == QProcess::CrashExit ? ", crashed" : "");
    return at < 0 ? -1 : out.mid(at + 11).trimmed().toDouble();
}

double sum(const CpuShares &cpu)
{
    double total = 0;
    for (const auto &[who, ms] : cpu)
        total += ms;
    return total;
}

// The medians over the rounds, share by share, as "who ms, ...".
std::string medianShares(const std::vector<CpuShares> &rounds, double *total)
{
    std::map<std::string, std::vector<double>> byWho;
    std::vector<double> totals;
    for (const CpuShares &round : rounds) {
        for (const auto &[who, ms] : round)
            byWho[who].push_back(ms);
        totals.push_back(sum(round));
    }
    std::string text;
    for (const auto &[who, values] : byWho) {
        std::vector<double> all = values;
        all.resize(rounds.size(), 0.0); // a round where it did nothing
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %.1f", text.empty() ? "" : ", ", who.c_str(), median(all));
        text += part;
    }
    *total = median(totals);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    for (RoundKind kind : {RoundKind::Cold, RoundKind::Stored, RoundKind::QtImages}) {
        if (argc > 2 && qstrcmp(argv[1], roundOption(kind)) == 0) {
            QStringList paths;
            for (int i = 3; i < argc; ++i)
                paths << QString::fromLocal8Bit(argv[i]);
            return fotariumRound(1, argv, QString::fromLocal8Bit(argv[2]), paths, kind);
        }
    }

    QCoreApplication app(argc, argv);
    FotariumServer server;
    if (!startBuiltServer(server))
        return 1;
    HttpRequest::instance()->setBaseUrl(QUrl(server.baseUrl()));
    const QStringList paths = coverPaths();
    if (paths.size() != kCovers) {
        std::fprintf(stderr, "expected %d covers, got %lld\n", kCovers, static_cast<long long>(paths.size()));
        return 1;
    }
    const QString coverBase = server.baseUrl() + QStringLiteral("/img/cover");
    // The server draws a picture on its first request; both sides fetch drawn files.
    curlRound(coverBase, paths);

    const qint64 serverPid = server.process().processId();
    std::vector<double> fotarium, curl, stored, qtImages;
    std::vector<CpuShares> fotariumCpu, curlCpu, storedCpu, qtImagesCpu;
    for (int round = 0; round < kRounds; ++round) {
        CpuShares fCpu, cCpu;
        double serverBefore = CpuTime::ofProcess(serverPid);
        const double f = fotariumChild(QCoreApplication::applicationFilePath(), server.baseUrl(), paths, fCpu);
        fCpu["server"] = CpuTime::ofProcess(serverPid) - serverBefore;
        serverBefore = CpuTime::ofProcess(serverPid);
        const double curlBefore = CpuTime::ofWaitedChildren();
        const double c = curlRound(coverBase, paths);
        cCpu["curl"] = CpuTime::ofWaitedChildren() - curlBefore;
        cCpu["server"] = CpuTime::ofProcess(serverPid) - serverBefore;
        CpuShares sCpu;
        const double s =
            fotariumChild(QCoreApplication::applicationFilePath(), server.baseUrl(), paths, sCpu, RoundKind::Stored);
        CpuShares qCpu;
        const double q =
            fotariumChild(QCoreApplication::applicationFilePath(), server.baseUrl(), paths, qCpu, RoundKind::QtImages);
        std::printf("round %d: fotarium %.1f ms (CPU %.1f ms with the server's), curl %.1f ms (CPU %.1f ms), "
                    "fotarium with every file stored %.1f ms (UI thread %.1f ms), Qt's own Images %.1f ms\n",
                    round + 1, f, sum(fCpu), c, sum(cCpu), s, sCpu["UI thread"], q);
        if (f < 0 || c < 0 || s < 0 || q < 0)
            return 1;
        qtImages.push_back(q);
        qtImagesCpu.push_back(qCpu);
        stored.push_back(s);
        storedCpu.push_back(sCpu);
        fotarium.push_back(f);
        curl.push_back(c);
        fotariumCpu.push_back(fCpu);
        curlCpu.push_back(cCpu);
    }
    // Both sides run on the same cores: the CPU time a round needs over the cores it has is
    // the least wall time it can take.
    double fotariumTotal = 0, curlTotal = 0;
    const std::string fotariumShares = medianShares(fotariumCpu, &fotariumTotal);
    const std::string curlShares = medianShares(curlCpu, &curlTotal);
    const int cores = QThread::idealThreadCount();
    std::printf("CPU per round, medians in ms: Fotarium %s; all %.1f (%.1f ms on %d cores)\n", fotariumShares.c_str(),
                fotariumTotal, fotariumTotal / cores, cores);
    std::printf("CPU per round, medians in ms: curl round %s; all %.1f (%.1f ms on %d cores)\n", curlShares.c_str(),
                curlTotal, curlTotal / cores, cores);
    double storedTotal = 0;
    const std::string storedShares = medianShares(storedCpu, &storedTotal);
    std::printf("floor: the same tiles with every file already stored (no network): median %.1f ms, %.2fx curl's round; "
                "CPU per round, medians in ms: %s\n",
                median(stored), median(stored) / median(curl), storedShares.c_str());
    double qtImagesTotal = 0;
    const std::string qtImagesShares = medianShares(qtImagesCpu, &qtImagesTotal);
    std::printf("Qt's own means: 36 Images fetching their covers from the server (no disk cache): median %.1f ms "
                "(rounds %.1f to %.1f), %.2fx curl's round, Fotarium %.2fx of it; CPU per round, medians in ms: %s\n",
                median(qtImages), percentile(qtImages, 0), percentile(qtImages, 1), median(qtImages) / median(curl),
                median(fotarium) / median(qtImages), qtImagesShares.c_str());
    printRatio("P4 36 covers cold (Fotarium shown / curl --parallel-max 6), ms", median(fotarium), median(curl), 1.25,
               "medians of 7 alternating rounds");
    return 0;
}
