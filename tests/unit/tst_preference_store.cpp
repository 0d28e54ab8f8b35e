// The preference file under damage and contention: broken files are read as empty and kept
// aside before they are overwritten, an unusable location fails without losing the running
// values, two processes writing at once leave one valid file with every key, and a burst of
// changes is written once while reads see it at once. The file is written on the store's own
// thread: reads, the order of the writes and the waits for them are checked with a write held
// up by the file's lock (the one QSettings takes to merge).
#include "settings_preference_store.h"
#include "setting_util.h"
#include "shared_preferences_util.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace {

constexpr int writesPerProcess = 50;

// Child: writes its own keys one by one, each write flushed to the shared file at once.
int runWriter(const QString &path, const QString &prefix)
{
    SettingsPreferenceStore store(path);
    for (int i = 0; i < writesPerProcess; ++i) {
        store.setString(QStringLiteral("%1%2").arg(prefix).arg(i), QString::number(i));
        store.flush();
    }
    return 0;
}

// Child: changes two keys, the second shortly before the application quits; the store is
// never destroyed, so only the write at quitting can put them into the file.
int runQuitter(const QString &path)
{
    auto *store = new SettingsPreferenceStore(path);
    store->setString(QStringLiteral("time"), QStringLiteral("5"));
    QTimer::singleShot(SettingsPreferenceStore::kFlushDelayMs + 20, [store] {
        store->setString(QStringLiteral("account"), QStringLiteral("quitter"));
        QCoreApplication::quit();
    });
    const int code = QCoreApplication::exec();
    std::fflush(stderr);
    std::_Exit(code);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fileValue(const QString &path, const QString &key)
{
    return QSettings(path, QSettings::IniFormat).value(key).toString();
}

} // namespace

class TestPreferenceStore : public QObject
{
    Q_OBJECT

private slots:
    void brokenFileReadsAsDefaultsAndIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("zero-filled") << QByteArray(4096, '\0');
        QTest::addRow("another file's bytes") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe", 18);
    }

    void brokenFileReadsAsDefaultsAndIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        SettingsPreferenceStore store(path);
        SharedPreferencesUtil::setStore(&store);
        SettingUtil::instance()->init();
        QCOMPARE(SettingUtil::instance()->theme(), 9);
        QCOMPARE(SettingUtil::instance()->brightness(), 2);

        store.setString(QStringLiteral("time"), QStringLiteral("2"));
        store.flush();
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("preferences.ini.broken-*")});
        QCOMPARE(copies.size(), 1);
        QFile copy(dir.filePath(copies.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), content);
        // The new file is valid and holds the new value.
        QSettings reread(path, QSettings::IniFormat);
        QCOMPARE(reread.status(), QSettings::NoError);
        QCOMPARE(reread.value(QStringLiteral("time")).toString(), QStringLiteral("2"));
        SharedPreferencesUtil::setStore(nullptr);
    }

    // A burst of changes: every read sees the new value at once; the file is written once,
    // shortly after the last change, and holds all of them.
    void writesAreGatheredAndReadsSeeThemAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        SettingsPreferenceStore(path).setString(QStringLiteral("theme"), QStringLiteral("1"));
        SettingsPreferenceStore store(path);
        QElapsedTimer burst;
        burst.start();
        for (int i = 0; i < 20; ++i)
            store.setString(QStringLiteral("theme"), QString::number(i));
        store.setBool(QStringLiteral("use_account"), true);
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        store.remove(QStringLiteral("gone"));
        QCOMPARE(store.getString(QStringLiteral("theme"), QString()), QStringLiteral("19"));
        QVERIFY(store.getBool(QStringLiteral("use_account")));
        QVERIFY(!store.contains(QStringLiteral("gone")));
        QCOMPARE(store.getString(QStringLiteral("gone"), QStringLiteral("-")), QStringLiteral("-"));
        QVERIFY(store.hasPendingWrites());
        if (burst.elapsed() < SettingsPreferenceStore::kFlushDelayMs - 50)
            QCOMPARE(fileValue(path, QStringLiteral("theme")), QStringLiteral("1")); // not yet written

        QTRY_VERIFY(!store.hasPendingWrites());
        QCOMPARE(fileValue(path, QStringLiteral("theme")), QStringLiteral("19"));
        QCOMPARE(fileValue(path, QStringLiteral("use_account")), QStringLiteral("true"));
        QVERIFY(!QSettings(path, QSettings::IniFormat).contains(QStringLiteral("gone")));
        QCOMPARE(store.getString(QStringLiteral("theme"), QString()), QStringLiteral("19"));
    }

    // A change not yet written is written when the store goes away (the end of the run).
    void closingWritesWhatIsPending()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        {
            SettingsPreferenceStore store(path);
            store.setString(QStringLiteral("time"), QStringLiteral("4"));
            store.remove(QStringLiteral("account"));
        }
        QCOMPARE(fileValue(path, QStringLiteral("time")), QStringLiteral("4"));
        QCOMPARE(SettingsPreferenceStore(path).getString(QStringLiteral("time"), QString()), QStringLiteral("4"));
    }

    void goodFileIsNotCopied()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        SettingsPreferenceStore(path).setString(QStringLiteral("time"), QStringLiteral("1"));
        SettingsPreferenceStore(path).setString(QStringLiteral("time"), QStringLiteral("2"));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.broken-*")}), QStringList());
    }

    // Another process may write the file after this store opened it: the good file it finds at
    // its first change is no broken one, whatever the store read when it opened.
    void fileWrittenByAnotherProcessSinceOpeningIsNotCopied()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        SettingsPreferenceStore store(path);
        QVERIFY(store.getString(QStringLiteral("other"), QString()).isEmpty()); // read while no file exists
        QProcess otherProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FOTARIUM_PREFERENCE_WRITER"), path + QStringLiteral("|other"));
        otherProcess.setProcessEnvironment(env);
        otherProcess.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(otherProcess.waitForFinished(60000));
        QCOMPARE(otherProcess.exitCode(), 0);

        store.setString(QStringLiteral("time"), QStringLiteral("2"));
        store.flush();
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.broken-*")}), QStringList());
        QSettings result(path, QSettings::IniFormat);
        QCOMPARE(result.value(QStringLiteral("other1")).toString(), QStringLiteral("1"));
        QCOMPARE(result.value(QStringLiteral("time")).toString(), QStringLiteral("2"));
    }

    void unusableLocationKeepsTheRunningValues()
    {
        QTemporaryDir dir;
        // A plain file where the folder should be: nothing can be written beneath it (even as root).
        QFile blocker(dir.filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SettingsPreferenceStore store(dir.filePath(QStringLiteral("config/preferences.ini")));
        store.setString(QStringLiteral("time"), QStringLiteral("3"));
        QCOMPARE(store.getString(QStringLiteral("time"), QString()), QStringLiteral("3"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("config/preferences.ini"))));
    }

    // While a write is held up, reads see every change at once (the newest one where a change
    // in the file's write is changed again), and a later batch lands after the earlier one.
    void readsAndOrderWhileAWriteIsInFlight()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        {
            SettingsPreferenceStore first(path);
            first.setString(QStringLiteral("theme"), QStringLiteral("0"));
            first.setString(QStringLiteral("gone"), QStringLiteral("x"));
        }
        const QByteArray firstFile = fileBytes(path);
        QVERIFY(firstFile.contains("theme=0"));
        SettingsPreferenceStore store(path);
        QLockFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));

        store.setString(QStringLiteral("theme"), QStringLiteral("1"));
        store.setString(QStringLiteral("brightness"), QStringLiteral("3"));
        store.remove(QStringLiteral("gone"));
        QTest::qWait(SettingsPreferenceStore::kFlushDelayMs + 100); // handed over, held by the lock
        QVERIFY(store.hasPendingWrites());
        // Read as bytes: a QSettings of this process on this file would wait for the write.
        QCOMPARE(fileBytes(path), firstFile);
        QCOMPARE(store.getString(QStringLiteral("theme"), QString()), QStringLiteral("1"));
        QCOMPARE(store.getString(QStringLiteral("brightness"), QString()), QStringLiteral("3"));
        QVERIFY(!store.contains(QStringLiteral("gone")));

        store.setString(QStringLiteral("theme"), QStringLiteral("2"));
        store.setString(QStringLiteral("gone"), QStringLiteral("back"));
        QCOMPARE(store.getString(QStringLiteral("theme"), QString()), QStringLiteral("2"));
        QTest::qWait(SettingsPreferenceStore::kFlushDelayMs + 100); // the second batch handed over
        QVERIFY(store.hasPendingWrites());
        QCOMPARE(store.getString(QStringLiteral("theme"), QString()), QStringLiteral("2"));
        QCOMPARE(store.getString(QStringLiteral("gone"), QString()), QStringLiteral("back"));
        QCOMPARE(store.getString(QStringLiteral("brightness"), QString()), QStringLiteral("3"));

        lock.unlock();
        // No read goes back to an older value while the batches land.
        QElapsedTimer landing;
        landing.start();
        while (store.hasPendingWrites() && landing.elapsed() < 10000) {
            QCOMPARE(store.getString(QStringLiteral("theme"), QString()), QStringLiteral("2"));
            QTest::qWait(1);
        }
        QVERIFY(!store.hasPendingWrites());
        QCOMPARE(store.getString(QStringLiteral("theme"), QString()), QStringLiteral("2"));
        QCOMPARE(fileValue(path, QStringLiteral("theme")), QStringLiteral("2"));
        QCOMPARE(fileValue(path, QStringLiteral("gone")), QStringLiteral("back"));
        QCOMPARE(fileValue(path, QStringLiteral("brightness")), QStringLiteral("3"));
    }

    // flush() returns only once the change is in the file, a write already under way included.
    void flushWaitsForTheWriteUnderWay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        SettingsPreferenceStore store(path);
        QLockFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));
        store.setString(QStringLiteral("time"), QStringLiteral("1"));
        QTest::qWait(SettingsPreferenceStore::kFlushDelayMs + 100); // held by the lock
        store.setString(QStringLiteral("account"), QStringLiteral("someone"));
        static constexpr int heldMs = 300;
        QElapsedTimer waited;
        waited.start();
        std::thread releaser([&lock] {
            std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
            lock.unlock();
        });
        store.flush();
        const qint64 elapsed = waited.elapsed();
        releaser.join();
        QVERIFY2(elapsed >= heldMs - 20, qPrintable(QString::number(elapsed)));
        QVERIFY(!store.hasPendingWrites());
        QCOMPARE(fileValue(path, QStringLiteral("time")), QStringLiteral("1"));
        QCOMPARE(fileValue(path, QStringLiteral("account")), QStringLiteral("someone"));
    }

    // The application quitting writes every change (the store itself is never destroyed), and
    // a location that cannot be written is reported.
    void quittingWritesEverything_data()
    {
        QTest::addColumn<bool>("usable");
        QTest::addRow("usable location") << true;
        QTest::addRow("unusable location") << false;
    }

    void quittingWritesEverything()
    {
        QFETCH(bool, usable);
        QTemporaryDir dir;
        if (!usable) {
            QFile blocker(dir.filePath(QStringLiteral("config")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString path = dir.filePath(QStringLiteral("config/preferences.ini"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FOTARIUM_PREFERENCE_QUITTER"), path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray errors = child.readAllStandardError();
        if (usable) {
            QCOMPARE(fileValue(path, QStringLiteral("time")), QStringLiteral("5"));
            QCOMPARE(fileValue(path, QStringLiteral("account")), QStringLiteral("quitter"));
            QVERIFY2(!errors.contains("could not be written"), errors.constData());
        } else {
            QVERIFY(!QFile::exists(path));
            QVERIFY2(errors.contains("Preference store could not be written: " + path.toUtf8()), errors.constData());
        }
    }

    void twoProcessesWritingLeaveAValidStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QList<QProcess *> writers;
        for (const QString prefix : {QStringLiteral("first"), QStringLiteral("second")}) {
            auto *writer = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("FOTARIUM_PREFERENCE_WRITER"), path + QLatin1Char('|') + prefix);
            writer->setProcessEnvironment(env);
            writer->start(QCoreApplication::applicationFilePath(), {});
            writers.append(writer);
        }
        for (QProcess *writer : writers) {
            QVERIFY(writer->waitForFinished(60000));
            QCOMPARE(writer->exitCode(), 0);
            delete writer;
        }
        QSettings result(path, QSettings::IniFormat);
        QCOMPARE(result.status(), QSettings::NoError);
        for (const QString prefix : {QStringLiteral("first"), QStringLiteral("second")}) {
            for (int i = 0; i < writesPerProcess; ++i)
                QCOMPARE(result.value(QStringLiteral("%1%2").arg(prefix).arg(i)).toString(), QString::number(i));
        }
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.broken-*")}), QStringList());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString writer = qEnvironmentVariable("FOTARIUM_PREFERENCE_WRITER");
    if (!writer.isEmpty())
        return runWriter(writer.section(QLatin1Char('|'), 0, 0), writer.section(QLatin1Char('|'), 1));
    const QString quitter = qEnvironmentVariable("FOTARIUM_PREFERENCE_QUITTER");
    if (!quitter.isEmpty())
        return runQuitter(quitter);
    TestPreferenceStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preference_store.moc"
