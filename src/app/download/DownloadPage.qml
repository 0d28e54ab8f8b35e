import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// Client downloads: the update record and one download link per platform.
RoutePage {
    id: page
    objectName: "downloadPage"
    header: CentredAppBar { title: "客户端下载" }

    DownloadPageController {
        id: controller
    }
    AssetTextReader {
        id: record
        path: "assets/md/update_record.md"
    }

    // Static helpers of a screen's controller are reached through the instance, not the type.
    readonly property var weights: controller.columnWeights(AppGlobal.bigScreen)
    readonly property real weightSum: weights[0] + weights[1] + weights[2] + weights[3]
    // Shares of the width inside the table's 1-pixel border.
    function columnWidth(i) { return tableColumn.width * weights[i] / weightSum }

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: !record.loaded
        text: "加载中..."
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        visible: record.loaded
        spacing: 10

        MarkdownBox {
            markdown: record.text
            alwaysShowScrollBar: true
            scrollBarThickness: page.width * 0.01
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Rectangle {
            id: table
            objectName: "downloadTable"
            Layout.fillWidth: true
            implicitHeight: tableColumn.implicitHeight + 2
            radius: 8
            color: "transparent"
            border.color: "grey"
            border.width: 1
            clip: true

            Column {
                id: tableColumn
                x: 1
                y: 1
                width: parent.width - 2
                Rectangle {
                    width: parent.width
                    height: 44
                    color: ThemeProvider.primary
                    radius: 7
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: ["平台", "格式", "下载", "说明"]
                            delegate: Label {
                                required property string modelData
                                required property int index
                                objectName: "downloadHeader_" + index
                                textFormat: Text.PlainText
                                width: page.columnWidth(index)
                                height: parent.height
                                text: modelData
                                font.bold: true
                                font.pixelSize: 18
                                color: ThemeProvider.onPrimary
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
                Repeater {
                    model: controller.rows
                    delegate: Row {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "downloadRow_" + index
                        width: tableColumn.width
                        height: 80
                        Label {
                            objectName: "downloadCell_" + row.index + "_0"
                            textFormat: Text.PlainText
                            width: page.columnWidth(0); height: parent.height
                            text: row.modelData.platform
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        }
                        Label {
                            objectName: "downloadCell_" + row.index + "_1"
                            textFormat: Text.PlainText
                            width: page.columnWidth(1); height: parent.height
                            text: row.modelData.format
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        }
                        // A button (so screen readers and the keyboard reach it) drawn as a link.
                        AbstractButton {
                            id: link
                            objectName: "downloadLink_" + row.index
                            width: page.columnWidth(2); height: parent.height
                            text: "下载"
                            Accessible.name: "下载 " + row.modelData.platform
                            Accessible.onPressAction: clicked()
                            contentItem: Label {
                                textFormat: Text.PlainText
                                text: link.text
                                color: ThemeProvider.primaryText
                                font.underline: link.hovered
                                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            onClicked: controller.download(row.modelData.address)
                        }
                        Label {
                            objectName: "downloadCell_" + row.index + "_3"
                            textFormat: Text.PlainText
                            width: page.columnWidth(3); height: parent.height
                            text: row.modelData.description
                            wrapMode: Text.Wrap
                            leftPadding: 8
                            horizontalAlignment: Text.AlignLeft; verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
    }
}
