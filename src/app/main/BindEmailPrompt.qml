import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// The main frame's prompt for a signed-in user without an e-mail address: 10 ms after the
// frame is created, a centred panel with the e-mail binding form and a close button.
CentredPanel {
    id: prompt
    objectName: "bindEmailPrompt"

    readonly property real windowWidth: Overlay.overlay ? Overlay.overlay.width : 0
    readonly property real windowHeight: Overlay.overlay ? Overlay.overlay.height : 0

    // False keeps the prompt shut (the frame shows only its blocking message).
    property bool allowed: true

    onCloseRequested: open = false

    Timer {
        interval: 10
        running: true
        onTriggered: prompt.open = prompt.allowed && UserManager.needsEmailBinding()
    }

    Loader {
        active: prompt.open
        sourceComponent: BingEmailPage {
            objectName: "promptBingEmailPage"
            arguments: ({ showAppbar: false })
            w: prompt.windowWidth
            h: prompt.windowHeight
            width: formWidth
            height: formHeight
            background: Item {}
            // The panel is dark grey in both themes: light text on it.
            Material.theme: Material.Dark
            Material.foreground: "#FFFFFF"
        }
    }
}
