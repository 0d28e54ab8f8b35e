#pragma once
// Reading loosely typed answer fields: the text a value shows as, and whether it is a 32-bit
// integer.

#include <QJsonValue>
#include <QString>

namespace JsonValues {

// Texts as they are, whole numbers without a fraction, other JSON in its compact form.
QString textOf(const QJsonValue &value);
bool isInteger(const QJsonValue &value);

} // namespace JsonValues
