#pragma once
// Small helpers many screens share: the window-shape test and the per-shape grid counts,
// the e-mail pattern, the panel colour, and the two shared flags.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <qqmlintegration.h>

#include "qml_singleton.h"

class QQmlEngine;
#include <QWindow>

class AppGlobal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int homeTabIndex READ homeTabIndex WRITE setHomeTabIndex NOTIFY homeTabIndexChanged)
    Q_PROPERTY(bool searchDesc READ searchDesc WRITE setSearchDesc NOTIFY searchDescChanged)
    Q_PROPERTY(QColor bkColor READ bkColor CONSTANT)
    // The window's shape as a property, so layouts switch when the window is resized.
    Q_PROPERTY(bool bigScreen READ isBigScreen NOTIFY bigScreenChanged)
    // The per-shape counts as properties: a binding that reads one is re-run when the window
    // turns from wide to tall or back (a binding that only calls the helpers is not).
    Q_PROPERTY(int classifyGuideColumns READ classifyGuideShowCount NOTIFY bigScreenChanged)
    Q_PROPERTY(int modelColumns READ modelShowCount NOTIFY bigScreenChanged)
    Q_PROPERTY(int albumColumns READ imageCommendRowShowCount NOTIFY bigScreenChanged)
    Q_PROPERTY(int coversPerScreen READ coverCountWholeScreen NOTIFY bigScreenChanged)

public:
    static AppGlobal *instance();
    static AppGlobal *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    int homeTabIndex() const { return m_homeTabIndex; }
    void setHomeTabIndex(int index);
    bool searchDesc() const { return m_searchDesc; }
    void setSearchDesc(bool desc);

    // The window whose shape the helpers read; the platform's main window unless a test sets one.
    void setWindow(QWindow *window);
    QSize windowSize() const;

    Q_INVOKABLE bool isBigScreen() const;
    Q_INVOKABLE int classifyGuideShowCount() const { return isBigScreen() ? 22 : 7; }
    Q_INVOKABLE int modelShowCount() const { return isBigScreen() ? 12 : 3; }
    Q_INVOKABLE int imageCommendRowShowCount() const { return isBigScreen() ? 9 : 3; }
    Q_INVOKABLE int coverCountWholeScreen() const { return isBigScreen() ? 36 : 15; }
    Q_INVOKABLE static bool isEmail(const QString &text);
    Q_INVOKABLE bool isDarkMode() const;
    QColor bkColor() const { return QColor(0xFF303030u); }
    // Opens an address in the browser; only http and https addresses are opened.
    Q_INVOKABLE static bool openUrl(const QString &address);

signals:
    void homeTabIndexChanged();
    void searchDescChanged();
    void bigScreenChanged();

private:
    explicit AppGlobal(QObject *parent = nullptr) : QObject(parent) {}

    int m_homeTabIndex = 0;
    bool m_searchDesc = true;
    QPointer<QWindow> m_window;
    bool m_lastBigScreen = true;
};
