/*
 * Both ways of adding end in push(), which posts a delivery when the list was empty; deliver()
 * swaps the list out under the lock.
 */
#include "gathered_calls.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>

void GatheredCalls::add(std::function<void()> call)
{
    push(std::move(call), nullptr);
}

void GatheredCalls::addReplacing(quint64 key, std::function<void()> call)
{
    push(std::move(call), &key);
}

void GatheredCalls::push(std::function<void()> call, const quint64 *key)
{
    bool first = false;
    {
        QMutexLocker lock(&m_lock);
        if (key) {
            const auto waiting = m_keyed.constFind(*key);
            if (waiting != m_keyed.cend()) {
                // The new call keeps the old one's place: if the key's call sits at index 1, index
                // 1 is overwritten.
                m_calls[*waiting] = std::move(call);
                return;
            }
            m_keyed.insert(*key, m_calls.size());
        }
        first = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    if (first)
        QMetaObject::invokeMethod(m_owner, [this] { deliver(); }, Qt::QueuedConnection);
}

void GatheredCalls::deliver()
{
    std::vector<std::function<void()>> ready;
    {
        QMutexLocker lock(&m_lock);
        ready.swap(m_calls);
        m_keyed.clear();
    }
    // The lock is released by now, so a call may add another without deadlock.
    for (const auto &call : ready)
        call();
}

void GatheredCalls::clear()
{
    QMutexLocker lock(&m_lock);
    m_calls.clear();
    m_keyed.clear();
}
