import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// About the application: the about text and the installed version.
RoutePage {
    objectName: "aboutPage"
    header: CentredAppBar { title: "关于" }

    AssetTextReader {
        id: about
        path: "assets/md/about.md"
    }

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: !about.loaded
        text: "加载中..."
    }

    // The text's box fills the free height (its own inner margin is 16), then the version
    // and a gap of 10 below it.
    ColumnLayout {
        anchors.fill: parent
        visible: about.loaded
        spacing: 0
        MarkdownBox {
            objectName: "aboutText"
            markdown: about.text
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Label {
            objectName: "versionLine"
            textFormat: Text.PlainText
            text: "版本号: " + Upgrade.appVersion
            Layout.alignment: Qt.AlignHCenter
        }
        Item {
            objectName: "aboutBottomGap"
            Layout.preferredHeight: 10
        }
    }
}
