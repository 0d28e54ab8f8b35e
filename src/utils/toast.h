#pragma once
// Short messages over the current screen: one at a time, a new one replaces the one showing.
// A toast may offer one action (a button in it) for as long as it shows.

#include <QObject>
#include <QTimer>
#include <functional>
#include <qqmlintegration.h>

#include "qml_singleton.h"

class QQmlEngine;

class Toast : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)

public:
    static Toast *instance();
    static Toast *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    // Shows `text` for `durationMs` (1 s unless a screen says otherwise).
    Q_INVOKABLE void show(const QString &text, int durationMs = 1000);
    Q_INVOKABLE void hide();
    // Shows `text` with a button `actionText` that runs `action` and closes the toast.
    void showWithAction(const QString &text, const QString &actionText, std::function<void()> action,
                        int durationMs = 4000);
    // The toast's button was pressed.
    Q_INVOKABLE void triggerAction();

    QString text() const { return m_text; }
    QString actionText() const { return m_actionText; }
    bool showing() const { return m_showing; }

signals:
    void changed();

private:
    explicit Toast(QObject *parent = nullptr);

    QString m_text;
    QString m_actionText;
    std::function<void()> m_action;
    bool m_showing = false;
    QTimer m_timer;
};
