#pragma once
#include "platform_services.h"

#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QWindow>

// Window control over the QWindow that the application's root creates.
//
// The size and the minimum size a window gets are bounded by the room its screen offers (the
// available geometry, less the frame the window manager draws round it): on a screen smaller
// than asked the window opens as large as fits, centred, with its title bar on the screen, and
// can still be made full screen. Moving to another screen, or the screen's room changing,
// bounds the minimum anew from the one asked for and shrinks a window that no longer fits.
class QtWindowControl final : public WindowControl {
public:
    ~QtWindowControl() override;
    void attach(QWindow *window) override;
    QWindow *window() const override { return m_window; }
    void setSize(QSize size) override;
    void setMinimumSize(QSize size) override;
    void center() override;
    void setTitle(const QString &title) override;
    void show() override;
    void focus() override;
    void raise() override;
    void setResizable(bool resizable) override;
    void setHasShadow(bool shadow) override;
    void setBrightness(const QString &brightness) override;
    void setFullScreen(bool fullScreen) override;
    bool isFullScreen() const override;

    // The frame allowed for round the window before its own is known (a title bar and borders).
    static const QMargins kFrameAllowance;

    // `wanted` limited to `room` in each dimension (an empty room limits nothing).
    static QSize bounded(QSize wanted, QSize room);
    // The top-left corner that centres a frame of `frameSize` in `area`; a frame larger than the
    // area keeps its top-left corner (the title bar) inside it.
    static QPoint centredTopLeft(QSize frameSize, const QRect &area);

private:
    QRect availableArea() const;
    QMargins frameMargins() const;
    // Room for the window's content: the available area less `frame`.
    QSize room(const QMargins &frame) const;
    // The frame the minimum size leaves room for: the window's own, at least kFrameAllowance.
    QMargins minimumFrame() const;
    // Bounds the minimum asked for and the size in force by the room; `recentre` places the
    // window in the middle again (it is moved only when it would not fit where it is otherwise).
    void fit(bool recentre);
    void followScreen();

    QPointer<QWindow> m_window;
    QSize m_wantedMinimum;
    bool m_centred = false;
    QMetaObject::Connection m_screenChanged;
    QMetaObject::Connection m_areaChanged;
};
