#pragma once
// The event and state hub of the main frame and the home page. Every event yields a new
// state; states reach every listener in the order the events were added, always after the
// sender has returned.

#include <QObject>
#include <QQueue>
#include <qqmlintegration.h>

#include "qml_singleton.h"

class QQmlEngine;

// One emitted state. `serial` grows with every state, so two states of the same kind are
// still two different states.
class MainState
{
    Q_GADGET
    QML_VALUE_TYPE(mainState)
    Q_PROPERTY(int kind MEMBER kind)
    Q_PROPERTY(int serial MEMBER serial)
public:
    int kind = 0;
    int serial = 0;
};

class MainBloc : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(MainState state READ state NOTIFY stateChanged)

public:
    enum Event { ReFreshEvent, GoToTopEvent, HomeBtnShowEvent, RefreshDrawerEvent };
    Q_ENUM(Event)
    enum State { InitialState, RefreshState, GoToTopState, HomeBtnShowState, RefreshDrawerState };
    Q_ENUM(State)

    static MainBloc *instance();
    static MainBloc *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    // Queues an event; its state is delivered from the event loop, never inside this call.
    Q_INVOKABLE void add(int event);

    MainState state() const { return m_state; }
    static int stateFor(int event);

signals:
    // Emitted once per event, in event order.
    void stateChanged(const MainState &state);

private:
    explicit MainBloc(QObject *parent = nullptr) : QObject(parent) {}
    void deliverNext();

    QQueue<int> m_pending;
    MainState m_state;
    int m_serial = 0;
};
