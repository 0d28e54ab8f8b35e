import QtQuick
import Fotarium

// The first page of the main frame's body: the home page.
Item {
    Loader {
        anchors.fill: parent
        source: "qrc:/Fotarium/app/image/ImagePage.qml"
    }
}
