// A start that cannot show the window ends the process with the reason on stderr, instead of
// running on with no window and no message. The built picvault is run as from a broken
// installation: a copy of it with a qt.conf beside it whose QML module folder is empty, so
// the Qt Quick Controls the main screen imports are missing and the main screen cannot load.
// A missing window-control service is checked on the entry point itself.
#include "qml_warning_guard.h"
#include "app_entry.h"
#include "platform.h"
#include "platform_registration.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QtTest>

class TestStartUpFailure : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    // The client's environment: a private HOME, offscreen, and a server address nobody answers.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FOTARIUM_SERVER_URL"), QStringLiteral("http://127.0.0.1:9"));
        return env;
    }

    // A copy of picvault whose qt.conf names an empty QML module folder (the platform plug-ins
    // stay where Qt has them); "" when it cannot be made.
    QString installationWithoutQmlModules() const
    {
        const QString folder = m_home.filePath(QStringLiteral("broken-install"));
        QDir().mkpath(folder + QStringLiteral("/qml"));
        const QString binary = folder + QStringLiteral("/picvault");
        if (!QFile::exists(binary) && !QFile::copy(qEnvironmentVariable("FOTARIUM_PICVAULT_BIN"), binary))
            return {};
        QFile conf(folder + QStringLiteral("/qt.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return {};
        conf.write("[Paths]\nPlugins = " + QLibraryInfo::path(QLibraryInfo::PluginsPath).toUtf8() + "\nQmlImports = "
                   + folder.toUtf8() + "/qml\n");
        return binary;
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        QVERIFY(m_home.isValid());
        QDir().mkpath(m_home.filePath(QStringLiteral("tmp")));
        if (qEnvironmentVariableIsEmpty("FOTARIUM_PICVAULT_BIN"))
            QSKIP("picvault was not built");
    }

    void rootThatFailsEndsTheProcessWithItsReason()
    {
        const QString binary = installationWithoutQmlModules();
        QVERIFY(!binary.isEmpty());
        QProcess client;
        client.setProcessEnvironment(clientEnvironment());
        client.start(binary, {});
        QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));
        if (!client.waitForFinished(30000)) {
            client.kill();
            client.waitForFinished();
            QFAIL("picvault kept running without a window");
        }
        const QString errors = QString::fromUtf8(client.readAllStandardError());
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QVERIFY2(client.exitCode() == 1, qPrintable(QStringLiteral("exit code %1: %2").arg(client.exitCode()).arg(errors)));
        QVERIFY2(errors.contains(QStringLiteral("picvault cannot start: the main screen qrc:/Fotarium/MyApp.qml could not be loaded: ")),
                 qPrintable(errors));
        // The reason names the first module the root's imports could not find.
        QVERIFY2(errors.contains(QRegularExpression(QStringLiteral("module \"Qt[A-Za-z.]+\" is not installed"))),
                 qPrintable(errors));
    }

    // The same client, installed properly, starts and keeps running (it is then stopped).
    void healthyStartKeepsRunning()
    {
        QProcess client;
        client.setProcessEnvironment(clientEnvironment());
        client.start(qEnvironmentVariable("FOTARIUM_PICVAULT_BIN"), {});
        QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));
        const bool ended = client.waitForFinished(3000);
        const QString errors = QString::fromUtf8(client.readAllStandardError());
        if (!ended) {
            client.kill();
            client.waitForFinished();
        }
        QVERIFY2(!ended, qPrintable(QStringLiteral("exit code %1: %2").arg(client.exitCode()).arg(errors)));
        QVERIFY2(!errors.contains(QStringLiteral("cannot start")), qPrintable(errors));
    }

    // Without the window-control service the window could never be shown: the entry point
    // says so and loads no root.
    void missingWindowServiceIsReported()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("TMPDIR", m_home.filePath(QStringLiteral("tmp")).toUtf8());
        registerPlatformServices();
        Platform::instance().setWindowControl(nullptr);
        QQmlApplicationEngine engine;
        QString error;
        QVERIFY(!startApplication(engine, &error));
        QVERIFY2(error.contains(QStringLiteral("window-control service")), qPrintable(error));
        QVERIFY(engine.rootObjects().isEmpty());
    }
};

FOTARIUM_QML_TEST_MAIN(TestStartUpFailure)
#include "tst_start_up_failure.moc"
