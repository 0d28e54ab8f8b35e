import QtQuick
import QtQuick.Controls.impl
import Fotarium

// The pointing hand on the loading screen's site chip, in the colour over the primary one.
// Made from its own file after the screen's first frame: it is the only part of that screen
// that needs the controls' modules.
IconImage {
    property real side: 16
    width: side
    height: side
    source: "qrc:/Fotarium/assets/icons/touch.svg"
    color: ThemeProvider.onPrimary
    sourceSize: Qt.size(side, side)
}
