import QtQuick
import Fotarium
import QtQuick.Controls

// Stands in for a screen that is not built yet, naming the route it was asked for.
RoutePage {
    id: placeholder
    objectName: "placeholderPage"
    header: ToolBar {
        ToolButton {
            text: "返回"
            visible: RouteManager.routeNames.length > 1
            onClicked: RouteManager.pop()
        }
    }
    Label {
        anchors.centerIn: parent
        text: placeholder.routeName + "\n" + JSON.stringify(placeholder.arguments)
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
    }
}
