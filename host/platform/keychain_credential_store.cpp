#include "keychain_credential_store.h"

#include <QCoreApplication>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <deque>

namespace {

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

// Starts a QtKeychain job and hands its outcome over once it ends, however late. QtKeychain
// cannot take back a job it has started (its Secret Service backend calls back into the job),
// so a job is only ever started when its outcome is wanted.
void runJob(QKeychain::Job *job, std::function<void(const CredentialStore::Result &)> finished,
            std::function<CredentialStore::Result(QKeychain::Job *)> collect = baseResult)
{
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, qApp,
                     [finished, collect](QKeychain::Job *j) { finished(collect(j)); });
    job->start();
}

} // namespace

struct KeychainCredentialStore::Core : std::enable_shared_from_this<Core> {
    enum class Kind { Read, Write, Remove, PutBack, TakeBack };
    struct Operation {
        Kind kind;
        QString item;
        QString value;
        Callback done;      // none for PutBack and TakeBack, which undo a late change
        bool answered = false;
    };
    using OperationPtr = std::shared_ptr<Operation>;

    QString service;
    int timeoutMs = 0;
    std::deque<OperationPtr> waiting;
    bool running = false;

    static void answer(const OperationPtr &operation, const Result &result)
    {
        if (operation->answered)
            return;
        operation->answered = true;
        if (operation->done)
            operation->done(result);
    }

    void submit(Kind kind, const QString &item, const QString &value, Callback done)
    {
        auto operation = std::make_shared<Operation>(Operation{kind, item, value, std::move(done)});
        waiting.push_back(operation);
        QTimer::singleShot(timeoutMs, qApp, [operation] {
            // Waiting for its turn, it is dropped there; running, it is watched to the end.
            Result result;
            result.error = QStringLiteral("credential store did not answer in time");
            answer(operation, result);
        });
        next();
    }

    void next()
    {
        while (!running && !waiting.empty()) {
            OperationPtr operation = waiting.front();
            waiting.pop_front();
            if (operation->answered)
                continue; // its time ran out while it waited: it never starts
            running = true;
            start(operation);
        }
    }

    void finished()
    {
        running = false;
        next();
    }

    void start(const OperationPtr &operation)
    {
        auto self = shared_from_this();
        switch (operation->kind) {
        case Kind::Read:
            readItem(operation->item, [self, operation](const Result &result) {
                answer(operation, result);
                self->finished();
            });
            break;
        case Kind::Write:
        case Kind::Remove:
            // What the item holds now, so that a change landing after its time-out can be undone.
            readItem(operation->item, [self, operation](const Result &before) {
                if (operation->answered) {
                    self->finished(); // the time ran out while reading: the change is never sent
                    return;
                }
                if (!before.ok && !before.notFound) {
                    answer(operation, before); // a store that cannot read is not written blind
                    self->finished();
                    return;
                }
                self->change(operation, before);
            });
            break;
        case Kind::PutBack:
            writeItem(operation->item, operation->value, [self](const Result &) { self->finished(); });
            break;
        case Kind::TakeBack:
            removeItem(operation->item, [self](const Result &) { self->finished(); });
            break;
        }
    }

    void change(const OperationPtr &operation, const Result &before)
    {
        auto self = shared_from_this();
        auto ended = [self, operation, before](const Result &result) {
            if (!operation->answered) {
                answer(operation, result);
            } else if (result.ok) {
                // It landed after the caller was told it failed: the item goes back to what it
                // held, before anything asked later runs.
                auto undo = std::make_shared<Operation>();
                undo->answered = true;
                undo->item = operation->item;
                if (before.ok) {
                    undo->kind = Kind::PutBack;
                    undo->value = before.value;
                } else {
                    undo->kind = Kind::TakeBack;
                }
                if (operation->kind == Kind::Write || before.ok)
                    self->waiting.push_front(undo);
            }
            self->finished();
        };
        if (operation->kind == Kind::Write)
            writeItem(operation->item, operation->value, ended);
        else
            removeItem(operation->item, ended);
    }

    void readItem(const QString &item, std::function<void(const Result &)> done)
    {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(item);
        runJob(job, std::move(done), [](QKeychain::Job *j) {
            Result result = baseResult(j);
            if (result.ok)
                result.value = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
            return result;
        });
    }

    void writeItem(const QString &item, const QString &value, std::function<void(const Result &)> done)
    {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(item);
        job->setTextData(value);
        runJob(job, std::move(done));
    }

    void removeItem(const QString &item, std::function<void(const Result &)> done)
    {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(item);
        runJob(job, std::move(done), [](QKeychain::Job *j) {
            Result result = baseResult(j);
            // Removing an item that is not there leaves the store as wanted.
            if (result.notFound)
                result.ok = true;
            return result;
        });
    }
};

KeychainCredentialStore::KeychainCredentialStore(QString service, int timeoutMs) : m_core(std::make_shared<Core>())
{
    m_core->service = std::move(service);
    m_core->timeoutMs = timeoutMs;
}

// The jobs still out keep the core (and so the line of operations) until they end.
KeychainCredentialStore::~KeychainCredentialStore() = default;

void KeychainCredentialStore::read(const QString &item, Callback done)
{
    m_core->submit(Core::Kind::Read, item, QString(), std::move(done));
}

void KeychainCredentialStore::write(const QString &item, const QString &value, Callback done)
{
    m_core->submit(Core::Kind::Write, item, value, std::move(done));
}

void KeychainCredentialStore::remove(const QString &item, Callback done)
{
    m_core->submit(Core::Kind::Remove, item, QString(), std::move(done));
}
