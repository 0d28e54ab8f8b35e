import QtQuick
import Fotarium

// What a modal popup lays over the page beneath it: a dark wash, deeper in the dark theme, so
// the page turns darker and never pastel (the style's own wash is light in the dark theme).
Rectangle {
    color: ThemeProvider.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0, 0, 0, 0.32)
}
