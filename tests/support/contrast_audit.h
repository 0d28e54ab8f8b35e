#pragma once
// Finds texts a person cannot read well: every visible text item (Text, Label, TextInput,
// TextField, TextEdit, TextArea, placeholders included) whose colour, with its opacity, has a
// WCAG contrast ratio below the minimum (4.5:1) against what is painted behind it.
//
// What is behind a text is worked out from the items painted before it (in Qt Quick's paint
// order: by z, then by order among siblings, negative z below the parent) whose area holds the
// centre of the text's content: filled Rectangles, including the backgrounds of controls and
// popups, composited in paint order over the window's colour. Clipping is honoured.
//
// Left out on purpose:
// - texts that are not visible (hidden, opacity 0, empty, outside the window or clipped away);
// - texts of disabled items (inactive controls are exempt from the contrast rule);
// - texts covered by something painted after them (a panel, a drawer, a modal dimmer);
// - texts drawn deliberately over a picture: the text or one of its ancestors declares
//   `property bool drawnOverImage: true`. Without it, a text over an Image is still measured
//   against the colour beneath the picture and the finding says that a picture lies under it.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class QQuickWindow;

namespace ContrastAudit {

constexpr double kMinimumRatio = 4.5;

struct Finding {
    QPointer<QQuickItem> item;
    QString text;
    QColor foreground; // the text's colour as drawn (opacity applied, composited)
    QColor background; // the colour behind it
    double ratio = 0;
    bool overImage = false;
    QString where; // type, objectName and the nearest named ancestors
};

// WCAG 2 relative luminance of an opaque colour, and the contrast ratio of two (1 to 21).
double relativeLuminance(const QColor &colour);
double contrastRatio(const QColor &a, const QColor &b);
// `top` (with its alpha) painted over the opaque `bottom`.
QColor composite(const QColor &top, const QColor &bottom);

// Every text under `root` (popups included when `root` is the window's contentItem) whose
// contrast is below `minimum`; what is behind it is looked for in the whole window.
// `checked`, when given, receives how many texts were judged (so that a test can tell an
// empty screen from a readable one).
QList<Finding> audit(QQuickItem *root, double minimum = kMinimumRatio, int *checked = nullptr);
QList<Finding> audit(QQuickWindow *window, double minimum = kMinimumRatio, int *checked = nullptr);

// The same with every shown picture taken as an opaque fill of `picture` (the brightest and the
// darkest photographs: white and black) and no text exempt for being drawn over a picture: the
// texts laid over photographs must read over any of them.
QList<Finding> auditOverPictures(QQuickWindow *window, const QColor &picture, double minimum = kMinimumRatio,
                                 int *checked = nullptr);

// One line per finding, for a failure message.
QString describe(const QList<Finding> &findings);

} // namespace ContrastAudit
