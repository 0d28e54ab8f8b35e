import QtQuick
import Fotarium

// A translucent strip of the page colour under a viewer's title, page counter and buttons, as
// image viewers lay one: their places and texts stay, and they read over the brightest and the
// darkest photographs alike.
Rectangle {
    // Around `target`, `margin` wider on every side.
    property Item target: null
    property real margin: 0
    x: target ? target.x - margin : 0
    y: target ? target.y - margin : 0
    width: target ? target.width + 2 * margin : 0
    height: target ? target.height + 2 * margin : 0
    visible: target !== null && target.visible
    color: ThemeProvider.dark ? Qt.rgba(0, 0, 0, 0.65) : Qt.rgba(1, 1, 1, 0.72)
}
