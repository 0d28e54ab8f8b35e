import QtQuick

// One line of bold, centred text painted with a red-to-green gradient.
Canvas {
    id: canvas
    property string text
    property real pixelSize: 16
    property string family: "Noto Sans CJK SC"

    onTextChanged: requestPaint()
    onPixelSizeChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.font = "bold " + Math.round(pixelSize) + "px '" + family + "'"
        const textWidth = ctx.measureText(text).width
        const left = (width - textWidth) / 2
        const gradient = ctx.createLinearGradient(left, 0, left + textWidth, 0)
        gradient.addColorStop(0, "red")
        gradient.addColorStop(1, "green")
        ctx.fillStyle = gradient
        ctx.textBaseline = "middle"
        ctx.fillText(text, left, height / 2)
    }
}
