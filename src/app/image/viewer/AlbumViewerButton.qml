import QtQuick
import QtQuick.Controls
import Fotarium

// An icon-only button of the viewers: its text is the tooltip and the accessible name. It
// never takes the keyboard focus, so the viewer's keys keep working after a click.
ToolButton {
    id: button
    property string iconName
    property real iconSize: 24
    property color iconColor: ThemeProvider.dark ? "white" : "black"
    display: AbstractButton.IconOnly
    focusPolicy: Qt.NoFocus
    padding: iconSize * 0.2
    icon.source: "qrc:/Fotarium/assets/icons/" + iconName + ".svg"
    icon.color: iconColor
    icon.width: iconSize
    icon.height: iconSize
    ToolTip.visible: hovered
    ToolTip.delay: 300
    ToolTip.text: text
    Accessible.name: text
}
