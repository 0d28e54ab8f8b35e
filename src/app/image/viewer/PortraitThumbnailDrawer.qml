import QtQuick
import QtQuick.Controls
import Fotarium

// The portrait viewer's thumbnail drawer: two columns of 2:3 thumbnails, 240 wide, from the
// right, scrolled near the shown image when it opens.
Drawer {
    id: drawer
    Overlay.modal: ModalDim {}
    property PortraitBrowseBigImageController controller
    property real windowWidth: 0
    property real windowHeight: 0
    signal chosen(int index)

    readonly property real gap: windowHeight * 0.005
    readonly property real sideMargin: windowWidth * 0.01
    readonly property real columnWidth: (width - 2 * sideMargin - gap) / 2

    objectName: "thumbnailDrawer"
    edge: Qt.RightEdge
    width: 240
    height: parent ? parent.height : 0

    // Where the grid should stand for the current image.
    function scrollToCurrent() {
        const offset = controller.thumbnailOffset(controller.currentIndex, windowHeight)
        grid.contentY = grid.originY + Math.max(0, Math.min(offset, grid.contentHeight - grid.height))
    }

    // The 50 ms count from the opening itself, so the grid stands at its place while the
    // drawer slides in (not with a jump once it is in).
    onAboutToShow: scrollTimer.restart()
    Timer {
        id: scrollTimer
        interval: 50
        onTriggered: drawer.scrollToCurrent()
    }

    GridView {
        id: grid
        objectName: "thumbnailGrid"
        anchors.fill: parent
        anchors.leftMargin: drawer.sideMargin
        anchors.rightMargin: drawer.sideMargin - drawer.gap
        anchors.topMargin: drawer.gap
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: drawer.columnWidth + drawer.gap
        cellHeight: drawer.columnWidth * 1.5 + drawer.gap
        model: drawer.controller ? drawer.controller.imageCount : 0
        cacheBuffer: drawer.windowHeight * 0.5

        ScrollBar.vertical: ScrollBar {
            objectName: "thumbnailScrollBar"
            policy: ScrollBar.AlwaysOn
            interactive: true
            width: drawer.windowWidth * 0.006 + 4
            contentItem: Rectangle {
                implicitWidth: drawer.windowWidth * 0.006
                radius: 10
                color: ThemeProvider.primary
            }
        }

        delegate: Item {
            id: cell
            required property int index
            objectName: "thumbnail_" + index
            Accessible.role: Accessible.Button
            Accessible.name: "第" + (index + 1) + "页"
            width: drawer.columnWidth
            height: drawer.columnWidth * 1.5

            AlbumImageView {
                anchors.fill: parent
                url: drawer.controller.thumbnailUrl(cell.index)
                fillMode: Image.PreserveAspectCrop
                progressBox: Math.min(200, cell.width)
                errorIconSize: Math.min(100, cell.width)
            }
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: cell.index === drawer.controller.currentIndex ? 2 : 0
                border.color: ThemeProvider.primary
            }
            Label {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                text: (cell.index + 1) + " / " + drawer.controller.imageCount
                font.bold: true
                font.pixelSize: Math.round(drawer.windowHeight * 0.02)
                color: ThemeProvider.primary
            }
            TapHandler {
                onTapped: {
                    drawer.close()
                    drawer.chosen(cell.index)
                }
            }
        }
    }
}
