/*
 * Holds the state of the one shared message and its single-shot timer. Showing a text restarts the
 * timer, whose timeout leads to hide(), and changed() tells the bound properties to read again.
 */
#include "toast.h"

#include <utility>

Toast *Toast::instance()
{
    static Toast *toast = new Toast;
    return toast;
}

Toast::Toast(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Toast::hide);
}

void Toast::show(const QString &text, int durationMs)
{
    m_actionText.clear();
    m_action = nullptr;
    m_text = text;
    m_showing = true;
    m_timer.start(durationMs);
    emit changed();
}

void Toast::hide()
{
    m_timer.stop();
    if (!m_showing)
        return;
    m_showing = false;
    emit changed();
}

void Toast::showWithAction(const QString &text, const QString &actionText, std::function<void()> action, int durationMs)
{
    // show() clears any earlier action, so the new one has to be set after it.
    show(text, durationMs);
    m_actionText = actionText;
    m_action = std::move(action);
    emit changed();
}

void Toast::triggerAction()
{
    // Taken first: the action may show another toast.
    const std::function<void()> action = std::exchange(m_action, nullptr);
    hide();
    if (action)
        action();
}
