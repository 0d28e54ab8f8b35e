import QtQuick
import QtQuick.Controls
import Fotarium

// The scroll bar of the application's grids and lists: always shown, draggable, its handle in
// the theme's primary colour with rounded ends. Each screen sets the thickness it is drawn at.
ScrollBar {
    id: bar
    objectName: "themedScrollBar"

    property real thickness: 8
    property real radius: 10
    readonly property color handleColor: ThemeProvider.primary

    policy: ScrollBar.AlwaysOn
    interactive: true
    padding: 0
    implicitWidth: thickness
    implicitHeight: thickness
    // The handle never gets shorter than the bar is thick, so a long list still leaves a
    // handle to grab.
    minimumSize: orientation === Qt.Horizontal ? Math.min(1, thickness / Math.max(1, width))
                                               : Math.min(1, thickness / Math.max(1, height))

    contentItem: Rectangle {
        objectName: "themedScrollBarHandle"
        implicitWidth: bar.thickness
        implicitHeight: bar.thickness
        // Drawn clipped to half the thickness when the radius is larger.
        radius: bar.radius
        // Darker while held, so the drag shows it has taken.
        color: bar.pressed ? Qt.darker(bar.handleColor, 1.2) : bar.handleColor
        // A bar asked to show only as needed appears while the view moves.
        opacity: bar.policy === ScrollBar.AlwaysOn || (bar.active && bar.size < 1.0) ? 1.0 : 0.0
        Behavior on opacity { enabled: bar.policy !== ScrollBar.AlwaysOn; NumberAnimation { duration: 200 } }
    }
    background: Item {
        implicitWidth: bar.thickness
        implicitHeight: bar.thickness
    }
}
