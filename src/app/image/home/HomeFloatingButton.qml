import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// A round floating button of the home page: primary fill, an icon white in a dark theme and
// black in a light one, its text as tooltip.
RoundButton {
    id: button

    property string iconName
    property real iconSize: 38

    display: AbstractButton.IconOnly
    width: iconSize + 24
    height: width
    icon.source: "qrc:/Fotarium/assets/icons/" + iconName + ".svg"
    icon.width: iconSize
    icon.height: iconSize
    icon.color: ThemeProvider.dark ? "white" : "black"
    Material.background: ThemeProvider.primary
    Material.elevation: 4
    ToolTip.visible: hovered
    ToolTip.text: text
    Accessible.name: text
    ToolTip.delay: 300
}
