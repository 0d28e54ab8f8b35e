// What the built client writes to its terminal in a normal session: the start against a
// working server up to the image servers' list. A release build writes nothing at all, not
// even the loading screen's build note (QML's console.log); a Debug build keeps its
// development logging, which also shows that this test sees what the client writes.
#include "fotarium_server.h"
#include "log_printer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestConsoleOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("FOTARIUM_PICVAULT_BIN") || !FotariumServer::available())
            QSKIP("picvault or fotarium-server was not built");
    }

    void normalSessionWritesOnlyInDevelopmentBuilds()
    {
        FotariumServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));

        // A desktop user's session: a home of its own, a runtime folder, the user's own logging
        // rules left unset.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString runtime = home.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("tmp"))));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FOTARIUM_SERVER_URL"), server.baseUrl());
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QT_DEBUG_PLUGINS"));

        QProcess client;
        client.setProcessEnvironment(env);
        // Unbuffered, so that what the client wrote is there when it is stopped.
        client.start(QStringLiteral("stdbuf"), {QStringLiteral("-o0"), QStringLiteral("-e0"),
                                                qEnvironmentVariable("FOTARIUM_PICVAULT_BIN")});
        QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));

        // The loading screen has asked for everything it shows before the image servers'
        // list once the models are in; the list then builds.
        QElapsedTimer timer;
        timer.start();
        while (!server.log().contains("POST /GetModelList") && timer.elapsed() < 60000
               && client.state() == QProcess::Running)
            QTest::qWait(100);
        const bool reachedList = server.log().contains("POST /GetModelList");
        QTest::qWait(2000);
        const bool kept = client.state() == QProcess::Running;
        client.terminate();
        if (!client.waitForFinished(10000)) {
            client.kill();
            client.waitForFinished();
        }
        const QString out = QString::fromUtf8(client.readAllStandardOutput());
        const QString err = QString::fromUtf8(client.readAllStandardError());
        QVERIFY2(kept, qPrintable(QStringLiteral("the client ended: %1").arg(err)));
        QVERIFY2(reachedList, qPrintable(QString::fromUtf8(server.log())));

        if (LogPrinter::enabled()) {
            QVERIFY2(err.contains(QStringLiteral("LoadDataPage-build")), qPrintable(err));
        } else {
            QVERIFY2(out.isEmpty(), qPrintable(out));
            QVERIFY2(err.isEmpty(), qPrintable(err));
        }
    }
};

QTEST_GUILESS_MAIN(TestConsoleOutput)
#include "tst_console_output.moc"
