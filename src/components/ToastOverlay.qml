import QtQuick
import QtQuick.Controls
import Fotarium

// Shows the current toast near the bottom of the window. Drawers, dialogs and panels are drawn
// in the window's overlay above every screen, so the toast lives there too, above all of them
// and their dimming. It is never wider than the window less its margins: a long text wraps.
Popup {
    id: toast
    objectName: "toast"
    parent: Overlay.overlay

    readonly property real sideMargin: 24
    readonly property real maximumWidth: parent ? Math.max(0, parent.width - 2 * sideMargin) : 0

    // Above every other popup (a popup's dimming is drawn just beneath the popup itself).
    z: 1000000
    visible: Toast.showing
    modal: false
    dim: false
    focus: false
    closePolicy: Popup.NoAutoClose

    // Measured from the text itself: the wrapping label's own width would feed back into it.
    TextMetrics {
        id: toastMetrics
        font.pixelSize: 16
        text: Toast.text
    }
    // Room for the toast's button, when it offers one.
    readonly property real actionWidth: Toast.actionText !== "" ? actionButton.implicitWidth + 12 : 0
    width: Math.min(Math.ceil(toastMetrics.advanceWidth) + actionWidth + leftPadding + rightPadding + 2, maximumWidth)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round(parent.height * 0.88 - height) : 0
    leftPadding: 20
    rightPadding: 20
    topPadding: 10
    bottomPadding: 10

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }

    // The inverse of the theme, so that the toast stands out from any screen.
    background: Rectangle {
        objectName: "toastBackground"
        radius: Math.min(height / 2, 20)
        color: ThemeProvider.dark ? "#E6E6E6" : "#323232"
    }
    contentItem: Item {
        implicitHeight: Math.max(toastText.implicitHeight, actionButton.visible ? actionButton.implicitHeight : 0)
        Label {
            id: toastText
            objectName: "toastText"
            width: parent.width - toast.actionWidth
            anchors.verticalCenter: parent.verticalCenter
            text: Toast.text
            textFormat: Text.PlainText
            color: ThemeProvider.dark ? "#1C1B1F" : "#FFFFFF"
            font.pixelSize: 16
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        // The toast's action, drawn as a bold underlined word in the toast's own text colour.
        AbstractButton {
            id: actionButton
            objectName: "toastAction"
            visible: Toast.actionText !== ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            padding: 4
            text: Toast.actionText
            Accessible.role: Accessible.Button
            Accessible.name: text
            focusPolicy: Qt.NoFocus
            contentItem: Label {
                textFormat: Text.PlainText
                text: actionButton.text
                color: toastText.color
                font.pixelSize: 16
                font.bold: true
                font.underline: true
            }
            onClicked: Toast.triggerAction()
        }
    }
}
