#pragma once
// What the application-wide keys do on the screen in front (AppShortcuts.qml binds them): which
// screens a key may leave, whether a modal popup (dialog, panel, drawer, zoom view) is open
// over the screens, which then has the keys for itself, and the shortcuts sheet's rows for
// each kind of screen.

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <qqmlintegration.h>

class KeyboardShortcuts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The window's overlay, whose children are the popups' items.
    Q_PROPERTY(QQuickItem *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(bool modalOpen READ modalOpen NOTIFY modalOpenChanged)

public:
    explicit KeyboardShortcuts(QObject *parent = nullptr) : QObject(parent) {}

    QQuickItem *overlay() const { return m_overlay; }
    void setOverlay(QQuickItem *overlay);
    bool modalOpen() const { return m_modalOpen; }

    // Whether Escape, Alt+Left and the mouse's back button leave the screen `routeName` at
    // `depth` on the navigator: pushed screens only, never the main frame nor the loading screen.
    Q_INVOKABLE static bool canLeave(const QString &routeName, int depth);
    // The sheet's rows for a kind of screen ("main", "landscapeViewer", "portraitViewer",
    // "zoomView", or any other for a plain screen), each {keys, effect}; `pushed` adds leaving.
    Q_INVOKABLE static QVariantList sheet(const QString &kind, bool pushed);
    // Whether `item` is a button, which Space presses while it has the focus.
    Q_INVOKABLE static bool isButton(QQuickItem *item);
    // The sheet's title for that kind.
    Q_INVOKABLE static QString sheetTitle(const QString &kind);

signals:
    void overlayChanged();
    void modalOpenChanged();

private:
    void watchChildren();
    Q_SLOT void update();

    QPointer<QQuickItem> m_overlay;
    QList<QPointer<QObject>> m_watched;
    bool m_modalOpen = false;
};
