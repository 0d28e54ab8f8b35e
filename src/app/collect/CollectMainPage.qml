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
            // The style's row without its own indicator (as wide as the whole button): each
            // tab draws one as wide as its label.
            contentItem: ListView {
                model: tabs.contentModel
                currentIndex: tabs.currentIndex
                spacing: tabs.spacing
                orientation: ListView.Horizontal
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.AutoFlickIfNeeded
                clip: true
                highlightMoveDuration: 0
                highlightRangeMode: ListView.ApplyRange
                preferredHighlightBegin: 48
                preferredHighlightEnd: width - 48
            }
            Repeater {
                model: ["图片", "模特", "合集"]
                TabButton {
                    id: tab
                    required property string modelData
                    objectName: "collectTab_" + modelData
                    text: modelData
                    Accessible.name: text
                    width: implicitWidth
                    font.pixelSize: 18
                    font.capitalization: Font.MixedCase
                    background: Item {
                        Rectangle {
                            objectName: "collectTabIndicator"
                            visible: tab.checked
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: tab.contentItem.implicitWidth
                            height: 2
                            color: ThemeProvider.primary
                        }
                    }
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
