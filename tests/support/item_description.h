#pragma once
// A short readable description of an item for audit messages: its QML type, objectName,
// text, where it sits in the window and the named items that hold it.

#include <QString>

class QObject;
class QQuickItem;

namespace ItemDescription {

// "AccountTextField 'emailField' text="..." at (12,340) in loginPage > modeArea"
QString describe(const QQuickItem *item);
// The QML type name of the item ("AccountTextField", "Button", "QQuickText").
QString typeName(const QObject *object);

} // namespace ItemDescription
