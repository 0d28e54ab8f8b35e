/*
 * Keeps one pointer to a QML item for the whole process. C++ reaches the holder through
 * instance(), and create() gives the QML engine the same object.
 */
#pragma once
// Holds the root navigator so that code outside a screen can reach it.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <qqmlintegration.h>

#include "qml_singleton.h"

class QQmlEngine;

class CommentGlobal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *navigatorKey READ navigatorKey WRITE setNavigatorKey NOTIFY navigatorKeyChanged)

public:
    static CommentGlobal *instance();
    static CommentGlobal *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    QQuickItem *navigatorKey() const { return m_navigator; }
    void setNavigatorKey(QQuickItem *navigator);

signals:
    void navigatorKeyChanged();

private:
    explicit CommentGlobal(QObject *parent = nullptr) : QObject(parent) {}
    // Turns null by itself when the item is destroyed, without navigatorKeyChanged, so readers
    // must expect null.
    QPointer<QQuickItem> m_navigator;
};
