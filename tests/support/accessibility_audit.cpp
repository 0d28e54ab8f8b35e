#include "accessibility_audit.h"

#include "item_description.h"

#include <QAccessible>
#include <QQuickWindow>

namespace AccessibilityAudit {

namespace {

QObject *accessibleAttached(const QQuickItem *item)
{
    const auto children = item->children();
    for (QObject *child : children) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

// Qt names a button after its text and a combo box after the shown option, but only while an
// accessibility bridge is active (none is on the offscreen platform): the same rule here.
QString implicitName(const QQuickItem *item)
{
    if (item->inherits("QQuickAbstractButton"))
        return item->property("text").toString();
    if (item->inherits("QQuickComboBox"))
        return item->property("displayText").toString();
    return QString();
}

bool ignoredOnPurpose(const QQuickItem *item)
{
    const QObject *attached = accessibleAttached(item);
    return attached && attached->property("ignored").toBool();
}

bool isEditableText(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

// The text input that a SpinBox or an editable ComboBox shows as its content.
bool isContentOfAControl(const QQuickItem *item)
{
    const QQuickItem *parent = item->parentItem();
    return parent && parent->inherits("QQuickControl")
        && parent->property("contentItem").value<QQuickItem *>() == item;
}

bool hasEnabledTapHandler(const QQuickItem *item)
{
    const auto children = item->children();
    for (const QObject *child : children) {
        // One that takes only the mouse's side buttons (back, forward) is a gesture of the
        // whole window, no control of its own.
        const int buttons = child->property("acceptedButtons").toInt();
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool()
            && (buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
            return true;
    }
    return false;
}

// What a person can act on, and how to call it in a message; "" for anything else.
QString actionKind(const QQuickItem *item)
{
    if (item->inherits("QQuickAbstractButton"))
        return QStringLiteral("button");
    if (item->inherits("QQuickComboBox"))
        return QStringLiteral("combo box");
    if (item->inherits("QQuickSlider") || item->inherits("QQuickRangeSlider") || item->inherits("QQuickDial"))
        return QStringLiteral("slider");
    if (item->inherits("QQuickSpinBox"))
        return QStringLiteral("spin box");
    if (isEditableText(item) && !isContentOfAControl(item))
        return QStringLiteral("text input");
    if (item->inherits("QQuickMouseArea") && item->isEnabled()
        && item->property("acceptedButtons").toInt() != Qt::NoButton)
        return QStringLiteral("mouse area");
    if (hasEnabledTapHandler(item))
        return QStringLiteral("tap area");
    return QString();
}

void walk(QQuickItem *item, QList<Problem> &problems, int &checked)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QString kind = actionKind(item);
    // A pointer cannot reach a mouse or tap area without a size (a tile caught while it is
    // being made, before its layout has sized it); only the keyboard could, and these take none.
    const bool pointerOnly = kind == QLatin1String("mouse area") || kind == QLatin1String("tap area");
    const bool unreachable = pointerOnly && (item->width() <= 0 || item->height() <= 0);
    if (!kind.isEmpty() && !unreachable && !ignoredOnPurpose(item)) {
        ++checked;
        bool named = !accessibleName(item).trimmed().isEmpty();
        // A MouseArea filling an item usually lends it the item's name.
        if (!named && kind == QLatin1String("mouse area") && item->parentItem())
            named = !accessibleName(item->parentItem()).trimmed().isEmpty();
        if (!named)
            problems.append({item, kind, ItemDescription::describe(item)});
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        walk(child, problems, checked);
}

} // namespace

QString accessibleName(QQuickItem *item)
{
    if (!item)
        return QString();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    const QString name = iface && iface->isValid() ? iface->text(QAccessible::Name) : QString();
    return name.isEmpty() ? implicitName(item) : name;
}

QList<Problem> audit(QQuickItem *root, int *checked)
{
    QList<Problem> problems;
    int count = 0;
    if (checked)
        *checked = 0;
    if (!root)
        return problems;
    // Not QAccessible::setActive(true): that would re-run the controls' activation, which on
    // Qt 6.4 wipes the explicit name of a TextField in password mode.
    walk(root, problems, count);
    if (checked)
        *checked = count;
    return problems;
}

QList<Problem> audit(QQuickWindow *window, int *checked)
{
    if (checked)
        *checked = 0;
    return window ? audit(window->contentItem(), checked) : QList<Problem>();
}

QString describe(const QList<Problem> &problems)
{
    QStringList lines;
    for (const Problem &problem : problems)
        lines << QStringLiteral("%1 without an accessible name: %2").arg(problem.kind, problem.where);
    return lines.join(QLatin1Char('\n'));
}

} // namespace AccessibilityAudit
