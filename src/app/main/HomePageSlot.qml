import QtQuick
import Fotarium

// The first page of the main frame's body: the home page.
Item {
    property alias active: loader.active
    Loader {
        id: loader
        anchors.fill: parent
        source: "qrc:/Fotarium/app/image/home/ImagePage.qml"
    }
}
