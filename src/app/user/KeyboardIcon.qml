import QtQuick

// A small keyboard drawn with rectangles, for the verification-code field.
Item {
    id: icon
    property color color: "#9E9E9E"
    implicitWidth: 24
    implicitHeight: 24

    Rectangle {
        anchors.centerIn: parent
        width: 22
        height: 15
        radius: 3
        color: "transparent"
        border.width: 2
        border.color: icon.color
        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 3
            columns: 5
            spacing: 1.5
            Repeater {
                model: 10
                Rectangle { width: 2.4; height: 2.4; color: icon.color }
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 3
            width: 10
            height: 2
            color: icon.color
        }
    }
}
