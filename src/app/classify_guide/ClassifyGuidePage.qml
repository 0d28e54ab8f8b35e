import QtQuick
import QtQuick.Controls
import Fotarium

// The category guide: every category of the nine groups as tiles, with a filter field that
// highlights the categories whose names match.
RoutePage {
    id: page
    objectName: "classifyGuidePage"

    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property int columns: AppGlobal.classifyGuideColumns

    ClassifyGuidePageController { id: controller }

    header: ToolBar {
        height: 56
        background: Rectangle { color: ThemeProvider.primary }
        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "返回"
            display: AbstractButton.IconOnly
            Accessible.name: text
            icon.source: "qrc:/Fotarium/assets/icons/back.svg"
            icon.color: ThemeProvider.onPrimary
            onClicked: RouteManager.pop()
        }
        SearchAppBar {
            id: searchBar
            anchors.centerIn: parent
            hint: "输入内容, 按回车搜索"
            onSubmitted: (text) => controller.submitSearch(text)
        }
    }

    Flickable {
        id: flick
        objectName: "classifyGuideList"
        anchors.fill: parent
        contentHeight: column.height
        clip: true
        ScrollBar.vertical: ThemedScrollBar { thickness: 8 }

        Column {
            id: column
            width: flick.width
            Repeater {
                model: ClassifyGuideData.groups
                delegate: Column {
                    id: groupColumn
                    required property var modelData
                    width: column.width
                    Label {
                        textFormat: Text.PlainText
                        x: 10
                        text: groupColumn.modelData.title
                        color: ThemeProvider.primaryText
                        font.pixelSize: Math.round(page.windowHeight * 0.03)
                    }
                    Grid {
                        id: tiles
                        x: 10
                        width: groupColumn.width - 20
                        topPadding: 10
                        bottomPadding: 10
                        columns: page.columns
                        spacing: 4
                        readonly property real tileWidth: (width - (columns - 1) * spacing) / columns
                        Repeater {
                            model: groupColumn.modelData.categories
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                // Reads the filter itself, so the colour follows each submit.
                                readonly property bool matched: controller.filterText !== ""
                                                                && controller.searchMatch(modelData.typeName)
                                objectName: "categoryTile_" + modelData.type
                                width: tiles.tileWidth
                                height: Math.max(page.windowHeight * 0.06, label.implicitHeight + 8)
                                color: matched ? "#4CAF50" : "#F8BBD0"
                                radius: 4
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.typeName
                                // Tab reaches the tiles; the arrows walk them (up and down by a
                                // row), Enter opens one; the focused tile wears a frame.
                                activeFocusOnTab: true
                                border.color: ThemeProvider.primary
                                border.width: activeFocus ? 2 : 0
                                function step(forward, times) {
                                    let item = tile
                                    for (let i = 0; i < times; ++i) {
                                        const next = item.nextItemInFocusChain(forward)
                                        if (!next || !next.objectName.startsWith("categoryTile_"))
                                            break
                                        item = next
                                    }
                                    item.forceActiveFocus()
                                }
                                Keys.onPressed: (event) => {
                                    switch (event.key) {
                                    case Qt.Key_Right: step(true, 1); break
                                    case Qt.Key_Left: step(false, 1); break
                                    case Qt.Key_Down: step(true, tiles.columns); break
                                    case Qt.Key_Up: step(false, tiles.columns); break
                                    case Qt.Key_Return: case Qt.Key_Enter:
                                        controller.openCategory(modelData.type, modelData.typeName); break
                                    default: return
                                    }
                                    event.accepted = true
                                }
                                Label {
                                    id: label
                                    textFormat: Text.PlainText
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    text: tile.modelData.typeName + "\n" + tile.modelData.count + "套"
                                    // The primary colour in a shade that reads on the tile.
                                    color: ThemeProvider.readableOver(ThemeProvider.primary, tile.color)
                                    font.pixelSize: Math.round(page.windowHeight * 0.013)
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: controller.openCategory(tile.modelData.type, tile.modelData.typeName)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
