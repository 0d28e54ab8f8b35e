import QtQuick
import QtQuick.Controls
import Fotarium

// All albums of one model, with the model's favourite star (read again at every draw).
RoutePage {
    id: page
    objectName: "modelWorksPage"
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property alias controller: controller

    ModelWorksPageController {
        id: controller
        modelId: page.arguments && page.arguments.id !== undefined ? page.arguments.id : 0
        name: page.arguments && page.arguments.name !== undefined ? String(page.arguments.name) : ""
        headImageUrl: page.arguments && page.arguments.headImageUrl !== undefined ? String(page.arguments.headImageUrl) : ""
    }

    function drawn() {
        controller.refreshCollected()
        controller.load()
    }
    Component.onCompleted: drawn()
    onVisibleChanged: if (visible) drawn()
    onWidthChanged: Qt.callLater(drawn)

    header: CentredAppBar {
        title: controller.name
        ToolButton {
            objectName: "collectButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: controller.collected ? "取消收藏" : "添加收藏"
            display: AbstractButton.IconOnly
            icon.source: controller.collected ? "qrc:/Fotarium/assets/icons/star_filled.svg"
                                              : "qrc:/Fotarium/assets/icons/star.svg"
            icon.color: controller.collected ? "red" : ThemeProvider.onPrimary
            icon.width: page.windowHeight * 0.04
            icon.height: page.windowHeight * 0.04
            ToolTip.visible: hovered
            ToolTip.text: text
            Accessible.name: text
            onClicked: controller.toggleCollect()
        }
    }

    AlbumGrid {
        anchors.fill: parent
        albumModel: controller.albums
        showTitles: true
        spacing: 5
        sideMargin: 8
        // Every tile built at once, without the placeholder.
        deferTiles: false
    }
}
