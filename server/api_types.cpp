/*
 * Gives handlers checked access to the request's JSON keys and builds the shapes in which they
 * answer. The typed getters all go through value(), so a missing key is refused before its type is
 * looked at, and each refusal is a thrown ApiError. The reply builders set status 200 and pass
 * members that need encryption through the request's sealer.
 */
#include "api_types.h"

#include "crypto.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Being noreturn, it lets the getters use the value right after their check without a further
// branch.
[[noreturn]] void badKey(const char *key, const char *expected)
{
    throw ApiError(400, QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key),
                                                               QLatin1String(expected)));
}

} // namespace

QString PayloadSealer::seal(const QByteArray &plain) const
{
    return QString::fromLatin1(m_broken ? Crypto::brokenCiphertextBase64(plain)
                                        : Crypto::encryptToBase64(plain));
}

QJsonValue ApiRequest::value(const char *key) const
{
    const auto it = m_body.constFind(QLatin1String(key));
    if (it == m_body.constEnd())
        throw ApiError(400, QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
    // A key holding JSON null counts as present here; the typed getters then refuse it for its
    // type.
    return it.value();
}

QString ApiRequest::text(const char *key) const
{
    const QJsonValue v = value(key);
    if (!v.isString())
        badKey(key, "a text");
    return v.toString();
}

bool ApiRequest::boolean(const char *key) const
{
    const QJsonValue v = value(key);
    if (!v.isBool())
        badKey(key, "true or false");
    return v.toBool();
}

std::int64_t ApiRequest::integer(const char *key, std::int64_t low, std::int64_t high) const
{
    const QJsonValue v = value(key);
    // JSON numbers arrive as doubles: 3.0 passes as 3, while 2.5 differs from its floor and is
    // refused.
    const double number = v.toDouble(std::nan(""));
    if (!v.isDouble() || !std::isfinite(number) || std::floor(number) != number)
        badKey(key, "an integer");
    // The limits are compared as doubles too, so they are exact only up to 2^53 in magnitude.
    if (number < static_cast<double>(low) || number > static_cast<double>(high))
        throw ApiError(400, QStringLiteral("\"%1\" must be from %2 to %3")
                                .arg(QLatin1String(key)).arg(low).arg(high));
    return static_cast<std::int64_t>(number);
}

int ApiRequest::startIndex() const
{
    return static_cast<int>(integer("startIndex", 0, 1000000000));
}

int ApiRequest::requestCount() const
{
    return static_cast<int>(integer("requestCount", 0, 1000));
}

namespace Answer {

QByteArray compact(const QJsonDocument &document)
{
    return document.toJson(QJsonDocument::Compact);
}

QByteArray jsonStringLiteral(const QString &text)
{
    // A one-element array is the simplest way to have Qt escape a lone string.
    const QByteArray array = compact(QJsonDocument(QJsonArray{text}));
    // For the text a"b the array is ["a\"b"], and cutting one character off each end leaves
    // "a\"b". This relies on the compact form, which puts no white space inside the brackets.
    return array.mid(1, array.size() - 2);
}

ApiReply plainData(const QJsonValue &payload)
{
    return {200, QJsonObject{{"data", payload}}};
}

ApiReply encryptedData(const ApiRequest &request, const QJsonDocument &payload)
{
    return {200, QJsonObject{{"data", request.sealer().seal(compact(payload))}}};
}

ApiReply doubleEncodedData(const ApiRequest &request, const QJsonArray &list)
{
    // The list [1] becomes the text [1] and then the literal "[1]", so a reader must decrypt once
    // and parse twice.
    const QString inner = QString::fromUtf8(compact(QJsonDocument(list)));
    return {200, QJsonObject{{"data", request.sealer().seal(jsonStringLiteral(inner))}}};
}

ApiReply pagedData(const ApiRequest &request, int totalCount, const QJsonArray &page)
{
    const QJsonObject data{{"totalCount", totalCount},
                           {"list", request.sealer().seal(compact(QJsonDocument(page)))}};
    return {200, QJsonObject{{"data", data}}};
}

ApiReply topLevel(QJsonObject body)
{
    return {200, std::move(body)};
}

} // namespace Answer
