import QtQuick
import Fotarium
import QtQuick.Controls

// Shows the current toast near the bottom of the window, above every screen.
Item {
    z: 1000
    Rectangle {
        objectName: "toast"
        visible: opacity > 0
        opacity: Toast.showing ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.12
        width: toastText.implicitWidth + 40
        height: toastText.implicitHeight + 20
        radius: height / 2
        color: "#E0303030"
        Label {
            id: toastText
            anchors.centerIn: parent
            text: Toast.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
        }
    }
}
