/*
 * Turns a QJsonValue of unknown type into display text by testing its types in turn, and tells
 * whether a number is whole and fits an int.
 */
#include "json_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace JsonValues {

QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The 1e15 bound keeps the cast to qint64 exact: 3.0 gives "3", 2.5 gives "2.5".
        return std::floor(d) == d && std::fabs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

bool isInteger(const QJsonValue &value)
{
    // The bound is 2^31, so 2147483647 passes and 2147483648 does not.
    return value.isDouble() && std::floor(value.toDouble()) == value.toDouble() && std::fabs(value.toDouble()) < 2147483648.0;
}

} // namespace JsonValues
