/*
 * Carries out window requests on whichever QWindow was last attached. Until attach is called, and
 * again after the window is destroyed, requests do nothing and isFullScreen reports false. The
 * window is only referenced here, not owned.
 */
#include "qt_window_control.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// Qt's own bound for window sizes.
constexpr int kUnboundedSize = (1 << 24) - 1;
}

void QtWindowControl::attach(QWindow *window)
{
    m_window = window;
}

void QtWindowControl::setSize(QSize size)
{
    if (m_window)
        m_window->resize(size);
}

void QtWindowControl::setMinimumSize(QSize size)
{
    if (m_window)
        m_window->setMinimumSize(size);
}

void QtWindowControl::center()
{
    if (!m_window)
        return;
    // A window not yet tied to a screen is centred on the primary one; with no screen at all it
    // stays where it is.
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), m_window->size());
    // With an available area of 1920x1040 at the origin, the centre is (959, 519), so an 800x600
    // window lands at (560, 220).
    frame.moveCenter(area.center());
    m_window->setPosition(frame.topLeft());
}

void QtWindowControl::setTitle(const QString &title)
{
    if (m_window)
        m_window->setTitle(title);
}

void QtWindowControl::show()
{
    if (m_window)
        m_window->show();
}

void QtWindowControl::focus()
{
    if (m_window)
        m_window->requestActivate();
}

void QtWindowControl::raise()
{
    if (!m_window)
        return;
    // Only the minimized flag is cleared, so a window minimized while maximized comes back
    // maximized. This precedes raising and activation, which cannot bring a minimized window into
    // view.
    if (m_window->windowStates().testFlag(Qt::WindowMinimized))
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void QtWindowControl::setResizable(bool resizable)
{
    if (!m_window)
        return;
    m_window->setMaximumSize(resizable ? QSize(kUnboundedSize, kUnboundedSize) : m_window->size());
}

void QtWindowControl::setHasShadow(bool)
{
    // The window manager draws the frame and its shadow on this platform.
}

void QtWindowControl::setBrightness(const QString &)
{
    // Title-bar brightness follows the desktop theme on this platform.
}

void QtWindowControl::setFullScreen(bool fullScreen)
{
    if (!m_window)
        return;
    if (fullScreen)
        m_window->showFullScreen();
    else
        m_window->showNormal();
}

bool QtWindowControl::isFullScreen() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowFullScreen);
}
