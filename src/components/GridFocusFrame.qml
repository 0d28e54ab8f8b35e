import QtQuick
import Fotarium

// The frame around a grid's current cell while the grid has the keyboard focus (arrow keys
// walk the grid, Enter opens the cell). Use as a GridView's `highlight`.
Rectangle {
    required property Item grid
    color: "transparent"
    border.color: ThemeProvider.primary
    border.width: grid.activeFocus ? 2 : 0
    radius: 4
    z: 2
}
