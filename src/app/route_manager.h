#pragma once
// Every screen is reached by a route name. The table maps names to screens; navigation
// requests go through here and the root's StackView carries them out.

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <qqmlintegration.h>
#include <functional>
#include <optional>
#include <vector>

#include "qml_singleton.h"

class QQmlEngine;

class RouteManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList routeNames READ routeNames NOTIFY routeNamesChanged)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY routeNamesChanged)

public:
    static RouteManager *instance();
    static RouteManager *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    // The route table's names, in table order.
    static QStringList names();

    // A page route for the request: {"name", "url", "screen", "arguments"}, or an empty map when the
    // name is not in the table.
    Q_INVOKABLE QVariantMap onCustomGenerateRoute(const QString &name, const QVariant &arguments = QVariant()) const;

    Q_INVOKABLE bool push(const QString &name, const QVariant &arguments = QVariant());
    Q_INVOKABLE bool pushAndRemoveAll(const QString &name, const QVariant &arguments = QVariant());
    Q_INVOKABLE bool replace(const QString &name, const QVariant &arguments = QVariant());
    Q_INVOKABLE bool pop();
    // The navigator answers each push, push-removing-all and replace request from within the
    // signal: false when the screen could not be made. The route is recorded only when it was
    // carried out, so the names stay in step with the StackView.
    Q_INVOKABLE void reportTransition(bool carriedOut);

    // The window makes its navigator only after its first frame: until the navigator says it
    // is there, requests wait (each counts as carried out) and are then carried out in order,
    // after the navigator's first route.
    void holdUntilNavigator() { m_holding = true; }
    Q_INVOKABLE void attachNavigator(const QString &firstRoute);

    QStringList routeNames() const { return m_stack; }
    QString currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }

signals:
    void routeNamesChanged();
    // Carried out by the root's StackView.
    void pushRequested(const QVariantMap &route);
    void pushAndRemoveAllRequested(const QVariantMap &route);
    void replaceRequested(const QVariantMap &route);
    void popRequested();

private:
    explicit RouteManager(QObject *parent = nullptr) : QObject(parent) {}
    QVariantMap generateOrLog(const QString &name, const QVariant &arguments) const;
    bool carriedOut(const std::function<void()> &request);

    // Queues a request while no navigator is there; false when there is one to carry it out.
    bool held(std::function<void()> request);

    QStringList m_stack;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    std::optional<bool> m_outcome;
};
