/*
 * Turns events into numbered states: add() refuses unknown events and queues the rest, and
 * deliverNext() later takes out one event per queued call and emits its state.
 */
#include "main_bloc.h"

#include "log_printer.h"

MainBloc *MainBloc::instance()
{
    static MainBloc *bloc = new MainBloc;
    return bloc;
}

int MainBloc::stateFor(int event)
{
    switch (event) {
    case ReFreshEvent:
        return RefreshState;
    case GoToTopEvent:
        return GoToTopState;
    case HomeBtnShowEvent:
        return HomeBtnShowState;
    case RefreshDrawerEvent:
        return RefreshDrawerState;
    default:
        // States start at InitialState (0), which no event yields, so a negative result marks an
        // unknown event.
        return -1;
    }
}

void MainBloc::add(int event)
{
    if (stateFor(event) < 0) {
        LogPrinter::log(QStringLiteral("MainBloc: unknown event %1").arg(event));
        return;
    }
    m_pending.enqueue(event);
    // One queued call per event keeps delivery in event order and after the sender returns.
    QMetaObject::invokeMethod(this, &MainBloc::deliverNext, Qt::QueuedConnection);
}

void MainBloc::deliverNext()
{
    if (m_pending.isEmpty())
        return;
    const int event = m_pending.dequeue();
    // Filled in before the signal, so state() read inside a listener already matches.
    m_state.kind = stateFor(event);
    m_state.serial = ++m_serial;
    emit stateChanged(m_state);
}
