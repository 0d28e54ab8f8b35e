#pragma once
// Calls made on a worker thread for an owner's thread, handed over together: the first call
// gathered posts one delivery to the owner, and that delivery runs every call gathered until it
// runs, in the order they came. A call gathered under a key replaces an earlier one under the
// same key still waiting (only the latest progress of a download matters).

#include <QHash>
#include <QMutex>
#include <functional>
#include <vector>

class QObject;

class GatheredCalls
{
public:
    // `owner` must outlive every delivery this posts (a delivery to a destroyed owner is dropped).
    explicit GatheredCalls(QObject *owner) : m_owner(owner) {}
    GatheredCalls(const GatheredCalls &) = delete;
    GatheredCalls &operator=(const GatheredCalls &) = delete;

    // From any thread.
    void add(std::function<void()> call);
    void addReplacing(quint64 key, std::function<void()> call);
    // On the owner's thread: runs, now, every call gathered so far.
    void deliver();
    // Forgets the calls still waiting.
    void clear();

private:
    void push(std::function<void()> call, const quint64 *key);

    QObject *m_owner;
    QMutex m_lock;
    std::vector<std::function<void()>> m_calls; // guarded by m_lock
    QHash<quint64, size_t> m_keyed;             // index in m_calls by key; guarded by m_lock
};
