import QtQuick
import Fotarium

// Rounds the corners of the item it fills by painting the page colour over the four corner
// pieces outside a rounded rectangle of `radius`. Meant for tiles that sit on the page.
Rectangle {
    id: mask

    property real radius_: 4
    property color pageColor: ThemeProvider.background

    readonly property real band: Math.max(2, radius_)
    anchors.fill: parent
    anchors.margins: -band
    radius: radius_ + band
    color: "transparent"
    border.width: band
    border.color: pageColor
}
