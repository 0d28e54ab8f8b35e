import QtQuick
import Fotarium
import QtQuick.Controls

// Stands in for a screen that is not built yet, naming the route it was asked for.
RoutePage {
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
        text: routeName + "\n" + JSON.stringify(arguments)
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
    }
}
