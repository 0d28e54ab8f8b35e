import QtQuick
import QtQuick.Controls
import Fotarium

// The albums found for a search text; when the text names a model, that model's favourite
// star. An empty result says so and asks again at the next draw.
RoutePage {
    id: page
    objectName: "searchResultPage"
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property alias controller: controller

    SearchResultPageController {
        id: controller
        text: page.arguments && page.arguments.text !== undefined ? String(page.arguments.text) : ""
    }

    function drawn() { controller.load() }
    Component.onCompleted: drawn()
    onVisibleChanged: if (visible) drawn()
    onWidthChanged: Qt.callLater(drawn)

    header: ToolBar {
        // The bar's children are anchored, so they give it no height of its own.
        implicitHeight: 56
        background: Rectangle { color: ThemeProvider.primary }
        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "返回"
            Accessible.name: text
            display: AbstractButton.IconOnly
            icon.source: "qrc:/Fotarium/assets/icons/back.svg"
            icon.color: ThemeProvider.onPrimary
            onClicked: RouteManager.pop()
        }
        Label {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: controller.text
            font.pixelSize: 14
            color: ThemeProvider.onPrimary
        }
        ToolButton {
            objectName: "collectButton"
            visible: controller.modelEnabled
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: controller.collected ? "取消收藏" : "添加收藏"
            Accessible.name: text
            display: AbstractButton.IconOnly
            icon.source: controller.collected ? "qrc:/Fotarium/assets/icons/star_filled.svg"
                                              : "qrc:/Fotarium/assets/icons/star.svg"
            icon.color: controller.collected ? "red" : ThemeProvider.onPrimary
            icon.width: page.windowHeight * 0.04
            icon.height: page.windowHeight * 0.04
            ToolTip.visible: hovered
            ToolTip.text: text
            onClicked: controller.toggleCollect()
        }
    }

    AlbumGrid {
        anchors.fill: parent
        albumModel: controller.results
        showTitles: true
        spacing: 5
        sideMargin: 8
        // Every tile built at once, without the placeholder.
        deferTiles: false
    }

    // A search that found nothing says so in place of the grid.
    Label {
        objectName: "searchNoResults"
        anchors.centerIn: parent
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        visible: controller.results.status === AlbumListModel.Ready && controller.results.count === 0
        text: "没有找到与“" + controller.text + "”相关的图集"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Math.round(Math.max(14, page.windowHeight * 0.02))
        color: ThemeProvider.onSurface
    }
}
