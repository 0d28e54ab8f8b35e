import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The downloads panel: every album being saved or saved in this run, with its progress
// (images done of all, bytes, speed) and its buttons. It floats at the window's top right
// corner over whatever screen is shown and lets the screen beneath be used; Escape or a press
// outside closes it.
Popup {
    id: panel
    objectName: "albumDownloadsPanel"
    parent: Overlay.overlay

    readonly property real margin: 12
    width: parent ? Math.min(440, parent.width - 2 * margin) : 440
    height: parent ? Math.min(implicitHeight, parent.height - 2 * margin - 56) : implicitHeight
    x: parent ? parent.width - width - margin : 0
    y: 56 + margin
    z: 1000
    modal: false
    dim: false
    padding: 16
    visible: true
    onClosed: AlbumDownloads.panelOpen = false

    background: Rectangle {
        color: ThemeProvider.surface
        radius: 12
        border.color: ThemeProvider.hint
        border.width: 1
    }

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "albumDownloadsTitle"
                Layout.fillWidth: true
                text: "下载管理"
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.bold: true
                color: ThemeProvider.onSurface
            }
            AlbumViewerButton {
                objectName: "albumDownloadsCloseButton"
                text: "关闭"
                iconName: "close"
                iconSize: 20
                iconColor: ThemeProvider.onSurface
                onClicked: panel.close()
            }
        }
        Label {
            objectName: "albumDownloadsEmpty"
            visible: AlbumDownloads.count === 0
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            text: "暂无下载, 在图集中点 \u201c下载整套\u201d 保存整个图集"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ThemeProvider.onSurface
        }
        ListView {
            id: list
            objectName: "albumDownloadsList"
            visible: AlbumDownloads.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            implicitHeight: contentHeight
            clip: true
            spacing: 12
            boundsBehavior: Flickable.StopAtBounds
            model: AlbumDownloads
            ScrollBar.vertical: ThemedScrollBar { thickness: 6; visible: list.contentHeight > list.height }
            delegate: ColumnLayout {
                id: row
                required property int index
                required property string key
                required property string title
                required property string folder
                required property int status
                required property int total
                required property int done
                required property int failed
                required property string detail
                required property string problem
                required property bool running
                objectName: "albumDownload_" + key
                // Clear of the scroll bar, which is always shown.
                width: ListView.view.width - 14
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "albumDownloadTitle"
                            Layout.fillWidth: true
                            text: row.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.bold: true
                            color: ThemeProvider.onSurface
                        }
                        Label {
                            objectName: "albumDownloadDetail"
                            Layout.fillWidth: true
                            text: row.detail
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: ThemeProvider.onSurface
                        }
                    }
                    AlbumViewerButton {
                        objectName: "albumDownloadCancel"
                        visible: row.running
                        text: "取消下载"
                        iconName: "close"
                        iconSize: 20
                        iconColor: ThemeProvider.onSurface
                        onClicked: AlbumDownloads.cancel(row.key)
                    }
                    AlbumViewerButton {
                        objectName: "albumDownloadRetry"
                        visible: !row.running && row.status !== AlbumDownloads.Complete
                        text: "继续下载"
                        iconName: "refresh"
                        iconSize: 20
                        iconColor: ThemeProvider.onSurface
                        onClicked: AlbumDownloads.retry(row.key)
                    }
                    AlbumViewerButton {
                        objectName: "albumDownloadOpenFolder"
                        visible: row.folder !== ""
                        text: "打开文件夹"
                        iconName: "folder"
                        iconSize: 20
                        iconColor: ThemeProvider.onSurface
                        onClicked: AlbumDownloads.openFolder(row.key)
                    }
                    AlbumViewerButton {
                        objectName: "albumDownloadRemove"
                        visible: !row.running
                        text: "从列表移除"
                        iconName: "delete"
                        iconSize: 20
                        iconColor: ThemeProvider.onSurface
                        onClicked: AlbumDownloads.remove(row.key)
                    }
                }
                ProgressBar {
                    objectName: "albumDownloadProgress"
                    Layout.fillWidth: true
                    from: 0
                    to: Math.max(1, row.total)
                    value: row.done
                    indeterminate: row.status === AlbumDownloads.Waiting
                    Accessible.name: row.title + " " + row.detail
                }
                Label {
                    objectName: "albumDownloadProblem"
                    visible: row.problem !== ""
                    Layout.fillWidth: true
                    text: row.problem
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: ThemeProvider.readableOver(ThemeProvider.error, ThemeProvider.surface)
                }
            }
        }
    }
}
