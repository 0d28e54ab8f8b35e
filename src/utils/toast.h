#pragma once
// Short messages over the current screen: one at a time, a new one replaces the one showing.

#include <QObject>
#include <QTimer>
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

public:
    static Toast *instance();
    static Toast *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    // Shows `text` for `durationMs` (1 s unless a screen says otherwise).
    Q_INVOKABLE void show(const QString &text, int durationMs = 1000);
    Q_INVOKABLE void hide();

    QString text() const { return m_text; }
    bool showing() const { return m_showing; }

signals:
    void changed();

private:
    explicit Toast(QObject *parent = nullptr);

    QString m_text;
    bool m_showing = false;
    QTimer m_timer;
};
