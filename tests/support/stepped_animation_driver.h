#pragma once
// Qt's animation clock under the test's hand: once installed, the animations (and everything
// that runs on that clock) move only when step() says a frame has come, by exactly the time
// given, as a display's frames drive it in a window.
//
//   SteppedAnimationDriver clock;   // installed for the thread while it lives
//   clock.step(8);                  // one frame 8 ms after the last

#include <QAnimationDriver>

class SteppedAnimationDriver : public QAnimationDriver
{
public:
    SteppedAnimationDriver() { install(); }
    ~SteppedAnimationDriver() override { uninstall(); }

    qint64 elapsed() const override { return m_ms; }

    // One frame, `ms` after the previous one.
    void step(qint64 ms)
    {
        m_ms += ms;
        advance();
    }

private:
    qint64 m_ms = 0;
};
