#pragma once
// A change notifier without state: the main frame's refresh action notifies it.

#include <QObject>
#include <qqmlintegration.h>

#include "qml_singleton.h"

class QQmlEngine;

class RefreshProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static RefreshProvider *instance();
    static RefreshProvider *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    Q_INVOKABLE void notify() { emit notified(); }

signals:
    void notified();

private:
    explicit RefreshProvider(QObject *parent = nullptr) : QObject(parent) {}
};
