// The built client stopped by SIGTERM (a session logging out) or SIGINT (Ctrl+C) inside the
// 300 ms in which the preference store gathers its writes: the client quits through its event
// loop, and what it had written to the store is in the file afterwards.
//
// The write is one the client makes by itself at start: a stored browsing history that is no
// JSON array is kept under its backup key while the lists load, right before the device check
// of the remembered login. The client talks to fotarium-server through a small forwarder in
// this test, which sees the device check go out (the write has just been made) and sends the
// signal at that moment; the server holds the check's answer back, so nothing else happens.
#include "qml_warning_guard.h"
#include "fotarium_server.h"
#include "settings_preference_store.h"

#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Passes bytes both ways between each client connection and the upstream port, and tells
// when the client has sent a given text.
class Forwarder : public QTcpServer
{
    Q_OBJECT

public:
    Forwarder(quint16 upstream, QByteArray watched) : m_upstream(upstream), m_watched(std::move(watched))
    {
        connect(this, &QTcpServer::newConnection, this, &Forwarder::forward);
        listen(QHostAddress::LocalHost, 0);
    }

signals:
    void seen();

private:
    void forward()
    {
        while (QTcpSocket *client = nextPendingConnection()) {
            auto *server = new QTcpSocket(client);
            server->connectToHost(QHostAddress::LocalHost, m_upstream);
            auto pending = std::make_shared<QByteArray>();
            connect(client, &QTcpSocket::readyRead, this, [this, client, server, pending] {
                const QByteArray bytes = client->readAll();
                if (bytes.contains(m_watched))
                    emit seen();
                if (server->state() == QAbstractSocket::ConnectedState)
                    server->write(bytes);
                else
                    pending->append(bytes);
            });
            connect(server, &QTcpSocket::connected, this, [server, pending] {
                server->write(*pending);
                pending->clear();
            });
            connect(server, &QTcpSocket::readyRead, this, [client, server] { client->write(server->readAll()); });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        }
    }

    quint16 m_upstream;
    QByteArray m_watched;
};

} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private:
    FotariumServer m_server;

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        if (qEnvironmentVariableIsEmpty("FOTARIUM_PICVAULT_BIN") || !FotariumServer::available())
            QSKIP("picvault or fotarium-server was not built");
        // The device check is answered only after the signal has done its work.
        m_server.setConfig(QJsonObject{{"faults", QJsonObject{{"/CheckUDID", QJsonObject{{"delay_ms", 20000}}}}}});
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void storeIsWrittenWhenTheClientIsStopped_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addRow("SIGTERM") << int(SIGTERM);
        QTest::addRow("SIGINT") << int(SIGINT);
    }

    void storeIsWrittenWhenTheClientIsStopped()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString config = home.filePath(QStringLiteral("config"));
        QDir().mkpath(home.filePath(QStringLiteral("tmp")));

        // Where the client's store lives under this home (the host's organisation and name).
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        const QString organisation = QCoreApplication::organizationName();
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("Fotarium"));
        QCoreApplication::setApplicationName(QStringLiteral("Fotarium"));
        const QString storePath = SettingsPreferenceStore::defaultFilePath();
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(name);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        {
            QDir().mkpath(QFileInfo(storePath).absolutePath());
            QSettings store(storePath, QSettings::IniFormat);
            store.setValue(QStringLiteral("account"), QStringLiteral("signal_user"));
            store.setValue(QStringLiteral("HistoryImage"), QStringLiteral("no list at all"));
            store.sync();
            QCOMPARE(store.status(), QSettings::NoError);
        }

        Forwarder forwarder(quint16(m_server.port()), QByteArrayLiteral("POST /CheckUDID "));
        QVERIFY(forwarder.isListening());
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FOTARIUM_SERVER_URL"), QStringLiteral("http://127.0.0.1:%1").arg(forwarder.serverPort()));
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        QElapsedTimer sinceCheck;
        connect(&forwarder, &Forwarder::seen, &client, [&] {
            if (sinceCheck.isValid())
                return;
            sinceCheck.start();
            ::kill(pid_t(client.processId()), signalNumber);
        });
        client.start(qEnvironmentVariable("FOTARIUM_PICVAULT_BIN"), {});
        QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));
        const bool signalled = QTest::qWaitFor([&] { return sinceCheck.isValid(); }, 30000);
        const bool ended = QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 15000);
        if (!ended) {
            client.kill();
            client.waitForFinished();
        }
        QVERIFY2(signalled, "the client never made its device check");
        QVERIFY2(ended, "the client kept running after the signal");
        QVERIFY2(client.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("the client was ended by the signal itself (%1)").arg(client.exitCode())));
        QCOMPARE(client.exitCode(), 0);

        // What the client wrote moments before the signal reached the file.
        QSettings store(storePath, QSettings::IniFormat);
        QCOMPARE(store.value(QStringLiteral("HistoryImage.unreadable")).toString(), QStringLiteral("no list at all"));
        QCOMPARE(store.value(QStringLiteral("account")).toString(), QStringLiteral("signal_user"));
    }
};

FOTARIUM_QML_TEST_MAIN(TestTerminationSignals)
#include "tst_termination_signals.moc"
