/*
 * Declares the window service, which forwards its calls to a QWindow handed in through attach and
 * owned elsewhere.
 */
#pragma once
#include "platform_services.h"

#include <QPointer>
#include <QWindow>

// Window control over the QWindow that the application's root creates.
class QtWindowControl final : public WindowControl {
public:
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

private:
    // Becomes null by itself when the window is destroyed, which is why a null check before each
    // use is enough.
    QPointer<QWindow> m_window;
};
