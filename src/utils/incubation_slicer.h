#pragma once
// Builds deferred QML objects (asynchronous Loaders, the grids' tiles made after their cells)
// in short slices between other events.
//
// Qt's own controller for a window drawn on the UI thread builds for 10 ms at a stretch, so a
// frame, a key press or an arriving answer can wait that long behind one slice (the grids
// showed it as every other frame of a scroll coming late). Here no slice is longer than
// kSliceMs, and slices follow one another through the event loop while objects wait, so
// building still runs at full speed when nothing else is to be done.
#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

class QQmlEngine;

class IncubationSlicer : public QObject, public QQmlIncubationController
{
public:
    static constexpr int kSliceMs = 3;

    // Installs a slicer owned by the engine; call it before anything is loaded, since the
    // first window installs Qt's controller on an engine that has none.
    static void install(QQmlEngine &engine);

protected:
    void incubatingObjectCountChanged(int incubatingObjectCount) override;

private:
    explicit IncubationSlicer(QObject *parent);
    void runSlice();

    QTimer m_next;
};
