/*
 * Stores each change of state before emitting its signal, so slots read the new value; a repeated
 * call emits nothing.
 */
#include "cache_request.h"

void CacheRequest::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

void CacheRequest::setPriority(Priority priority)
{
    if (m_priority == priority)
        return;
    m_priority = priority;
    emit priorityChanged();
}

void CacheRequest::markStarted()
{
    if (m_started)
        return;
    m_started = true;
    emit started();
}
