#pragma once
// What a screen reader reads from an item: its accessibility interface's name and role, as
// assistive technology gets them (not the item's QML properties).
//
// Qt Quick controls create their accessibility interface (with its role) when they hear that
// accessibility became active, as when a screen reader connects; each reading announces that
// again, so controls made since (a screen opened later) are reached too. A name that a control
// derives from its `text` is published only while the platform reports a screen reader, which
// the offscreen platform never does: the names checked here are the declared ones
// (`Accessible.name`).

#include <QAccessible>
#include <QString>

class QObject;

namespace AccessibleReading {

void activate();
// The accessible name, or a text starting with "<" saying why there is none.
QString name(QObject *item);
QAccessible::Role role(QObject *item);
// Runs the interface's press action (what a screen reader's "activate" does); false when
// the item offers none.
bool press(QObject *item);

} // namespace AccessibleReading
