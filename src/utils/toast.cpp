#include "toast.h"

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
