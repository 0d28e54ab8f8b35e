/*
 * Reads, writes and removes credentials through QtKeychain without blocking. Each operation
 * creates its own job and passes it to runJob, which starts it together with a timer. Whichever
 * finishes first delivers the result to the caller's callback, so an unresponsive store ends in an
 * error instead of an endless wait.
 */
#include "keychain_credential_store.h"

#include <QCoreApplication>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// Runs a QtKeychain job and calls `done` exactly once: on the job's end or at the time-out.
void runJob(QKeychain::Job *job, int timeoutMs, CredentialStore::Callback done,
            std::function<CredentialStore::Result(QKeychain::Job *)> collect)
{
    // Shared by both handlers, since it has to outlive this function; the first one to run sets it
    // and the other then does nothing.
    auto finishedOnce = std::make_shared<bool>(false);
    // As a child of the job, the timer is destroyed with it.
    auto timer = new QTimer(job);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, qApp, [job, finishedOnce, done] {
        if (*finishedOnce)
            return;
        *finishedOnce = true;
        CredentialStore::Result result;
        result.error = QStringLiteral("credential store did not answer in time");
        // Drops the job's connections, so a late answer no longer reaches the handler below.
        job->disconnect();
        done(result);
    });
    QObject::connect(job, &QKeychain::Job::finished, qApp, [finishedOnce, done, collect](QKeychain::Job *j) {
        if (*finishedOnce)
            return;
        *finishedOnce = true;
        done(collect(j));
    });
    job->setAutoDelete(true);
    timer->start(timeoutMs);
    job->start();
}

// A missing entry sets notFound but also counts as not ok, with the error text filled in; callers
// that accept it must say so.
CredentialStore::Result baseResult(QKeychain::Job *job)
{
    CredentialStore::Result result;
    result.ok = job->error() == QKeychain::NoError;
    result.notFound = job->error() == QKeychain::EntryNotFound;
    if (!result.ok)
        result.error = job->errorString();
    return result;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

void KeychainCredentialStore::read(const QString &item, Callback done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(item);
    runJob(job, m_timeoutMs, std::move(done), [](QKeychain::Job *j) {
        CredentialStore::Result result = baseResult(j);
        // The cast holds because this function is only handed the ReadPasswordJob created above.
        if (result.ok)
            result.value = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
        return result;
    });
}

void KeychainCredentialStore::write(const QString &item, const QString &value, Callback done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(item);
    job->setTextData(value);
    runJob(job, m_timeoutMs, std::move(done), baseResult);
}

void KeychainCredentialStore::remove(const QString &item, Callback done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(item);
    runJob(job, m_timeoutMs, std::move(done), [](QKeychain::Job *j) {
        CredentialStore::Result result = baseResult(j);
        // Removing an item that is not there leaves the store as wanted.
        if (result.notFound)
            result.ok = true;
        return result;
    });
}
