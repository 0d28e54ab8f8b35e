import QtQuick
import QtQuick.Controls
import Fotarium

// The recommendation feed: the banner above a grid of random albums, in one scrolling area.
// Each load replaces the albums; a refresh while this tab is in front loads again and
// rebuilds the banner.
Item {
    id: page
    objectName: "imageHomeRandomCommendPage"

    property var arguments: ({})
    // The home page this feed belongs to: its selected tab and whether it is on top.
    property ImagePageController homePage: null
    readonly property alias controller: controller
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960

    ImageHomeRandomCommendPageController {
        id: controller
        arguments: page.arguments
        homePage: page.homePage
        onBannerRedrawRequested: {
            if (grid.view.headerItem)
                grid.view.headerItem.initData()
        }
    }

    AlbumGrid {
        id: grid
        anchors.fill: parent
        albumModel: controller.model
        showTitles: false
        placeholderHeight: 0.25 * page.windowHeight
        ownScrollBar: false
        preparedAhead: page.windowHeight
        canRetry: true
        onRetryRequested: controller.loadDataAsync()
        header: Item {
            readonly property alias banner: banner
            function initData() { banner.initData() }
            width: grid.width - 2 * grid.sideMargin
            height: 0.01 * page.windowHeight + 0.333 * page.windowHeight + grid.spacing
            ImageHomeBanner {
                id: banner
                y: 0.01 * page.windowHeight
                width: parent.width
                height: 0.333 * page.windowHeight
            }
        }
        Connections {
            target: controller
            function onGoToTopRequested() { grid.goToTop() }
        }
    }

    Component.onCompleted: controller.loadDataAsync()
}
