#pragma once
// Screenshots for the docs, written by the UI tests only when FOTARIUM_SCREENSHOT_DIR names
// a folder; otherwise nothing is written and the tests run as usual.

#include <QString>

class QQuickWindow;

namespace Screenshots {

bool requested();
// Lets the window settle (animations, images) for `settleMs`, then saves `<dir>/<name>.png`.
void save(QQuickWindow *window, const QString &name, int settleMs = 500);

} // namespace Screenshots
