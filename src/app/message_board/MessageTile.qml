import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// One note or reply: avatar, author and time, then the text.
Item {
    id: tile
    required property bool isReply
    required property int note
    required property string name
    required property string time
    required property string text
    property real indent: 0
    // The first line of an entry (a note with its replies) after another one.
    property bool dividerAbove: false
    signal tapped()

    objectName: (isReply ? "reply_" : "note_") + note
    implicitHeight: row.implicitHeight + 17

    RowLayout {
        id: row
        x: tile.indent
        y: 8
        width: tile.width - tile.indent
        spacing: 10
        Rectangle {
            Layout.alignment: Qt.AlignTop
            width: 35
            height: 35
            radius: 17.5
            color: "#E0E0E0"
            IconImage {
                objectName: "avatarIcon"
                anchors.centerIn: parent
                width: 35
                height: 35
                source: "qrc:/Fotarium/assets/icons/person.svg"
                sourceSize: Qt.size(35, 35)
                color: "#757575"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: tile.name + " " + tile.time
                textFormat: Text.PlainText
                // Pink for replies; on a light background a deep pink, so that it reads.
                color: tile.isReply ? (ThemeProvider.dark ? "pink" : "#AD1457") : ThemeProvider.primaryText
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            Label {
                text: tile.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    Rectangle {
        objectName: "entryDivider"
        visible: tile.dividerAbove
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: ThemeProvider.primary
    }
    // A note opens its reply page; a reply does nothing when tapped.
    Accessible.role: tile.isReply ? Accessible.ListItem : Accessible.Button
    Accessible.name: tile.name + " " + tile.time + ": " + tile.text
    TapHandler {
        enabled: !tile.isReply
        onTapped: tile.tapped()
    }
}
