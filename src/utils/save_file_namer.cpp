#include "save_file_namer.h"

#include <QByteArray>
#include <QRegularExpression>

namespace {

bool isRefused(QChar c)
{
    switch (c.unicode()) {
    case '/': case '\\': case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        return true;
    default:
        return false;
    }
}

bool isInvisible(char32_t c)
{
    const auto category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format
        || category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned
        || category == QChar::Separator_Line || category == QChar::Separator_Paragraph
        || c == 0xFFFD; // what broken UTF-8 decodes to
}

// Splits "name.ext" at the last dot; a dot at the front does not start an extension.
qsizetype extensionStart(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : name.size();
}

// Cuts `text` to at most `bytes` bytes of UTF-8 without splitting a character.
QString cutToBytes(const QString &text, int bytes)
{
    QString out;
    int used = 0;
    const QList<uint> points = text.toUcs4();
    for (uint point : points) {
        const char32_t c = point;
        const QString piece = QString::fromUcs4(&c, 1);
        const int size = int(piece.toUtf8().size());
        if (used + size > bytes)
            break;
        out += piece;
        used += size;
    }
    return out;
}

} // namespace

QString SaveFileNamer::sanitize(const QString &name)
{
    QString clean;
    const QList<uint> points = name.toUcs4();
    for (uint point : points) {
        const char32_t c = point;
        if (isInvisible(c))
            continue;
        if (c < 0x10000 && isRefused(QChar(char16_t(c))))
            clean += QLatin1Char('_');
        else
            clean += QString::fromUcs4(&c, 1);
    }

    // No leading dots or spaces: no "..", no hidden files; no trailing ones either.
    qsizetype begin = 0;
    while (begin < clean.size() && (clean[begin] == QLatin1Char('.') || clean[begin].isSpace()))
        ++begin;
    qsizetype end = clean.size();
    while (end > begin && (clean[end - 1] == QLatin1Char('.') || clean[end - 1].isSpace()))
        --end;
    clean = clean.mid(begin, end - begin);

    if (clean.toUtf8().size() > kMaxNameBytes) {
        const qsizetype dot = extensionStart(clean);
        QString extension = clean.mid(dot);
        if (extension.toUtf8().size() > 16)
            extension.clear();
        const QString stem = cutToBytes(clean.left(dot), kMaxNameBytes - int(extension.toUtf8().size()));
        clean = stem.trimmed() + extension;
        while (clean.endsWith(QLatin1Char('.')))
            clean.chop(1);
    }

    // A stem made of nothing but separators tells nothing; fall back as for an empty name.
    bool meaningful = false;
    for (QChar c : std::as_const(clean)) {
        if (c != QLatin1Char('_') && c != QLatin1Char('.') && !c.isSpace()) {
            meaningful = true;
            break;
        }
    }
    return meaningful ? clean : QString::fromLatin1(kFallbackName);
}

QString SaveFileNamer::fromUrl(const QString &url)
{
    // Query and fragment are not part of the name.
    QString raw = url;
    const qsizetype cut = raw.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        raw.truncate(cut);
    const QString segment = raw.mid(raw.lastIndexOf(QLatin1Char('/')) + 1);
    // Decoded exactly once; whatever the decoding yields is cleaned afterwards.
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toUtf8()));
    return sanitize(decoded);
}

QString SaveFileNamer::numbered(const QString &name, int n)
{
    if (n <= 0)
        return name;
    const qsizetype dot = extensionStart(name);
    return name.left(dot) + QStringLiteral(" (%1)").arg(n) + name.mid(dot);
}
