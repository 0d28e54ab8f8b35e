#pragma once
// Finds controls a screen reader cannot name: every visible control a person can act on must
// expose a non-empty accessible name through Qt's accessibility interface
// (QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name)), which is what an
// assistive technology reads.
//
// Controls a person can act on: buttons of every kind (AbstractButton: Button, ToolButton,
// RoundButton, TabButton, ItemDelegate, MenuItem, Switch, CheckBox, RadioButton, ...), editable
// TextInput/TextField/TextEdit/TextArea, ComboBox, Slider, RangeSlider, SpinBox, Dial, and items
// that act as buttons through an enabled TapHandler or MouseArea (for a MouseArea the name may
// sit on the MouseArea or on the item it belongs to). Hidden items (and everything in them,
// closed popups included) are not looked at; an item with `Accessible.ignored: true` is left
// out on purpose. The text input inside a SpinBox or ComboBox is covered by its control.
//
// An AbstractButton is named by its `text` (icon-only buttons too, with
// `display: AbstractButton.IconOnly`), a ComboBox by its shown option, other controls by
// `Accessible.name`. Qt gives buttons and combo boxes those implicit names only while an
// accessibility bridge is active, and the offscreen platform has none; the audit then applies
// the same rule itself, so it reads what a screen reader would read on a desktop.

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class QQuickWindow;

namespace AccessibilityAudit {

struct Problem {
    QPointer<QQuickItem> item;
    QString kind; // "button", "text input", "tap area", ...
    QString where; // type, objectName and the nearest named ancestors
};

// The name an assistive technology reads for `item` ("" when it has none).
QString accessibleName(QQuickItem *item);

// Every actionable control under `root` without an accessible name. Popups are included when
// `root` is the window's contentItem.
// `checked`, when given, receives how many controls were looked at.
QList<Problem> audit(QQuickItem *root, int *checked = nullptr);
QList<Problem> audit(QQuickWindow *window, int *checked = nullptr);

// One line per problem, for a failure message.
QString describe(const QList<Problem> &problems);

} // namespace AccessibilityAudit
