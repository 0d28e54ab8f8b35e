import QtQuick
import QtQuick.Controls
import Fotarium

// The cards of one list of models: portrait, name and number of albums; a tap opens the
// model's albums. Also used by the favourites screen (showCount false).
Item {
    id: root
    objectName: "modelItemPage"
    property var models: []
    property bool showCount: true
    // Round the grid: at the sides, and with showCount (the model directory) above and below.
    property real margin: 10
    // Between two cards.
    readonly property real gap: 5
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property int columns: AppGlobal.modelColumns
    readonly property alias view: grid

    function open(model) {
        RouteManager.push("/ModelWorksPage", {
            "id": model.id, "name": String(model.name), "headImageUrl": String(model.headImageUrl) })
    }

    GridView {
        id: grid
        objectName: "modelGrid"
        // Each cell holds its card and the gap after it (to its right and below it); the last
        // column's gap reaches into the right margin, so the cards stand exactly `margin`
        // from either side.
        anchors.fill: parent
        anchors.leftMargin: root.margin
        anchors.rightMargin: root.margin - root.gap
        anchors.topMargin: root.showCount ? root.margin : 0
        bottomMargin: root.showCount ? Math.max(0, root.margin - root.gap) : 0
        clip: true
        model: root.models
        cellWidth: Math.max(1, width / root.columns)
        cellHeight: cellWidth * 4 / 3
        cacheBuffer: Math.max(0, root.windowHeight * 0.15)
        ScrollBar.vertical: ThemedScrollBar { thickness: 8 }
        focus: true
        keyNavigationEnabled: true
        highlight: GridFocusFrame { view: grid }
        Keys.onReturnPressed: if (currentItem) root.open(currentItem.modelData)
        Keys.onEnterPressed: if (currentItem) root.open(currentItem.modelData)

        delegate: Item {
            id: cell
            required property var modelData
            width: grid.cellWidth
            height: grid.cellHeight
            objectName: "modelCard_" + modelData.id
            Accessible.role: Accessible.Button
            Accessible.name: String(modelData.name)
            readonly property string portrait: ModelData.portraitSource(String(modelData.headImageUrl))

            Rectangle {
                id: card
                objectName: "modelCardFace"
                width: parent.width - root.gap
                height: parent.height - root.gap
                radius: 6
                clip: true
                // Under a missing portrait: a soft tint of the theme, dark in the dark theme.
                color: ThemeProvider.dark ? Qt.darker(ThemeProvider.primary, 2.6) : Qt.lighter(ThemeProvider.primary, 1.8)
                Image {
                    anchors.fill: parent
                    visible: cell.portrait !== ""
                    source: cell.portrait
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Label {
                    textFormat: Text.PlainText
                    // Placeholder: the name's first character.
                    objectName: "portraitPlaceholder"
                    visible: cell.portrait === ""
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -parent.height * 0.1
                    text: ModelData.initialOf(String(cell.modelData.name))
                    font.pixelSize: Math.round(parent.width * 0.4)
                    font.bold: true
                    color: ThemeProvider.readableOver(ThemeProvider.primary, card.color)
                }
                TitleScrim {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: nameLabel.height + nameLabel.anchors.bottomMargin + nameLabel.font.pixelSize
                }
                Label {
                    id: nameLabel
                    textFormat: Text.PlainText
                    // Over the portrait, on the scrim beneath.
                    property bool drawnOverImage: true
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: root.windowHeight * 0.008
                    horizontalAlignment: Text.AlignHCenter
                    text: root.showCount ? cell.modelData.name + "\n" + cell.modelData.count + "套" : String(cell.modelData.name)
                    font.weight: 600
                    font.pixelSize: Math.round(root.windowHeight * 0.018)
                    color: ThemeProvider.primaryText
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                }
            }
            MouseArea {
                anchors.fill: card
                cursorShape: Qt.PointingHandCursor
                onClicked: root.open(cell.modelData)
            }
        }
    }
}
