/*
 * Hands each new animation time to a stored callback.
 */
#include "frame_ticker.h"

FrameTicker::FrameTicker(std::function<void(int elapsedMs)> tick, QObject *parent)
    : QAbstractAnimation(parent), m_tick(std::move(tick))
{
}

void FrameTicker::updateCurrentTime(int currentTime)
{
    // Calling an empty std::function would throw.
    if (m_tick)
        m_tick(currentTime);
}
