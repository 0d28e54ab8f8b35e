#pragma once
// The screens UI tests run on. Qt's offscreen platform offers one 800x600 screen unless told
// otherwise; the application bounds its window by the screen, so the tests give it the screens
// of the desktops it is made for: a 1920x1080 primary screen, and beside it a 1366x768 and a
// 1280x720 one (the common laptop sizes) to move the window onto.
// Called before the application object exists; does nothing on another platform.

#include <QRect>
#include <QList>

namespace OffscreenScreens {

// The screens' geometries, primary first.
const QList<QRect> &geometries();
// Points QT_QPA_PLATFORM's offscreen platform at a configuration with those screens.
void configure();

} // namespace OffscreenScreens
