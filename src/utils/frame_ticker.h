#pragma once
// A tick on every animation frame, for motion computed in C++ (the running notice, the zoom
// view's glide). It runs on Qt's animation clock, the one the QML animations use: Qt Quick's
// render loop advances that clock once per frame it draws, in step with the display (a 60 Hz
// screen gets 60 ticks a second, a 120 Hz one 120), and the time it reports is the frame's,
// so positions computed from it do not judder against the display as a free-running timer's
// would. With no window drawing, the clock falls back to its own timer.
//
//   FrameTicker ticker([this](int elapsedMs) { ... }, this);
//   ticker.start();   // the first tick, at 0 ms, comes at once
//   ticker.stop();

#include <QAbstractAnimation>
#include <functional>

class FrameTicker : public QAbstractAnimation
{
    Q_OBJECT

public:
    // `tick` gets the milliseconds since start() on the animation clock.
    explicit FrameTicker(std::function<void(int elapsedMs)> tick, QObject *parent = nullptr);

    int duration() const override { return -1; } // until stopped

protected:
    void updateCurrentTime(int currentTime) override;

private:
    std::function<void(int)> m_tick;
};
