import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Fotarium

// The end drawer of windows higher than wide: the app bar's navigation. An entry opens its
// screen over the main frame; coming back finds the drawer still open.
HostedDrawer {
    id: drawer
    objectName: "endDrawerPanel"
    edge: Qt.RightEdge
    width: (Overlay.overlay ? Overlay.overlay.width : 0) * (AppGlobal.bigScreen ? 0.15 : 0.6)
    height: Overlay.overlay ? Overlay.overlay.height : 0

    EndDrawerController {
        id: controller
        objectName: "endDrawerController"
    }

    contentItem: ColumnLayout {
        spacing: 0

        // As high as the window's top inset (none on the desktop).
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: drawer.topInset
            color: ThemeProvider.primary
        }

        Repeater {
            model: controller.entries
            delegate: DrawerEntryButton {
                required property var modelData
                required property int index
                objectName: "endDrawerEntry_" + index
                Layout.fillWidth: true
                text: modelData.text
                iconName: modelData.icon
                onClicked: controller.openEntry(index)
            }
        }

        Item { Layout.fillHeight: true }
    }
}
