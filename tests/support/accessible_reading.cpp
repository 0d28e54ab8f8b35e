/*
 * Reads an item's name and role and presses it through the interface Qt's accessibility layer
 * hands out; all three go through interfaceOf, which switches accessibility on before it asks for
 * that interface.
 */
#include "accessible_reading.h"

#include <QAccessibleActionInterface>
#include <QObject>

namespace AccessibleReading {

void activate()
{
    QAccessible::setActive(true);
}

namespace {

QAccessibleInterface *interfaceOf(QObject *item)
{
    if (!item)
        return nullptr;
    activate();
    return QAccessible::queryAccessibleInterface(item);
}

} // namespace

QString name(QObject *item)
{
    if (!item)
        return QStringLiteral("<no item>");
    QAccessibleInterface *iface = interfaceOf(item);
    if (!iface)
        return QStringLiteral("<no accessible interface for %1>").arg(item->objectName());
    return iface->text(QAccessible::Name);
}

QAccessible::Role role(QObject *item)
{
    QAccessibleInterface *iface = interfaceOf(item);
    return iface ? iface->role() : QAccessible::NoRole;
}

bool press(QObject *item)
{
    QAccessibleInterface *iface = interfaceOf(item);
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    // Nothing is run unless the interface lists the press action, so true means that the press was
    // requested, not that it had an effect.
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace AccessibleReading
