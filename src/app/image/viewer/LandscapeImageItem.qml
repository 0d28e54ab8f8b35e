import QtQuick
import QtQuick.Controls
import Fotarium

// One image of the landscape list: drawn at the window's height, its width following its
// aspect ratio, with 0.01 H of space above and below; empty when there is no image.
Item {
    id: item
    property string url
    property real windowHeight
    // Its image is shown (or has failed): nothing more will arrive for it.
    readonly property bool settled: url === "" || view.ready || view.failed
    signal opened()

    implicitHeight: url === "" ? 0 : windowHeight * 1.02

    AlbumImageView {
        id: view
        objectName: "landscapeImage"
        // The picture is what a tap acts on: it carries the name its holder was given.
        Accessible.role: Accessible.Button
        Accessible.name: item.Accessible.name
        visible: item.url !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: item.windowHeight * 0.01
        height: item.windowHeight
        width: ready && image.implicitHeight > 0
               ? Math.min(item.width, image.implicitWidth * item.windowHeight / image.implicitHeight)
               : Math.min(item.width, Math.max(300, item.windowHeight * 2 / 3))
        url: item.url
        // Decoded at the height shown; the width follows the aspect ratio.
        decodeSize: Qt.size(0, item.windowHeight)
        progressBox: 300
        errorIconSize: 300

        TapHandler {
            enabled: item.url !== ""
            onTapped: item.opened()
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
