import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// The model directory: one tab per studio list; each list keeps its place while switching.
RoutePage {
    id: page
    objectName: "modelMainPage"
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960

    FontMetrics {
        id: selectedMetrics
        font.bold: true
        font.pixelSize: Math.max(1, Math.round(page.windowHeight * 0.03))
    }

    header: Column {
        CentredAppBar { width: page.width; title: "模特大全" }
        TabBar {
            id: tabs
            objectName: "modelTabs"
            width: page.width
            // Sized for the larger (selected) label whichever tab is selected, so the bar
            // keeps its height and the cards below never jump.
            contentHeight: Math.max(48, Math.ceil(selectedMetrics.height) + 24)
            Repeater {
                model: ModelData.tabs
                TabButton {
                    id: modelTab
                    required property var modelData
                    required property int index
                    text: modelData.label
                    Accessible.name: text
                    width: implicitWidth
                    font.bold: true
                    // Material would capitalise the label ("Beautyleg" must not read "BEAUTYLEG").
                    font.capitalization: Font.MixedCase
                    font.pixelSize: Math.round(tabs.currentIndex === index ? page.windowHeight * 0.03 : page.windowHeight * 0.02)
                    // The group's name as it came, never read as markup.
                    contentItem: Text {
                        text: modelTab.text
                        textFormat: Text.PlainText
                        font: modelTab.font
                        color: modelTab.checked ? modelTab.Material.accentColor : modelTab.Material.foreground
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    SwipeView {
        id: pages
        objectName: "modelPages"
        anchors.fill: parent
        currentIndex: tabs.currentIndex
        onCurrentIndexChanged: tabs.currentIndex = currentIndex
        clip: true
        Repeater {
            // Made once from what the directory holds when the screen opens.
            model: ModelData.tabs
            ModelItemPage {
                required property var modelData
                models: ModelData.models(modelData.member)
            }
        }
    }
}
