/*
 * Builds a one-line text that lets a reader of a test message find an item on screen. describe()
 * starts from the cleaned type name and adds the name, text, geometry and named ancestors, leaving
 * out what is empty.
 */
#include "item_description.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QStringList>

namespace ItemDescription {

QString typeName(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    // Types declared in QML files carry a generated suffix: "LinkButton_QMLTYPE_42".
    static const QRegularExpression generated(QStringLiteral("_QML(TYPE)?_\\d+$"));
    name.remove(generated);
    return name;
}

QString describe(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("<destroyed item>");
    QString text = typeName(item);
    if (!item->objectName().isEmpty())
        text += QStringLiteral(" '%1'").arg(item->objectName());
    // For a type without a text property this gives an invalid QVariant, and the part is skipped.
    const QVariant shown = item->property("text");
    if (shown.isValid() && !shown.toString().isEmpty()) {
        QString value = shown.toString();
        // A text of 41 characters becomes 37 plus three dots, so at most 40 are shown.
        if (value.size() > 40)
            value = value.left(37) + QStringLiteral("...");
        text += QStringLiteral(" text=\"%1\"").arg(value);
    }
    const QPointF at = item->mapToScene(QPointF(0, 0));
    text += QStringLiteral(" at (%1,%2) %3x%4")
                .arg(qRound(at.x()))
                .arg(qRound(at.y()))
                .arg(qRound(item->width()))
                .arg(qRound(item->height()));
    QStringList holders;
    // Unnamed ancestors do not count towards the three; prepending puts the outermost name first.
    for (const QQuickItem *up = item->parentItem(); up && holders.size() < 3; up = up->parentItem()) {
        if (!up->objectName().isEmpty())
            holders.prepend(up->objectName());
    }
    if (!holders.isEmpty())
        text += QStringLiteral(" in ") + holders.join(QStringLiteral(" > "));
    return text;
}

} // namespace ItemDescription
