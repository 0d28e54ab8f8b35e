#pragma once
// The typing rules of the account forms' fields. A field's rules apply in a fixed order: the
// length limit, then the allow pattern, then the removal of white space. Lengths count
// characters (code points), not UTF-16 units.

#include <QString>

class InputFilter
{
public:
    struct Rule {
        int maxLength = 0;      // 0: no limit
        QString allowPattern;   // empty: every character is allowed
        bool stripWhitespace = false;
    };

    static QString apply(const QString &text, const Rule &rule);

    static int length(const QString &text);
    static QString limit(const QString &text, int maxLength);
    // Keeps each character that the pattern accepts on its own. Patterns anchored to the
    // whole text ("^[...]+$") thus drop an offending character instead of the whole edit.
    static QString allow(const QString &text, const QString &pattern);
    static QString removeWhitespace(const QString &text);

    // The rules the forms share.
    static Rule password() { return {30, QStringLiteral("[a-zA-Z]|[0-9]"), true}; }
    static Rule noWhitespace() { return {0, QString(), true}; }

    InputFilter() = delete;
};
