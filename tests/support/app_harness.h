#pragma once
// Starts the whole application in the test process (platform services, start-up sequence,
// root window) with a private HOME, and finds screens and their controllers.

#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <memory>

class AppHarness {
public:
    AppHarness();
    ~AppHarness();

    // Registers the platform services and runs the application's entry point once.
    bool start(const QString &serverUrl = QString());
    QQuickWindow *window() const { return m_window; }
    QString home() const { return m_home.path(); }

    // The top screen of the navigator, once its route is `routeName` (waits up to 5 s).
    QQuickItem *waitForScreen(const QString &routeName, int timeoutMs = 5000) const;
    QQuickItem *currentScreen() const;
    int stackDepth() const;
    // A descendant of `root` (the window's content when null) with this objectName.
    QObject *find(const QString &objectName, QObject *root = nullptr) const;
    template <typename T>
    T *findController(QQuickItem *screen) const { return screen ? screen->findChild<T *>() : nullptr; }

    // A left click at the centre of `target`, as a person taps it; false when it is not visible.
    bool click(QQuickItem *target) const;
    // Shown as a person sees it: visible and opaque up the whole chain, of some size, in a window.
    static bool isShown(QQuickItem *item);

    // Sends a key press (and release) to the window.
    void pressKey(Qt::Key key, bool autoRepeat = false) const;
    // Types `text` into whatever holds the focus, one character at a time (an emoji in one
    // event), as a keyboard does.
    void typeText(const QString &text) const;
    void resize(int width, int height) const;
    // One POST through the application's own client, waited for (10 s); the decoded answer,
    // empty when none came.
    static QJsonObject post(const QString &path, const QJsonObject &body);

private:
    QTemporaryDir m_home;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
