import QtQuick
import QtQuick.Controls
import Fotarium

// A ring in the theme colour round the control that took the keyboard focus from the keyboard
// (Tab, Shift+Tab), above every screen and popup (only toasts lie above it); a click's focus
// draws none.
Item {
    id: ring
    objectName: "focusRing"
    // Its holder puts it in the window's overlay (Overlay.overlay is known only once the ring
    // is in the window).
    anchors.fill: parent
    z: 999999
    enabled: false

    // The window whose focus it follows (its holder sets it).
    property Window window: null
    readonly property Item target: window ? window.activeFocusItem : null
    // Controls say whether their focus came from the keyboard; text areas and fields tell the
    // focus's reason.
    readonly property bool keyboardFocus: target !== null
        && (target.visualFocus === true || target.focusReason === Qt.TabFocusReason
            || target.focusReason === Qt.BacktabFocusReason)
    readonly property bool shown: keyboardFocus && target.visible && target.width > 0 && target.height > 0

    property rect area: Qt.rect(0, 0, 0, 0)
    function place() {
        if (!shown)
            return
        const r = target.mapToItem(ring, 0, 0, target.width, target.height)
        area = Qt.rect(r.x, r.y, r.width, r.height)
    }
    onTargetChanged: place()
    onShownChanged: place()
    // The control may move under the ring (a list scrolling, a drawer sliding in).
    Timer {
        interval: 50
        repeat: true
        running: ring.shown
        onTriggered: ring.place()
    }

    Rectangle {
        objectName: "focusRingFrame"
        visible: ring.shown
        x: ring.area.x - 3
        y: ring.area.y - 3
        width: ring.area.width + 6
        height: ring.area.height + 6
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: ThemeProvider.primaryText
    }
}
