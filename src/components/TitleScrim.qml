import QtQuick
import Fotarium

// A wash of the page colour rising behind a title drawn over a picture, so that a title in the
// page's text colours reads whatever the picture holds. Anchor it to the bottom of the picture
// and give it the title's height plus a little.
Rectangle {
    property color pageColor: ThemeProvider.background
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(pageColor.r, pageColor.g, pageColor.b, 0) }
        GradientStop { position: 0.35; color: Qt.rgba(pageColor.r, pageColor.g, pageColor.b, 0.82) }
        GradientStop { position: 1; color: Qt.rgba(pageColor.r, pageColor.g, pageColor.b, 0.9) }
    }
}
