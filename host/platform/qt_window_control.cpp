#include "qt_window_control.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {
// Qt's own bound for window sizes.
constexpr int kUnboundedSize = (1 << 24) - 1;
}

const QMargins QtWindowControl::kFrameAllowance(8, 40, 8, 8);

QtWindowControl::~QtWindowControl()
{
    QObject::disconnect(m_screenChanged);
    QObject::disconnect(m_areaChanged);
}

QSize QtWindowControl::bounded(QSize wanted, QSize room)
{
    if (room.width() <= 0 || room.height() <= 0)
        return wanted;
    return wanted.boundedTo(room);
}

QPoint QtWindowControl::centredTopLeft(QSize frameSize, const QRect &area)
{
    QRect frame(QPoint(0, 0), frameSize);
    frame.moveCenter(area.center());
    return QPoint(qMax(frame.left(), area.left()), qMax(frame.top(), area.top()));
}

void QtWindowControl::attach(QWindow *window)
{
    QObject::disconnect(m_screenChanged);
    QObject::disconnect(m_areaChanged);
    m_window = window;
    if (!window)
        return;
    m_screenChanged = QObject::connect(window, &QWindow::screenChanged, window, [this] { followScreen(); });
    followScreen();
}

void QtWindowControl::followScreen()
{
    QObject::disconnect(m_areaChanged);
    if (!m_window || !m_window->screen())
        return;
    m_areaChanged = QObject::connect(m_window->screen(), &QScreen::availableGeometryChanged, m_window,
                                     [this] { fit(false); });
    fit(false);
}

QRect QtWindowControl::availableArea() const
{
    QScreen *screen = m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins QtWindowControl::frameMargins() const
{
    return m_window ? m_window->frameMargins() : QMargins();
}

QMargins QtWindowControl::minimumFrame() const
{
    const QMargins frame = frameMargins();
    return QMargins(qMax(frame.left(), kFrameAllowance.left()), qMax(frame.top(), kFrameAllowance.top()),
                    qMax(frame.right(), kFrameAllowance.right()), qMax(frame.bottom(), kFrameAllowance.bottom()));
}

QSize QtWindowControl::room(const QMargins &frame) const
{
    const QRect area = availableArea();
    if (area.isEmpty())
        return QSize();
    return QSize(qMax(1, area.width() - frame.left() - frame.right()),
                 qMax(1, area.height() - frame.top() - frame.bottom()));
}

void QtWindowControl::fit(bool recentre)
{
    if (!m_window)
        return;
    const QSize space = room(frameMargins());
    // The minimum leaves room for a frame as large as the usual ones even before the window
    // manager has put its own round the window, so that it stays as it is once it has.
    if (m_wantedMinimum.isValid())
        m_window->setMinimumSize(bounded(m_wantedMinimum, room(minimumFrame())));
    // Full screen and maximised windows take the screen's own size from the window manager.
    if (m_window->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized))
        return;
    // The size in force (the one asked for, or the person's own) shrinks only where it no
    // longer fits.
    const QSize size = bounded(m_window->size(), space);
    if (size != m_window->size())
        m_window->resize(size);
    const QRect area = availableArea();
    if (area.isEmpty())
        return;
    const QMargins margins = frameMargins();
    const QSize frameSize = size.grownBy(margins);
    const QRect frame(m_window->position() - QPoint(margins.left(), margins.top()), frameSize);
    if (recentre || !area.contains(frame))
        m_window->setPosition(centredTopLeft(frameSize, area) + QPoint(margins.left(), margins.top()));
}

void QtWindowControl::setSize(QSize size)
{
    if (m_window)
        m_window->resize(size);
    fit(m_centred);
}

void QtWindowControl::setMinimumSize(QSize size)
{
    m_wantedMinimum = size;
    fit(m_centred);
}

void QtWindowControl::center()
{
    m_centred = true;
    fit(true);
}

void QtWindowControl::setTitle(const QString &title)
{
    if (m_window)
        m_window->setTitle(title);
}

void QtWindowControl::show()
{
    if (!m_window)
        return;
    m_window->show();
    // The window manager's frame is known only once the window is on the screen: the window is
    // fitted again with it, a few times while the frame is still being put round the window.
    auto *window = m_window.data();
    for (const int ms : {0, 100, 400}) {
        QTimer::singleShot(ms, window, [this, window] {
            if (m_window == window && !m_window->frameMargins().isNull())
                fit(m_centred);
        });
    }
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
