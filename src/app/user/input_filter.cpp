/*
 * Cleans typed text according to a Rule and counts its length in characters. The loops treat a
 * surrogate pair as one unit, so a limit or a pattern never splits a character outside the basic
 * plane.
 */
#include "input_filter.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Compiles each pattern once, as the filters run on every edit. Use the returned reference before
// another pattern is looked up: an insertion can make the hash move its values.
const QRegularExpression &compiled(const QString &pattern)
{
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, QRegularExpression(pattern));
    return *it;
}

} // namespace

int InputFilter::length(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A letter followed by one emoji gives 2 although size() is 3; a surrogate without its
        // partner counts as one.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString InputFilter::limit(const QString &text, int maxLength)
{
    if (maxLength <= 0)
        return text;
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tested before the character at i is taken, so "abc" with limit 2 becomes "ab" and a text
        // of exactly maxLength comes back whole.
        if (count == maxLength)
            return text.left(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return text;
}

QString InputFilter::allow(const QString &text, const QString &pattern)
{
    if (pattern.isEmpty())
        return text;
    const QRegularExpression &expression = compiled(pattern);
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype width = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            width = 2;
        const QString character = text.mid(i, width);
        const QRegularExpressionMatch match = expression.match(character);
        // The match must cover the whole character: "[0-9]*" also matches "x", but with length 0,
        // so "x" is dropped.
        if (match.hasMatch() && match.capturedLength() == character.size())
            kept += character;
        i += width - 1;
    }
    return kept;
}

QString InputFilter::removeWhitespace(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

QString InputFilter::apply(const QString &text, const Rule &rule)
{
    // White space uses up the limit because it goes last: with limit 5 and stripping, "ab cdef"
    // becomes "ab cd" and then "abcd".
    QString result = limit(text, rule.maxLength);
    result = allow(result, rule.allowPattern);
    if (rule.stripWhitespace)
        result = removeWhitespace(result);
    return result;
}
