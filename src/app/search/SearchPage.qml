import QtQuick
import QtQuick.Controls
import Fotarium

// The search screen: the text field with "搜索", the "最新" order box, the search history and
// the popular searches.
RoutePage {
    id: page
    objectName: "searchPage"
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property alias controller: controller

    SearchPageController { id: controller }

    header: CentredAppBar { title: "搜索内容" }

    Column {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 6
        Item {
            width: parent.width
            height: field.implicitHeight
            MouseArea {
                // The row outside the field searches.
                anchors.fill: parent
                objectName: "searchRow"
                Accessible.role: Accessible.Button
                Accessible.name: "搜索"
                onClicked: controller.switchSearchResultPage(controller.currentText)
            }
            OutlinedTextField {
                id: field
                objectName: "searchInput"
                anchors.left: parent.left
                anchors.right: searchWord.left
                anchors.rightMargin: 10
                label: "请输入搜索内容"
                focus: true
                onTextEdited: {
                    // The helper is static, but QML reaches it only through an instance.
                    const filtered = controller.filterInput(text)
                    if (filtered !== text) {
                        const pos = Math.min(cursorPosition, filtered.length)
                        text = filtered
                        cursorPosition = pos
                    }
                    controller.currentText = filtered
                }
                Component.onCompleted: forceActiveFocus()
            }
            // A button (so screen readers find it) drawn as the plain word; it leaves the
            // keyboard focus in the field.
            AbstractButton {
                id: searchWord
                objectName: "searchButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "搜索"
                Accessible.name: text
                Accessible.onPressAction: clicked()
                focusPolicy: Qt.NoFocus
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: searchWord.text
                    color: ThemeProvider.primaryText
                    font.pixelSize: Math.round(page.windowHeight * 0.02)
                }
                onClicked: controller.switchSearchResultPage(controller.currentText)
            }
        }
        CheckBox {
            objectName: "descBox"
            text: "最新"
            Accessible.name: text
            checked: AppGlobal.searchDesc
            onToggled: AppGlobal.searchDesc = checked
        }
    }

    Column {
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        SearchHistory {
            objectName: "historyArea"
            width: parent.width
            height: parent.height / 2
            title: "搜索历史"
            words: controller.history
            clearable: true
            onClearRequested: controller.clearSearchHistory()
            onWordClicked: (word) => controller.openWord(word)
        }
        SearchHistory {
            objectName: "popularArea"
            width: parent.width
            height: parent.height / 2
            title: "热门搜索"
            words: controller.popularWords
            onWordClicked: (word) => controller.openWord(word)
        }
    }
}
