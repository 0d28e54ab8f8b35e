#pragma once
// Qt Quick for the harness programs: offscreen, software renderer, frames drawn back to back
// (no idle time between an update request and its frame), the Fotarium QML module loaded as
// the application loads it, and a fotarium-server when the harness needs one.

#include <QString>

class FotariumServer;
#include <QUrl>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

// Before QGuiApplication is created: offscreen, the software renderer, the tests' desktop screens.
void setUpQuickEnvironment();
// Registers the Fotarium module and the Material style, as the application's start-up does.
void prepareEngine(QQmlEngine &engine);
// A QML file of bench/qml.
QUrl benchQml(const QString &fileName);
// Waits (spinning the event loop) for the window's next swapped frame.
bool waitForFrame(QQuickWindow *window, int timeoutMs = 5000);
// Prepares the engine, loads a QML file of bench/qml and returns its window (null on failure).
QQuickWindow *loadBenchWindow(QQmlApplicationEngine &engine, const QString &fileName);
// Lets the window draw `frames` frames (at most 500 ms each), so layouts and images settle.
void settleFrames(QQuickWindow *window, int frames = 10);
// The built fotarium-server for FotariumServer (FOTARIUM_SERVER_BIN unless already set).
void useBuiltServer();
// Starts the built fotarium-server; on failure says why on stderr and returns false.
bool startBuiltServer(FotariumServer &server);
// Resident memory of this process in bytes (/proc/self/statm).
qint64 residentBytes();
