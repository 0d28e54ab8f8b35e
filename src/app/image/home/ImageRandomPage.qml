import QtQuick
import QtQuick.Controls
import Fotarium

// A random selection of albums of one type, followed by a "到底了" cell. Loaded each time the
// page is made (it is made anew whenever its tab comes back), on a refresh while its tab is in
// front, and when the grid is pulled down at its top.
Item {
    id: page
    objectName: "imageRandomPage"

    property var arguments: ({})
    // The home page this feed belongs to: its selected tab and whether it is on top.
    property ImagePageController homePage: null
    readonly property alias controller: controller
    readonly property alias grid: grid

    ImageRandomPageController {
        id: controller
        arguments: page.arguments
        homePage: page.homePage
        onGoToTopRequested: grid.goToTop()
    }

    AlbumGrid {
        id: grid
        anchors.fill: parent
        albumModel: controller.model
        showTitles: true
        pullToRefresh: true
        onPulledDown: controller.loadDataAsync()
        canRetry: true
        onRetryRequested: controller.loadDataAsync()
    }

    Component.onCompleted: controller.loadDataAsync()
}
