import QtQuick
import Fotarium
import QtQuick.Controls

// The start-up loading screen.
RoutePage {
    objectName: "loadDataPage"
    Column {
        anchors.centerIn: parent
        spacing: 16
        BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: true }
        Label { text: "加载中..."; anchors.horizontalCenter: parent.horizontalCenter }
    }
}
