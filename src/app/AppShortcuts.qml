import QtQuick
import QtQuick.Controls
import Fotarium

// The keys of the whole application, in one place: they work wherever the keyboard focus is.
// A screen offers keys of its own by naming them in `keyActions` and carrying them out in
// `keyAction(name)`; while a modal popup (dialog, panel, drawer, zoom view) is open, it has the
// keys for itself (each closes on Escape, dialogs press their default button on Enter).
Item {
    id: keys
    required property StackView navigator

    readonly property Item screen: navigator.currentItem
    readonly property string route: screen && screen.routeName !== undefined ? screen.routeName : ""
    readonly property bool free: !watcher.modalOpen
    // The zoom view over a viewer closes on Escape by itself, and only it.
    readonly property bool leavable: free && !(screen && screen.zoomView) && watcher.canLeave(route, navigator.depth)
    // What the shortcuts sheet lists: the zoom view when it is open over a viewer.
    readonly property string kind: {
        if (!screen)
            return ""
        if (screen.zoomView)
            return "zoomView"
        if (screen.keyKind !== undefined)
            return screen.keyKind
        return route === "/" ? "main" : ""
    }
    readonly property bool onMainFrame: route === "/" && screen !== null && screen.valid === true

    KeyboardShortcuts {
        id: watcher
        objectName: "keyboardShortcuts"
    }
    // The window's overlay, once the frame is in the window (the attached Overlay.overlay is
    // known only then).
    function attach(overlay) {
        watcher.overlay = overlay
        keys.overlay = overlay
    }
    property Item overlay: null

    function offers(name) {
        return free && screen !== null && screen.keyActions !== undefined && screen.keyActions.indexOf(name) >= 0
    }
    function leave() {
        if (leavable)
            RouteManager.pop()
    }

    // F5 and F11 of the main frame, one press one action (a held key does not repeat).
    Shortcut {
        objectName: "refreshShortcut"
        sequence: "F5"
        context: Qt.ApplicationShortcut
        autoRepeat: false
        enabled: keys.onMainFrame
        onActivated: keys.screen.refresh()
    }
    Shortcut {
        objectName: "fullScreenShortcut"
        sequence: "F11"
        context: Qt.ApplicationShortcut
        autoRepeat: false
        enabled: keys.onMainFrame
        onActivated: keys.screen.toggleFullScreen()
    }

    // Leaving a pushed screen: Escape, Alt+Left and the mouse's back button.
    Shortcut {
        objectName: "backShortcut"
        sequences: ["Escape", "Alt+Left", "Back"]
        context: Qt.ApplicationShortcut
        autoRepeat: false
        enabled: keys.leavable
        onActivated: keys.leave()
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: keys.leave()
    }

    // The screen's own keys.
    Shortcut {
        sequence: "Home"
        context: Qt.ApplicationShortcut
        enabled: keys.offers("first")
        onActivated: keys.screen.keyAction("first")
    }
    Shortcut {
        sequence: "End"
        context: Qt.ApplicationShortcut
        enabled: keys.offers("last")
        onActivated: keys.screen.keyAction("last")
    }
    Shortcut {
        sequences: ["PgDown"]
        context: Qt.ApplicationShortcut
        enabled: keys.offers("next")
        onActivated: keys.screen.keyAction("next")
    }
    // Space presses a button that has the keyboard focus; elsewhere it turns the page.
    Shortcut {
        sequence: "Space"
        context: Qt.ApplicationShortcut
        enabled: keys.offers("next") && !watcher.isButton(keys.Window.activeFocusItem)
        onActivated: keys.screen.keyAction("next")
    }
    Shortcut {
        sequences: ["PgUp"]
        context: Qt.ApplicationShortcut
        enabled: keys.offers("previous")
        onActivated: keys.screen.keyAction("previous")
    }
    Shortcut {
        sequence: "Ctrl+S"
        context: Qt.ApplicationShortcut
        autoRepeat: false
        enabled: keys.offers("save")
        onActivated: keys.screen.keyAction("save")
    }

    // The sheet of the keys of the screen in front.
    Shortcut {
        objectName: "sheetShortcut"
        sequences: ["F1", "Ctrl+?", "Ctrl+Shift+?"]
        context: Qt.ApplicationShortcut
        autoRepeat: false
        enabled: !(keys.sheet && keys.sheet.visible)
        onActivated: {
            if (!keys.sheet)
                keys.sheet = sheetPart.createObject(keys, { parent: keys.overlay })
            keys.sheet.kind = keys.kind
            keys.sheet.pushed = watcher.canLeave(keys.route, keys.navigator.depth)
            keys.sheet.open()
        }
    }
    // Made the first time it is asked for (most sessions never open it), then kept.
    property ShortcutsSheet sheet: null
    Component {
        id: sheetPart
        ShortcutsSheet {
            shortcuts: watcher
        }
    }
}
