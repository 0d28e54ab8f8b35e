#pragma once
// For the start-up probes: once the first root window of the engine has swapped its first
// frame, prints "first-frame" on stdout and ends the process at once (the launcher has
// what it measures; nothing after that frame is of interest).

class QQmlApplicationEngine;

void reportFirstFrame(QQmlApplicationEngine &engine);
