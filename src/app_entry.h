#pragma once
// The App library's entry point, run by the native host once its platform services are
// registered. Returns when the root has been handed to the engine.
//
// False when the application cannot start (no window-control service, or the root failed to
// load): the window will never appear, so the caller reports `*error` and ends the process.

class QQmlApplicationEngine;
class QString;

bool startApplication(QQmlApplicationEngine &engine, QString *error = nullptr);
