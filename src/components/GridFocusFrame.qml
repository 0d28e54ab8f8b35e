import QtQuick
import Fotarium

// The frame around a grid's current cell while the grid has the keyboard focus (arrow keys
// walk the grid, Enter opens the cell). Use as a GridView's `highlight`, handing it the view
// (`view: grid`) and, when the grid ends with a cell that is not one to open (an album grid's
// end cell), how many cells come before it: the frame is never drawn round that one.
Rectangle {
    required property GridView view
    property int focusableCount: view ? view.count : 0

    visible: view !== null && view.activeFocus && view.currentIndex >= 0 && view.currentIndex < focusableCount
    color: "transparent"
    border.color: ThemeProvider.primary
    border.width: 2
    radius: 4
    z: 2
}
