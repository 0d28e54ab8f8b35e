import QtQuick
import QtQuick.Controls
import Fotarium

// A one-line search field for a title bar: search icon in front, hint text, Enter submits
// the field's text. After a submit (when the bar is drawn with text typed) a cross at the end
// empties the field; clearing does not submit anything.
Item {
    id: bar
    objectName: "searchAppBar"
    property string hint
    property alias text: field.text
    // The text at the last submit; the cross shows while it is not empty.
    property string submittedText
    signal submitted(string text)

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1200

    implicitWidth: windowWidth * 0.8
    implicitHeight: 40

    function focusField() { field.forceActiveFocus() }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: ThemeProvider.surface
        border.color: ThemeProvider.onPrimary
        border.width: 1
    }
    Image {
        id: searchIcon
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        source: "qrc:/Fotarium/assets/icons/search.svg"
        sourceSize: Qt.size(40, 40)
    }
    TextField {
        id: field
        objectName: "searchField"
        anchors.left: searchIcon.right
        anchors.leftMargin: 6
        anchors.right: clearButton.visible ? clearButton.left : parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: bar.hint
        placeholderTextColor: ThemeProvider.dark ? "white" : "black"
        background: null
        selectByMouse: true
        Accessible.name: bar.hint
        Keys.onReturnPressed: bar.submit()
        Keys.onEnterPressed: bar.submit()
    }
    ToolButton {
        id: clearButton
        objectName: "searchClearButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.submittedText.length > 0
        text: "清除"
        display: AbstractButton.IconOnly
        icon.source: "qrc:/Fotarium/assets/icons/clear.svg"
        ToolTip.visible: hovered
        ToolTip.text: text
        Accessible.name: text
        onClicked: {
            field.clear()
            bar.submittedText = ""
            field.forceActiveFocus()
        }
    }

    function submit() {
        submittedText = field.text
        submitted(field.text)
    }

    Component.onCompleted: Qt.callLater(focusField)
}
