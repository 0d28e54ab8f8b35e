// One client per user: a later start hands its album link to the running client over a local
// socket and ends; a socket left by a client that died is taken over. The socket lies in a
// folder only the user may enter, and both ends talk only to a process of the same user, so a
// squatter hears nothing. Checked with real channels in this process, with processes of
// another user (when the tests run as root), and with the built picvault started as separate
// processes.
#include "album_link.h"
#include "single_instance_channel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

#include <functional>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A socket file nobody listens on, as a client killed without cleaning up leaves it.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (size_t(bytes.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// Hands a message over from a worker thread (the answer comes from this thread's event loop,
// which must keep running meanwhile), as a second process would.
using HandOff = SingleInstanceChannel::HandOff;

HandOff handOffFromElsewhere(const QString &name, const QString &message, std::optional<uid_t> peerUser = {})
{
    auto outcome = std::make_shared<std::atomic<HandOff>>(HandOff::NotTaken);
    std::unique_ptr<QThread> later(QThread::create([name, message, outcome, peerUser] {
        SingleInstanceChannel channel(name);
        if (peerUser)
            channel.setPeerUser(*peerUser);
        outcome->store(channel.handOff(message, 2000, 5000));
    }));
    later->start();
    if (!QTest::qWaitFor([&] { return later->isFinished(); }, 15000)) {
        later->wait();
        return HandOff::NotTaken;
    }
    return outcome->load();
}

bool delivered(const QString &name, const QString &message)
{
    return handOffFromElsewhere(name, message) == HandOff::Taken;
}

constexpr uid_t kNobody = 65534;

// Runs `job` in a child process as the user `uid` (the caller must be root) and hands back
// what it wrote to `out` once it ended; `ready` is signalled by the child through the pipe's
// first byte. Only plain system calls run in the child.
struct Child {
    pid_t pid = -1;
    int pipe = -1;
};

Child runAs(uid_t uid, const std::function<void(int out)> &job)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        job(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads what the child wrote until it closes its end, then reaps it.
QByteArray finish(Child child)
{
    QByteArray out;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(child.pipe, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    ::close(child.pipe);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    return out;
}

// Waits (at most 5 s) for the child's first byte: its sign that it is ready.
bool waitReady(const Child &child)
{
    pollfd poll{child.pipe, POLLIN, 0};
    char ready = 0;
    return ::poll(&poll, 1, 5000) == 1 && ::read(child.pipe, &ready, 1) == 1 && ready == 'r';
}

// Fills a socket address for `path`; false when it does not fit.
bool addressOf(const QString &path, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (size_t(bytes.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

QString modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? QString::number(info.st_mode & 0777, 8) : QString();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    int m_names = 0;

    QString freshName() { return QStringLiteral("fotarium-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_names); }

    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nobody answers: the client stays on its loading screen, which is all these tests need.
        env.insert(QStringLiteral("FOTARIUM_SERVER_URL"), QStringLiteral("http://127.0.0.1:9"));
        return env;
    }

    // The client's socket, in its private runtime folder.
    QString clientSocketPath() const
    {
        return m_home.filePath(QStringLiteral("run/fotarium.socket"));
    }

    bool clientListens() const
    {
        QLocalSocket probe;
        probe.connectToServer(clientSocketPath());
        const bool connected = probe.waitForConnected(200);
        probe.abort();
        return connected;
    }

    static void stop(QProcess &client)
    {
        if (client.state() != QProcess::NotRunning) {
            client.kill();
            client.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QDir().mkpath(m_home.filePath(QStringLiteral("tmp")));
        QDir().mkpath(m_home.filePath(QStringLiteral("run")));
        QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // What the later start hands over is what the first one receives, whole.
    void messageReachesTheFirstClient_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addRow("url") << "fotarium://album/3/1024";
        QTest::addRow("terminal form") << "3:1024";
        QTest::addRow("no link") << "";
        QTest::addRow("malformed, Chinese") << QStringLiteral("fotarium://album/写真/1");
    }

    void messageReachesTheFirstClient()
    {
        QFETCH(QString, message);
        SingleInstanceChannel first(freshName());
        QVERIFY2(first.listen(), qPrintable(first.error()));
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        QVERIFY(delivered(first.name(), message));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toString(), message);
    }

    // A line break cannot split one hand-over into two messages.
    void lineBreaksStayInOneMessage()
    {
        SingleInstanceChannel first(freshName());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        QVERIFY(delivered(first.name(), QStringLiteral("3:4\n5:6")));
        QTest::qWait(100);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toString(), QStringLiteral("3:4 5:6"));
    }

    void nobodyListeningMeansNoHandOff()
    {
        SingleInstanceChannel alone(freshName());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(alone.handOff(QStringLiteral("3:4")), HandOff::NobodyListening);
        QVERIFY(clock.elapsed() < 2000);
    }

    void secondListenerIsRefusedWhileTheFirstRuns()
    {
        const QString name = freshName();
        SingleInstanceChannel first(name);
        QVERIFY(first.listen());
        SingleInstanceChannel second(name);
        QVERIFY(!second.listen());
        QVERIFY(first.isListening());
        QVERIFY(delivered(name, QStringLiteral("1:2")));
    }

    void staleSocketIsTakenOver()
    {
        const QString name = freshName();
        const QString path = QDir(QDir::tempPath()).filePath(name);
        QVERIFY(leaveStaleSocket(path));
        QVERIFY(QFileInfo::exists(path));
        SingleInstanceChannel first(name);
        QVERIFY2(first.listen(), qPrintable(first.error()));
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        QVERIFY(delivered(name, QStringLiteral("fotarium://album/7/8")));
        QCOMPARE(received.count(), 1);
    }

    // A message past the limit, or a client that never finishes its line, is dropped and the
    // channel still serves the next one.
    void oversizedOrSilentClientsAreDropped()
    {
        SingleInstanceChannel first(freshName());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);

        QLocalSocket flood;
        flood.connectToServer(first.name());
        QVERIFY(flood.waitForConnected(1000));
        flood.write(QByteArray(SingleInstanceChannel::kMaxMessageBytes + 10, 'x'));
        flood.flush();
        QTRY_COMPARE(flood.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);

        QCOMPARE(SingleInstanceChannel(first.name()).handOff(QString(SingleInstanceChannel::kMaxMessageBytes, u'x')),
                 HandOff::TooLong);

        QLocalSocket silent;
        silent.connectToServer(first.name());
        QVERIFY(silent.waitForConnected(1000));
        silent.write("3:4");
        silent.flush();
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, SingleInstanceChannel::kTimeoutMs + 3000);
        QCOMPARE(received.count(), 0);

        QVERIFY(delivered(first.name(), QStringLiteral("3:4")));
        QCOMPARE(received.count(), 1);
    }

    // Where the channel's socket may lie: the runtime folder only when it is the user's own and
    // closed to others; else a private folder made in the temporary folder; else one in the
    // home folder. A folder someone else made, opened or linked is passed over.
    void privateFolderIsChosenSafely_data()
    {
        QTest::addColumn<QString>("runtime");  // private, none, missing, open, link, foreign
        QTest::addColumn<QString>("temp");     // fresh, open, link, foreign
        QTest::addColumn<QString>("expected"); // runtime, temp, home
        QTest::addRow("runtime folder private") << "private" << "fresh" << "runtime";
        QTest::addRow("no runtime folder given") << "none" << "fresh" << "temp";
        QTest::addRow("runtime folder missing") << "missing" << "fresh" << "temp";
        QTest::addRow("runtime folder open to all") << "open" << "fresh" << "temp";
        QTest::addRow("runtime folder a link to a private one") << "link" << "fresh" << "temp";
        QTest::addRow("runtime folder of another user") << "foreign" << "fresh" << "temp";
        QTest::addRow("temporary place made open by someone") << "none" << "open" << "home";
        QTest::addRow("temporary place a link") << "none" << "link" << "home";
        QTest::addRow("temporary place of another user") << "none" << "foreign" << "home";
    }

    void privateFolderIsChosenSafely()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, temp);
        QFETCH(QString, expected);
        if ((runtime == "foreign" || temp == "foreign") && ::geteuid() != 0)
            QSKIP("needs root to make a folder of another user");
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QDir dir(base.path());
        const QString tempDir = dir.filePath("tmp");
        const QString homeDir = dir.filePath("home");
        QVERIFY(QDir().mkpath(tempDir) && QDir().mkpath(homeDir));
        QVERIFY(QFile::setPermissions(tempDir, QFileDevice::Permissions(0x7777))); // like /tmp, minus the sticky bit
        const QString privateOne = dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(privateOne));
        QVERIFY(QFile::setPermissions(privateOne, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        auto prepare = [&](const QString &path, const QString &state) {
            if (state == "none" || state == "missing" || state == "fresh")
                return true;
            if (state == "link")
                return QFile::link(privateOne, path);
            if (!QDir().mkpath(path))
                return false;
            if (state == "private")
                return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
            if (state == "open")
                return ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
            return ::chmod(QFile::encodeName(path).constData(), 0700) == 0
                && ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
        };
        const QString runtimeDir = runtime == "none" ? QString() : dir.filePath("run");
        QVERIFY(prepare(dir.filePath("run"), runtime));
        const QString tempPlace = QDir(tempDir).filePath(QStringLiteral("fotarium-%1").arg(::geteuid()));
        QVERIFY(prepare(tempPlace, temp));

        QString error;
        const QString chosen = SingleInstanceChannel::privateFolder(runtimeDir, tempDir, homeDir, &error);
        const QString want = expected == "runtime" ? dir.filePath("run")
            : expected == "temp"                   ? tempPlace
                                                   : QDir(homeDir).filePath(QStringLiteral(".cache/fotarium-run-%1").arg(::geteuid()));
        QVERIFY2(chosen == want, qPrintable(chosen + " / " + error));
        QCOMPARE(modeOf(chosen), QStringLiteral("700"));
        QVERIFY(SingleInstanceChannel::isPrivateFolder(chosen, false));
        // A missing runtime folder belongs to the session: it is never made here.
        if (runtime == "missing")
            QVERIFY(!QFileInfo::exists(runtimeDir));
    }

    // Squatters where the socket could be looked for (a runtime folder open to all, the
    // temporary place made open beforehand) hear nothing: the channel lies elsewhere, and a
    // later start reaches the real first client.
    void squattingSocketsHearNothing()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QDir dir(base.path());
        QVERIFY(QDir().mkpath(dir.filePath("run")) && QDir().mkpath(dir.filePath("tmp/fotarium-%1").arg(::geteuid()))
                && QDir().mkpath(dir.filePath("home")));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("run")).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("tmp/fotarium-%1").arg(::geteuid())).constData(), 0777) == 0);
        QList<std::shared_ptr<QLocalServer>> squatters;
        int heard = 0;
        for (const QString &place : {dir.filePath("run/fotarium.socket"),
                                     dir.filePath(QStringLiteral("tmp/fotarium-%1/fotarium.socket").arg(::geteuid()))}) {
            auto squatter = std::make_shared<QLocalServer>();
            QVERIFY2(squatter->listen(place), qPrintable(squatter->errorString()));
            connect(squatter.get(), &QLocalServer::newConnection, this, [&heard] { ++heard; });
            squatters << squatter;
        }

        const QString folder = SingleInstanceChannel::privateFolder(dir.filePath("run"), dir.filePath("tmp"),
                                                                    dir.filePath("home"));
        QVERIFY(folder.startsWith(dir.filePath("home")));
        const QString path = QDir(folder).filePath("fotarium.socket");
        SingleInstanceChannel first(path);
        QVERIFY2(first.listen(), qPrintable(first.error()));
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        QVERIFY(delivered(path, QStringLiteral("3:4")));
        QCOMPARE(received.count(), 1);
        QTest::qWait(100);
        QCOMPARE(heard, 0);
    }

    // Each end asks the kernel who is at the other end and talks only to its own user: a
    // listener of another user gets no link, and a sender of another user is not heard.
    // Here "another user" is what the channel is told to expect; the next test uses a real one.
    void peerOfAnotherUserIsRefused()
    {
        SingleInstanceChannel first(freshName());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        QCOMPARE(handOffFromElsewhere(first.name(), QStringLiteral("3:4"), ::geteuid() + 1), HandOff::WrongPeer);
        first.setPeerUser(::geteuid() + 1);
        QCOMPARE(handOffFromElsewhere(first.name(), QStringLiteral("3:4")), HandOff::NotTaken);
        QTest::qWait(100);
        QCOMPARE(received.count(), 0);
        first.setPeerUser(::geteuid());
        QVERIFY(delivered(first.name(), QStringLiteral("3:4")));
        QCOMPARE(received.count(), 1);
    }

    // The same with a process that really runs as another user (nobody), both ways, even with
    // the socket files open to all: a squatting listener reads nothing of the link, and a
    // sender gets neither an answer nor a hearing.
    void processOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a process as another user");
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0777) == 0);

        // A squatter of another user listening where a start looks.
        const QString squatPath = QDir(base.path()).filePath("squat.socket");
        sockaddr_un address;
        QVERIFY(addressOf(squatPath, &address));
        Child squatter = runAs(kNobody, [address](int out) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
                || ::chmod(address.sun_path, 0777) != 0 || ::listen(fd, 4) != 0)
                ::_exit(3);
            (void)!::write(out, "r", 1);
            pollfd poll{fd, POLLIN, 0};
            if (::poll(&poll, 1, 5000) != 1)
                ::_exit(4);
            const int peer = ::accept(fd, nullptr, nullptr);
            char buffer[4096];
            ssize_t total = 0;
            pollfd wait{peer, POLLIN, 0};
            while (::poll(&wait, 1, 1000) == 1) {
                const ssize_t n = ::read(peer, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                total += n;
            }
            const QByteArray said = QByteArray::number(qint64(total));
            (void)!::write(out, said.constData(), size_t(said.size()));
        });
        QVERIFY(squatter.pid > 0);
        QVERIFY(waitReady(squatter));
        SingleInstanceChannel start(squatPath);
        QCOMPARE(start.handOff(QStringLiteral("fotarium://album/3/4")), HandOff::WrongPeer);
        QCOMPARE(finish(squatter), QByteArray("0")); // connected, read not a byte

        // A sender of another user at a first client whose socket is open to all.
        const QString ownPath = QDir(base.path()).filePath("own.socket");
        SingleInstanceChannel first(ownPath);
        QVERIFY(first.listen());
        QVERIFY(::chmod(QFile::encodeName(ownPath).constData(), 0777) == 0);
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        QVERIFY(addressOf(ownPath, &address));
        Child sender = runAs(kNobody, [address](int out) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                ::_exit(3);
            (void)!::write(fd, "3:4\n", 4);
            char answer[16] = {};
            pollfd wait{fd, POLLIN, 0};
            ssize_t n = 0;
            if (::poll(&wait, 1, 4000) == 1)
                n = ::read(fd, answer, sizeof answer - 1);
            (void)!::write(out, n > 0 ? answer : "nothing", n > 0 ? size_t(n) : 7);
        });
        QVERIFY(sender.pid > 0);
        // The sender runs while this thread's event loop serves the channel.
        QByteArray heard;
        std::unique_ptr<QThread> reader(QThread::create([&] { heard = finish(sender); }));
        reader->start();
        QTRY_VERIFY_WITH_TIMEOUT(reader->isFinished(), 10000);
        QCOMPARE(heard, QByteArray("nothing"));
        QCOMPARE(received.count(), 0);
    }

    // The built client: a second start hands its link over and ends with 0 while the first
    // keeps running; after the first was killed, the next start takes its place.
    void secondClientHandsItsLinkToTheFirst()
    {
        const QString binary = qEnvironmentVariable("FOTARIUM_PICVAULT_BIN");
        if (binary.isEmpty())
            QSKIP("picvault was not built");
        QProcess first;
        first.setProcessEnvironment(clientEnvironment());
        first.start(binary, {});
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(clientListens() || first.state() == QProcess::NotRunning, 20000);
        QVERIFY2(first.state() == QProcess::Running, first.readAllStandardError().constData());

        // The last: a link longer than the channel takes, refused with the link's message by
        // the start that was given it and handed on cut (the running client refuses it too).
        const QString overLong = QStringLiteral("fotarium://album/3/") + QString(3 * SingleInstanceChannel::kMaxMessageBytes, u'9');
        const QStringList links[] = {{QStringLiteral("--album"), QStringLiteral("3:1024")},
                                     {QStringLiteral("fotarium://album/3/1024")},
                                     {},
                                     {overLong}};
        for (const QStringList &arguments : links) {
            QProcess second;
            second.setProcessEnvironment(clientEnvironment());
            second.start(binary, arguments);
            QVERIFY(second.waitForStarted());
            if (!second.waitForFinished(20000)) {
                stop(second);
                stop(first);
                QFAIL(qPrintable(QStringLiteral("a second client kept running: %1").arg(arguments.join(u' '))));
            }
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(first.state(), QProcess::Running);
            if (arguments == QStringList{overLong}) {
                const QString said = QString::fromUtf8(second.readAllStandardError());
                QVERIFY2(said.contains(AlbumLink::message(AlbumLink::Error::TooLong)), qPrintable(said));
            }
        }
        QVERIFY(clientListens());

        // Killed, the first leaves its socket behind; the next start removes it and runs.
        first.kill();
        QVERIFY(first.waitForFinished(5000));
        QVERIFY(QFileInfo::exists(clientSocketPath()));
        QVERIFY(!clientListens());
        QProcess next;
        next.setProcessEnvironment(clientEnvironment());
        next.start(binary, {QStringLiteral("--album"), QStringLiteral("5:6")});
        QVERIFY(next.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(clientListens() || next.state() == QProcess::NotRunning, 20000);
        QCOMPARE(next.state(), QProcess::Running);
        QProcess after;
        after.setProcessEnvironment(clientEnvironment());
        after.start(binary, {QStringLiteral("fotarium://album/5/6")});
        QVERIFY(after.waitForFinished(20000));
        QCOMPARE(after.exitCode(), 0);
        QCOMPARE(next.state(), QProcess::Running);
        stop(next);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
