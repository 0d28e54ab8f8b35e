// One client per user: a later start hands its album link to the running client over a local
// socket and ends; a socket left by a client that died is taken over. Checked with two real
// channels in this process and with the built picvault started as separate processes.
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

#include <sys/socket.h>
#include <sys/un.h>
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
bool handOffFromElsewhere(const QString &name, const QString &message)
{
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QThread> later(QThread::create([name, message, delivered] {
        SingleInstanceChannel channel(name);
        delivered->store(channel.handOff(message, 2000, 5000));
    }));
    later->start();
    if (!QTest::qWaitFor([&] { return later->isFinished(); }, 15000)) {
        later->wait();
        return false;
    }
    return delivered->load();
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
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nobody answers: the client stays on its loading screen, which is all these tests need.
        env.insert(QStringLiteral("FOTARIUM_SERVER_URL"), QStringLiteral("http://127.0.0.1:9"));
        return env;
    }

    // The client's socket, as the client names it for its HOME inside its TMPDIR.
    QString clientSocketPath() const
    {
        return m_home.filePath(QStringLiteral("tmp/") + SingleInstanceChannel::nameForHome(m_home.path()));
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
        QVERIFY(handOffFromElsewhere(first.name(), message));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toString(), message);
    }

    // A line break cannot split one hand-over into two messages.
    void lineBreaksStayInOneMessage()
    {
        SingleInstanceChannel first(freshName());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        QVERIFY(handOffFromElsewhere(first.name(), QStringLiteral("3:4\n5:6")));
        QTest::qWait(100);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toString(), QStringLiteral("3:4 5:6"));
    }

    void nobodyListeningMeansNoHandOff()
    {
        SingleInstanceChannel alone(freshName());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!alone.handOff(QStringLiteral("3:4")));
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
        QVERIFY(handOffFromElsewhere(name, QStringLiteral("1:2")));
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
        QVERIFY(handOffFromElsewhere(name, QStringLiteral("fotarium://album/7/8")));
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

        QVERIFY(!SingleInstanceChannel(first.name()).handOff(QString(SingleInstanceChannel::kMaxMessageBytes, u'x')));

        QLocalSocket silent;
        silent.connectToServer(first.name());
        QVERIFY(silent.waitForConnected(1000));
        silent.write("3:4");
        silent.flush();
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, SingleInstanceChannel::kTimeoutMs + 3000);
        QCOMPARE(received.count(), 0);

        QVERIFY(handOffFromElsewhere(first.name(), QStringLiteral("3:4")));
        QCOMPARE(received.count(), 1);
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

        const QStringList links[] = {{QStringLiteral("--album"), QStringLiteral("3:1024")},
                                     {QStringLiteral("fotarium://album/3/1024")},
                                     {}};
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
        }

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
