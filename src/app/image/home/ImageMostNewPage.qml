import QtQuick
import QtQuick.Controls
import Fotarium

// The newest albums, page by page (54 at a time), with the paging cell after the last album.
// Kept alive across tab switches: coming back shows the same albums at the same place.
Item {
    id: page
    objectName: "imageMostNewPage"

    property var arguments: ({})
    // The home page this feed belongs to: its selected tab and whether it is on top.
    property ImagePageController homePage: null
    readonly property alias controller: controller
    readonly property alias grid: grid

    ImageMostNewPageController {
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
    }
}
