// The platform credential store for real: gnome-keyring's Secret Service on a private bus.
// An operation that timed out while the keyring was stopped (SIGSTOP) changes nothing once the
// keyring runs again.
// FOTARIUM_TEST_NEEDS_KEYRING
#include "keychain_credential_store.h"

#include <QtTest>

#include <csignal>
#include <sys/types.h>

// Each slot runs callback-based store operations through wait(), which turns them into blocking
// calls that return a Result, and then reads the item back to see what the keyring really holds.
// The slots share no members, only the keyring itself, under one service name. The time-out slot
// also needs the keyring's process id from the environment, because it stops and continues that
// process around its operations.
class TestCredentialStore : public QObject
{
    Q_OBJECT

private:
    // The callback fills the optional while qWaitFor runs the event loop; a callback made at once
    // inside `operation` works too, as the condition then holds from the start. After 15 s the
    // caller gets a failed Result whose error reads "no answer".
    static CredentialStore::Result wait(const std::function<void(CredentialStore::Callback)> &operation)
    {
        std::optional<CredentialStore::Result> result;
        operation([&](const CredentialStore::Result &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return CredentialStore::Result{false, {}, QStringLiteral("no answer"), false};
        return *result;
    }

private slots:
    void roundTrip()
    {
        KeychainCredentialStore store(QStringLiteral("FotariumTest"));
        // Non-ASCII text shows that the encoding survives the round trip, and the time in it keeps
        // a value left by an earlier run from passing the comparison.
        const QString secret = QStringLiteral("pässwörd-密码-%1").arg(QDateTime::currentMSecsSinceEpoch());

        const auto written = wait([&](auto done) { store.write(QStringLiteral("password"), secret, done); });
        QVERIFY2(written.ok, qPrintable(written.error));

        const auto read = wait([&](auto done) { store.read(QStringLiteral("password"), done); });
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.value, secret);

        const auto removed = wait([&](auto done) { store.remove(QStringLiteral("password"), done); });
        QVERIFY2(removed.ok, qPrintable(removed.error));

        const auto gone = wait([&](auto done) { store.read(QStringLiteral("password"), done); });
        QVERIFY(!gone.ok);
        // A missing item must be told apart from a store that failed, so `ok` being false is not
        // enough.
        QVERIFY(gone.notFound);
        QVERIFY(!gone.error.contains(secret));
    }

    // While the keyring is stopped, each operation listed times out (the caller is told it
    // failed); once it runs again, the item holds what it held before them.
    void timedOutOperationsChangeNothingLater_data()
    {
        QTest::addColumn<QStringList>("operations"); // "write:<value>" or "remove"
        QTest::addRow("a write") << QStringList{"write:new-secret"};
        QTest::addRow("a removal") << QStringList{"remove"};
        QTest::addRow("a write, and one waiting behind it") << QStringList{"write:first", "write:second"};
        QTest::addRow("a write, then a removal waiting") << QStringList{"write:first", "remove"};
    }

    void timedOutOperationsChangeNothingLater()
    {
        QFETCH(QStringList, operations);
        const pid_t keyring = pid_t(qEnvironmentVariableIntValue("FOTARIUM_KEYRING_PID"));
        // An unset variable reads as 0, and kill() with 0 or a negative id would signal a whole
        // process group instead of the keyring.
        if (keyring <= 0)
            QSKIP("the keyring's process is not known (run under tests/support/with_keyring.sh)");
        KeychainCredentialStore store(QStringLiteral("FotariumTest"), 700);
        const QString item = QStringLiteral("late-%1").arg(QTest::currentDataTag());
        const auto written = wait([&](auto done) { store.write(item, QStringLiteral("old-secret"), done); });
        QVERIFY2(written.ok, qPrintable(written.error));

        // A stopped process keeps its bus connection, so requests go unanswered instead of being
        // refused.
        QCOMPARE(::kill(keyring, SIGSTOP), 0);
        QList<std::optional<CredentialStore::Result>> results(operations.size());
        for (int i = 0; i < operations.size(); ++i) {
            // `i` is captured by value because the callback can run after the loop has moved on.
            // Nothing waits between the operations, so the second is issued while the first is
            // still pending.
            auto done = [&results, i](const CredentialStore::Result &r) { results[i] = r; };
            if (operations[i].startsWith(QLatin1String("write:")))
                store.write(item, operations[i].mid(6), done);
            else
                store.remove(item, done);
        }
        // The outcome is only stored here: a failing QVERIFY returns from the function, which
        // would leave the keyring stopped for the slots that follow.
        const bool answered = QTest::qWaitFor([&] {
            return std::all_of(results.cbegin(), results.cend(), [](const auto &r) { return r.has_value(); });
        }, 5000);
        ::kill(keyring, SIGCONT);
        QVERIFY(answered);
        for (const auto &result : results) {
            QVERIFY(!result->ok);
            QVERIFY2(result->error.contains(QStringLiteral("did not answer in time")), qPrintable(result->error));
        }

        // The keyring runs again: what was on its way ends, and the item is as it was.
        const auto read = wait([&](auto done) { store.read(item, done); });
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.value, QStringLiteral("old-secret"));
        QTest::qWait(500);
        // A second store object reads the item, so the answer cannot come from state held in
        // `store`. This temporary is destroyed as soon as read() returns, so a later answer must
        // still reach `done` without it.
        const auto later = wait([&](auto done) { KeychainCredentialStore(QStringLiteral("FotariumTest")).read(item, done); });
        QVERIFY2(later.ok, qPrintable(later.error));
        QCOMPARE(later.value, QStringLiteral("old-secret"));
        // And the store goes on working.
        QVERIFY(wait([&](auto done) { store.remove(item, done); }).ok);
        QVERIFY(wait([&](auto done) { store.read(item, done); }).notFound);
    }

    void removingAMissingItemSucceeds()
    {
        KeychainCredentialStore store(QStringLiteral("FotariumTest"));
        const auto removed = wait([&](auto done) { store.remove(QStringLiteral("never-written"), done); });
        QVERIFY2(removed.ok, qPrintable(removed.error));
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credential_store.moc"
