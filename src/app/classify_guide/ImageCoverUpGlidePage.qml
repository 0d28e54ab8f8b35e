import QtQuick
import QtQuick.Controls
import Fotarium

// One category's albums, page by page, with the category's favourite star and buttons to go
// back to the top or to the main frame.
RoutePage {
    id: page
    objectName: "imageCoverUpGlidePage"

    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property alias controller: controller
    readonly property alias grid: grid

    ImageCoverUpGlidePageController {
        id: controller
        typeName: page.arguments && page.arguments.typeName !== undefined ? String(page.arguments.typeName) : ""
        type: page.arguments && page.arguments.type !== undefined ? page.arguments.type : 0
    }

    header: CentredAppBar {
        title: controller.typeName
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
            enabled: !controller.busy
            ToolTip.visible: hovered
            ToolTip.text: text
            Accessible.name: text
            onClicked: controller.toggleCollect()
        }
    }

    AlbumGrid {
        id: grid
        anchors.fill: parent
        albumModel: controller.albums
        showTitles: true
    }

    Column {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 10
        RoundButton {
            objectName: "goTopButton"
            text: "回顶部"
            display: AbstractButton.IconOnly
            icon.source: "qrc:/Fotarium/assets/icons/arrow_up.svg"
            icon.width: page.windowHeight * 0.04
            icon.height: page.windowHeight * 0.04
            ToolTip.visible: hovered
            ToolTip.text: text
            Accessible.name: text
            onClicked: grid.goToTop()
        }
        RoundButton {
            objectName: "goHomeButton"
            text: "回主页"
            display: AbstractButton.IconOnly
            icon.source: "qrc:/Fotarium/assets/icons/home.svg"
            icon.width: page.windowHeight * 0.04
            icon.height: page.windowHeight * 0.04
            ToolTip.visible: hovered
            ToolTip.text: text
            Accessible.name: text
            onClicked: controller.goHome()
        }
    }
}
