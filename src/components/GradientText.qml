import QtQuick

// Bold, centred text painted with a red-to-green gradient. Too wide for the item, it wraps
// onto further lines (between words, between CJK characters, after a clause's punctuation,
// and inside a word only when nothing else fits) and the item's implicit height grows with them.
Canvas {
    id: canvas
    property string text
    property real pixelSize: 16
    // The application's font, as every other text of the window has it: the platform's own
    // (on macOS the system font), with the fallbacks the platform gives it for the scripts it
    // lacks, Chinese among them.
    property string family: Qt.application.font.family

    // The text as laid out, one entry per line, and the width of the widest one.
    property var lines: []
    property real widestLine: 0
    readonly property int lineCount: lines.length
    readonly property real lineHeight: Math.ceil(pixelSize * 1.4)
    implicitHeight: Math.max(1, lineCount) * lineHeight

    onTextChanged: relayout()
    onPixelSizeChanged: relayout()
    onFamilyChanged: relayout()
    onWidthChanged: relayout()
    onAvailableChanged: relayout()
    onHeightChanged: requestPaint()

    // The canvas takes the first family of the list its font database knows; the application's
    // may be a name only the platform resolves (the fontconfig alias "Sans Serif", macOS's
    // hidden system font), and then the platform's default sans-serif family stands in. A
    // font the canvas refused altogether would leave it at its own 10 px.
    function fontText() {
        // A quote in a family's name would end the name early.
        return "bold " + Math.round(pixelSize) + "px '" + family.replace(/'/g, "") + "', sans-serif"
    }

    // A line may end after this character: white space, CJK and full-width characters, and
    // punctuation that ends a clause (not the dots and slashes inside an address, which is
    // cut only when it does not fit on a line of its own).
    function breaksAfter(ch) {
        return ch === " " || ch.codePointAt(0) >= 0x2E80 || ",:;?!".indexOf(ch) >= 0
    }

    function breakLines(ctx, paragraph, maxWidth) {
        const out = []
        let line = []
        let lastBreak = -1 // the line may end after line[lastBreak]
        const fits = (chars) => ctx.measureText(chars.join("")).width <= maxWidth
        for (const ch of Array.from(paragraph)) {
            if (line.length > 0 && !fits(line.concat([ch]))) {
                let rest = []
                if (lastBreak >= 0 && lastBreak < line.length - 1) {
                    rest = line.slice(lastBreak + 1)
                    line = line.slice(0, lastBreak + 1)
                }
                out.push(line.join("").replace(/\s+$/, ""))
                line = rest
                while (line.length > 0 && line[0] === " ")
                    line.shift()
                lastBreak = -1
                for (let i = 0; i < line.length; ++i) {
                    if (breaksAfter(line[i]))
                        lastBreak = i
                }
                if (ch === " " && line.length === 0)
                    continue
                // What was carried over and the new character may still not fit together.
                if (line.length > 0 && !fits(line.concat([ch]))) {
                    out.push(line.join("").replace(/\s+$/, ""))
                    line = []
                    lastBreak = -1
                }
            }
            line.push(ch)
            if (breaksAfter(ch))
                lastBreak = line.length - 1
        }
        out.push(line.join("").replace(/\s+$/, ""))
        return out
    }

    function relayout() {
        if (!available || pixelSize < 1)
            return
        const ctx = getContext("2d")
        ctx.font = fontText()
        let laidOut = []
        if (text.length > 0) {
            for (const paragraph of text.split("\n"))
                laidOut = laidOut.concat(width > 0 ? breakLines(ctx, paragraph, width) : [paragraph])
        }
        let widest = 0
        for (const line of laidOut)
            widest = Math.max(widest, ctx.measureText(line).width)
        lines = laidOut
        widestLine = widest
        requestPaint()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (pixelSize < 1)
            return
        ctx.font = fontText()
        const left = (width - widestLine) / 2
        const gradient = ctx.createLinearGradient(left, 0, left + widestLine, 0)
        gradient.addColorStop(0, "red")
        gradient.addColorStop(1, "green")
        ctx.fillStyle = gradient
        ctx.textBaseline = "middle"
        const top = (height - lines.length * lineHeight) / 2
        for (let i = 0; i < lines.length; ++i) {
            const lineWidth = ctx.measureText(lines[i]).width
            ctx.fillText(lines[i], (width - lineWidth) / 2, top + (i + 0.5) * lineHeight)
        }
    }
}
