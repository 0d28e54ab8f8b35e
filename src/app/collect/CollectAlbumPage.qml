import QtQuick
import QtQuick.Controls
import Fotarium

// Tab "合集": the favourite categories, drawn from the mirror (loaded when it is empty).
Item {
    id: root
    objectName: "collectAlbumPage"
    property CollectPageController controller
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property int columns: AppGlobal.modelColumns
    function drawn() { if (visible && controller) controller.drawAlbums() }
    Component.onCompleted: drawn()
    onVisibleChanged: drawn()

    GridView {
        id: grid
        objectName: "collectAlbumGrid"
        // As the favourite models: 8 pixels at the sides, 5 between two tiles (each cell holds
        // its tile and the gap after it; the last column's gap reaches into the right margin).
        readonly property real gap: 5
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8 - gap
        visible: !root.controller || !root.controller.albumsLoading
        clip: true
        model: UserManager.user.collectAlbumList
        cellWidth: Math.max(1, width / root.columns)
        cellHeight: cellWidth * 4 / 3
        cacheBuffer: Math.max(0, root.windowHeight * 0.15)
        ScrollBar.vertical: ThemedScrollBar { thickness: 8 }
        focus: true
        keyNavigationEnabled: true
        highlight: GridFocusFrame { view: grid }
        Keys.onReturnPressed: if (currentItem) root.controller.openCategory(currentItem.modelData)
        Keys.onEnterPressed: if (currentItem) root.controller.openCategory(currentItem.modelData)
        delegate: Item {
            id: cell
            required property var modelData
            objectName: "collectAlbum_" + modelData.type
            width: grid.cellWidth
            height: grid.cellHeight
            Accessible.role: Accessible.Button
            Accessible.name: String(modelData.type_name)
            Rectangle {
                id: tileFace
                objectName: "collectAlbumFace"
                width: parent.width - grid.gap
                height: parent.height - grid.gap
                color: "#F8BBD0"
                Label {
                    textFormat: Text.PlainText
                    anchors.fill: parent
                    anchors.margins: 4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    text: cell.modelData.type_name
                    // The theme colour, in the shade that reads on the pink tile.
                    color: ThemeProvider.readableOver(ThemeProvider.primary, tileFace.color)
                    font.pixelSize: Math.round(root.windowHeight * 0.018)
                }
            }
            MouseArea {
                anchors.fill: tileFace
                cursorShape: Qt.PointingHandCursor
                onClicked: root.controller.openCategory(cell.modelData)
            }
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: root.controller && root.controller.albumsLoading
        visible: running
    }
}
