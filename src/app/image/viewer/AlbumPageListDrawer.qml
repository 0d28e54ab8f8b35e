import QtQuick
import QtQuick.Controls
import Fotarium

// The page list of both viewers: one entry "第N页" per page, sliding in from the right.
Drawer {
    id: drawer
    Overlay.modal: ModalDim {}
    property int count: 0
    property int current: -1
    signal chosen(int index)

    objectName: "pageListDrawer"
    edge: Qt.RightEdge
    width: 280
    height: parent ? parent.height : 0

    ListView {
        id: list
        objectName: "pageList"
        anchors.fill: parent
        clip: true
        model: drawer.count
        currentIndex: drawer.current
        ScrollBar.vertical: ScrollBar { }
        delegate: ItemDelegate {
            required property int index
            objectName: "pageListEntry_" + index
            width: list.width
            text: "第" + (index + 1) + "页"
            Accessible.name: text
            highlighted: index === drawer.current
            icon.source: "qrc:/Fotarium/assets/icons/image.svg"
            icon.width: 20
            icon.height: 20
            onClicked: {
                drawer.close()
                drawer.chosen(index)
            }
        }
    }
    onOpened: list.positionViewAtIndex(Math.max(0, current), ListView.Center)
}
