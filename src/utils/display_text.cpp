#include "display_text.h"

namespace {
constexpr char16_t kEllipsis = u'\u2026';
}

namespace DisplayText {

QString bounded(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars || maxChars < 1)
        return text;
    qsizetype keep = maxChars - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(kEllipsis);
}

QByteArray boundedUtf8(const QByteArray &text, qsizetype maxChars)
{
    if (text.size() <= maxChars || maxChars < 1)
        return text;
    // Where the code point numbered maxChars - 1 (from 0) starts, and whether there are more
    // than maxChars of them.
    qsizetype points = 0;
    qsizetype cut = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((uchar(text.at(i)) & 0xC0) == 0x80)
            continue; // a continuation byte
        if (points == maxChars - 1)
            cut = i;
        if (++points > maxChars)
            return text.left(cut) + QString(QChar(kEllipsis)).toUtf8();
    }
    return text;
}

} // namespace DisplayText
