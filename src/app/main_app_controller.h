#pragma once
// The main frame's actions: refresh (F5), full screen (F11) and the version gate.

#include <QObject>
#include <qqmlintegration.h>

class MainAppController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(QString siteAddress READ siteAddress CONSTANT)
    Q_PROPERTY(QString blockingMessage READ blockingMessage CONSTANT)

public:
    explicit MainAppController(QObject *parent = nullptr) : QObject(parent) {}

    bool fullScreen() const { return m_fullScreen; }
    static QString siteAddress();
    static QString blockingMessage();

    // Sends a refresh to the home feeds, then tells the refresh listeners.
    Q_INVOKABLE void refresh();
    // Inverts the full-screen flag and applies it to the window.
    Q_INVOKABLE void toggleFullScreen();
    // Handles a key press: F5 refreshes, F11 toggles full screen; repeats and other keys are
    // ignored. Returns whether the key was handled.
    Q_INVOKABLE bool handleKeyPress(int key, bool autoRepeat);
    // Whether the installed version may still be used.
    Q_INVOKABLE bool versionValid() const;
    // Opens the site's page announced by the server.
    Q_INVOKABLE void openWebsite() const;

signals:
    void fullScreenChanged();

private:
    bool m_fullScreen = false;
};
