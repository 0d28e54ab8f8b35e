import QtQuick
import Fotarium

// A circular progress indicator: the arc shows `value` (0..1), or a three-quarter arc spins
// while the amount is not known. One painted item (see ProgressArcs): grids show dozens of
// these at once while covers arrive.
ProgressArcs {
    objectName: "progressArcs"
    color: ThemeProvider.primary
    implicitWidth: 40
    implicitHeight: 40
}
