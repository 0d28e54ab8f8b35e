// The platform credential store for real: gnome-keyring's Secret Service on a private bus.
// FOTARIUM_TEST_NEEDS_KEYRING
#include "keychain_credential_store.h"

#include <QtTest>

// Writes, reads and removes entries through the store's callback interface, each call turned into
// a blocking one by a shared helper, so a step starts only after the previous one has answered or
// timed out.
class TestCredentialStore : public QObject
{
    Q_OBJECT

private:
    static CredentialStore::Result wait(const std::function<void(CredentialStore::Callback)> &operation)
    {
        std::optional<CredentialStore::Result> result;
        operation([&](const CredentialStore::Result &r) { result = r; });
        // Runs the event loop while waiting, so an answer delivered later through it can still
        // arrive; one given inside the call itself ends the wait at once.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return CredentialStore::Result{false, {}, QStringLiteral("no answer"), false};
        return *result;
    }

private slots:
    void roundTrip()
    {
        KeychainCredentialStore store(QStringLiteral("FotariumTest"));
        // Non-ASCII text shows an encoding loss, and the milliseconds keep a value left by an
        // earlier run from passing as this one.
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
        // A time-out also has ok false, so only this flag proves that the entry is gone.
        QVERIFY(gone.notFound);
        QVERIFY(!gone.error.contains(secret));
    }

    void removingAMissingItemSucceeds()
    {
        KeychainCredentialStore store(QStringLiteral("FotariumTest"));
        // Removal is idempotent: a key with no entry must still report ok.
        const auto removed = wait([&](auto done) { store.remove(QStringLiteral("never-written"), done); });
        QVERIFY2(removed.ok, qPrintable(removed.error));
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credential_store.moc"
