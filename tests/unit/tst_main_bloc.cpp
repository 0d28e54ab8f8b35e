// MainBloc: one new state per event, in event order, never inside the sender's call.
#include "main_bloc.h"

#include <QtTest>

// Sends events through the process-wide MainBloc and checks the states its signal hands to
// listeners. One instance serves all three tests, so its state carries over from one to the next,
// and each test listens through connections of its own. Delivery needs a running event loop, which
// the QTRY macros and qWait provide.
class TestMainBloc : public QObject
{
    Q_OBJECT

private slots:
    void statesArriveInOrderAfterTheSenderReturns()
    {
        MainBloc *bloc = MainBloc::instance();
        // Holds only while no event has been added, so this test has to stay the first to use the
        // shared instance; Qt Test runs the slots in declaration order.
        QCOMPARE(bloc->state().kind, int(MainBloc::InitialState));
        QList<MainState> received;
        auto connection = connect(bloc, &MainBloc::stateChanged, this,
                                  [&](const MainState &state) { received << state; });

        bloc->add(MainBloc::ReFreshEvent);
        bloc->add(MainBloc::ReFreshEvent);
        bloc->add(MainBloc::GoToTopEvent);
        bloc->add(MainBloc::HomeBtnShowEvent);
        bloc->add(MainBloc::RefreshDrawerEvent);
        QVERIFY2(received.isEmpty(), "a state was delivered inside the sender's call");

        QTRY_COMPARE(received.size(), 5);
        const QList<int> kinds = {received[0].kind, received[1].kind, received[2].kind,
                                  received[3].kind, received[4].kind};
        QCOMPARE(kinds, (QList<int>{MainBloc::RefreshState, MainBloc::RefreshState, MainBloc::GoToTopState,
                                    MainBloc::HomeBtnShowState, MainBloc::RefreshDrawerState}));
        // Two refreshes in a row are two different states.
        QVERIFY(received[0].serial != received[1].serial);
        QCOMPARE(bloc->state().kind, int(MainBloc::RefreshDrawerState));
        // The lambda captures the local list by reference and the bloc outlives this function, so
        // a connection left open would write to a dead list.
        disconnect(connection);
    }

    void everyListenerHearsEveryEvent()
    {
        MainBloc *bloc = MainBloc::instance();
        int first = 0;
        int second = 0;
        auto a = connect(bloc, &MainBloc::stateChanged, this, [&] { ++first; });
        auto b = connect(bloc, &MainBloc::stateChanged, this, [&] { ++second; });
        bloc->add(MainBloc::GoToTopEvent);
        bloc->add(MainBloc::GoToTopEvent);
        QTRY_COMPARE(first, 2);
        QCOMPARE(second, 2);
        disconnect(a);
        disconnect(b);
    }

    void unknownEventIsIgnored()
    {
        MainBloc *bloc = MainBloc::instance();
        QSignalSpy spy(bloc, &MainBloc::stateChanged);
        bloc->add(42);
        // Delivery is deferred, so a count of zero means something only after the event loop has
        // run.
        QTest::qWait(20);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMainBloc)
#include "tst_main_bloc.moc"
