import QtQuick
import QtQuick.Controls
import Fotarium

// The favourites screen: albums, models and categories in three tabs that stay alive while
// switching.
RoutePage {
    id: page
    objectName: "collectMainPage"

    // Passed to the tabs by this name: inside them, "controller" is their own property.
    readonly property alias pageController: controller
    CollectPageController { id: controller }

    header: Column {
        CentredAppBar { width: page.width; title: "我的收藏" }
        TabBar {
            id: tabs
            objectName: "collectTabs"
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: ["图片", "模特", "合集"]
                TabButton {
                    required property string modelData
                    text: modelData
                    Accessible.name: text
                    width: implicitWidth
                    font.pixelSize: 18
                    font.capitalization: Font.MixedCase
                }
            }
        }
    }

    SwipeView {
        id: pages
        objectName: "collectPages"
        anchors.fill: parent
        clip: true
        currentIndex: tabs.currentIndex
        onCurrentIndexChanged: tabs.currentIndex = currentIndex
        CollectImagePage {}
        CollectModelPage { controller: page.pageController }
        CollectAlbumPage { controller: page.pageController }
    }
}
