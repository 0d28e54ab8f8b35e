import QtQuick
import QtQuick.Controls
import Fotarium

// An icon-only app-bar button whose text is its tooltip and accessible name.
ToolButton {
    id: button
    property string iconName
    display: AbstractButton.IconOnly
    icon.source: "qrc:/Fotarium/assets/icons/" + iconName + ".svg"
    icon.color: ThemeProvider.onPrimary
    icon.width: 26
    icon.height: 26
    ToolTip.visible: hovered
    ToolTip.delay: 300
    ToolTip.text: text
    Accessible.name: text
}
