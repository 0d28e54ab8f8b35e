#pragma once
// The App library's entry point, run by the native host once its platform services are
// registered. Returns when the root has been handed to the engine.

class QQmlApplicationEngine;

void startApplication(QQmlApplicationEngine &engine);
