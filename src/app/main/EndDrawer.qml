import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Fotarium

// The end drawer of windows higher than wide: the app bar's navigation. An entry opens its
// screen over the main frame; coming back shows the drawer again.
Drawer {
    id: drawer
    objectName: "endDrawerPanel"
    edge: Qt.RightEdge
    width: (Overlay.overlay ? Overlay.overlay.width : 0) * (AppGlobal.bigScreen ? 0.15 : 0.6)
    height: Overlay.overlay ? Overlay.overlay.height : 0

    EndDrawerController {
        id: controller
        objectName: "endDrawerController"
    }

    // The screen that holds the drawer is the one on top: a screen pushed over it (by an entry
    // or otherwise) hides the drawer, and coming back shows it again.
    property int hostDepth: 0
    property string hostRoute
    readonly property bool hostActive: RouteManager.routeNames.length === hostDepth
                                       && RouteManager.currentRoute === hostRoute
    property bool reopenOnReturn: false
    interactive: hostActive

    Component.onCompleted: {
        hostDepth = RouteManager.routeNames.length
        hostRoute = RouteManager.currentRoute
    }
    onHostActiveChanged: {
        if (!hostActive && visible) {
            reopenOnReturn = true
            close()
        } else if (hostActive && reopenOnReturn) {
            reopenOnReturn = false
            open()
        }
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
