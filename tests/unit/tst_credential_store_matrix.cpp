// The credential store in every situation a desktop session can be in: an unlocked keyring, a
// bus without a Secret Service, no bus at all, and a keyring that never answers. Each case runs
// this program again as a child inside tests/support/credential_store_env.sh; the child writes
// and reads a secret while a timer measures how long its event loop was ever blocked. The
// secret must never reach a file in the child's home, nor its output.
#include "keychain_credential_store.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int storeTimeoutMs = 1500;

// Child: one write and one read, then a JSON line on stdout with what happened.
int runProbe(const QString &secret)
{
    KeychainCredentialStore store(QStringLiteral("FotariumMatrix"), storeTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 maxGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        maxGap = qMax(maxGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start(20);

    QJsonObject report;
    store.write(QStringLiteral("password"), secret, [&](const CredentialStore::Result &written) {
        report.insert(QStringLiteral("written"), written.ok);
        report.insert(QStringLiteral("writeError"), written.error);
        store.read(QStringLiteral("password"), [&](const CredentialStore::Result &read) {
            report.insert(QStringLiteral("read"), read.ok);
            report.insert(QStringLiteral("same"), read.value == secret);
            report.insert(QStringLiteral("readError"), read.error);
            QTimer::singleShot(100, QCoreApplication::instance(), &QCoreApplication::quit); // a few more ticks
        });
    });
    QCoreApplication::exec();
    report.insert(QStringLiteral("elapsedMs"), clock.elapsed());
    report.insert(QStringLiteral("maxGapMs"), maxGap);
    QTextStream(stdout) << QJsonDocument(report).toJson(QJsonDocument::Compact) << '\n';
    return 0;
}

} // namespace

class TestCredentialStoreMatrix : public QObject
{
    Q_OBJECT

private slots:
    void situations_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("works");
        QTest::addColumn<QString>("errorPart");
        QTest::addRow("unlocked keyring") << "keyring" << true << "";
        QTest::addRow("bus without a Secret Service") << "no-service" << false << "";
        QTest::addRow("no bus") << "no-bus" << false << "";
        QTest::addRow("keyring that never answers") << "frozen" << false << "did not answer in time";
    }

    void situations()
    {
        QFETCH(QString, mode);
        QFETCH(bool, works);
        QFETCH(QString, errorPart);
        QTemporaryDir home;
        const QString secret = QStringLiteral("matrix-secret-%1").arg(QDateTime::currentMSecsSinceEpoch());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FOTARIUM_PROBE_SECRET"), secret);
        env.insert(QStringLiteral("FOTARIUM_TEST_HOME"), home.path());
        child.setProcessEnvironment(env);
        const QString script = qEnvironmentVariable("FOTARIUM_SOURCE_DIR") + QStringLiteral("/tests/support/credential_store_env.sh");
        child.start(script, {mode, QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("exit %1: %2").arg(child.exitCode()).arg(QString::fromUtf8(err.right(3000)))));

        const QList<QByteArray> lines = out.trimmed().split('\n');
        const QJsonObject report = QJsonDocument::fromJson(lines.last()).object();
        QVERIFY2(!report.isEmpty(), out.constData());
        QVERIFY2(report.value("written").toBool() == works, out.constData());
        QVERIFY2((report.value("read").toBool() && report.value("same").toBool()) == works, out.constData());
        if (!works)
            QVERIFY2(!report.value("writeError").toString().isEmpty(), out.constData());
        QVERIFY2(report.value("writeError").toString().contains(errorPart), out.constData());
        // Every situation ends with an answer; our own time-out ends a silent store, and the
        // event loop keeps running while it waits.
        QVERIFY2(report.value("elapsedMs").toInteger() < 2 * storeTimeoutMs + 5000, out.constData());
        if (mode == QLatin1String("frozen"))
            QVERIFY2(report.value("maxGapMs").toInteger() < 500, out.constData());

        // The secret is nowhere in clear: not in any file of the home folder, not in the output.
        QVERIFY(!out.contains(secret.toUtf8()));
        QVERIFY(!err.contains(secret.toUtf8()));
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString secret = qEnvironmentVariable("FOTARIUM_PROBE_SECRET");
    if (!secret.isEmpty())
        return runProbe(secret);
    TestCredentialStoreMatrix test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_credential_store_matrix.moc"
