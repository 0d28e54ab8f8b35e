/*
 * Reads album links strictly and writes them back as URLs. parse() checks the length, then picks
 * the URL or the terminal reader; both cut the text into two pieces and leave the numbers to
 * fromParts, so the two forms accept the same values. Refusals go through fail(), which records
 * the reason and returns the empty optional. fromArguments only finds the text on a command line
 * and judges nothing.
 */
#include "album_link.h"

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A plain positive decimal integer: digits only, no leading zero, short enough for an int.
std::optional<int> plainNumber(QStringView text)
{
    // Nine digits reach at most 999999999, below the int limit of 2147483647, so the sum below
    // cannot overflow. Refusing a leading zero also refuses "0" itself.
    if (text.isEmpty() || text.size() > AlbumLink::kMaxDigits || text.front() == QLatin1Char('0'))
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<AlbumLink> fail(AlbumLink::Error reason, AlbumLink::Error *error)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

std::optional<AlbumLink> fromParts(QStringView type, QStringView imageId, AlbumLink::Error *error)
{
    // The category is tested first, so "x:0", wrong in both halves, reports BadType.
    const std::optional<int> typeNumber = plainNumber(type);
    if (!typeNumber)
        return fail(AlbumLink::Error::BadType, error);
    const std::optional<int> idNumber = plainNumber(imageId);
    if (!idNumber)
        return fail(AlbumLink::Error::BadImageId, error);
    if (error)
        *error = AlbumLink::Error::None;
    return AlbumLink{*typeNumber, *idNumber};
}

// The length of a URL scheme at the start of `text` (letter, then letters, digits, + - .),
// followed by ':'; 0 when there is none.
qsizetype schemeLength(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(':'))
            return i;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != QLatin1Char('+') && c != QLatin1Char('-')
            && c != QLatin1Char('.'))
            return 0;
    }
    return 0;
}

} // namespace

std::optional<AlbumLink> AlbumLink::fromUrl(const QString &text, Error *error)
{
    if (text.isEmpty())
        return fail(Error::Empty, error);
    const qsizetype schemeEnd = schemeLength(text);
    if (schemeEnd == 0)
        return fail(Error::Malformed, error);
    // Scheme and host compare without regard to case, as URLs do.
    if (QStringView(text).left(schemeEnd).compare(QLatin1String(kScheme), Qt::CaseInsensitive) != 0)
        return fail(Error::OtherScheme, error);
    const QStringView rest = QStringView(text).mid(schemeEnd + 1);
    const QLatin1String authority("//album/");
    if (!rest.startsWith(authority, Qt::CaseInsensitive))
        return fail(Error::Malformed, error);
    // Exactly two segments: no query, fragment, further path or encoded characters.
    const QStringView path = rest.mid(authority.size());
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // A trailing slash counts as a third segment and is refused here. A query passes this test,
    // but fails later as BadImageId because '?' is not a digit.
    if (slash < 0 || path.mid(slash + 1).contains(QLatin1Char('/')))
        return fail(Error::Malformed, error);
    return fromParts(path.left(slash), path.mid(slash + 1), error);
}

std::optional<AlbumLink> AlbumLink::fromTerminalForm(const QString &text, Error *error)
{
    if (text.isEmpty())
        return fail(Error::Empty, error);
    // split() keeps empty parts, so ":5" has two and fails as BadType, while "3" has one and is
    // Malformed.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return fail(Error::Malformed, error);
    return fromParts(parts.at(0), parts.at(1), error);
}

std::optional<AlbumLink> AlbumLink::parse(const QString &text, Error *error)
{
    // Only this entry point limits the length; fromUrl and fromTerminalForm do not test it when
    // called directly.
    if (text.size() > kMaxLength)
        return fail(Error::TooLong, error);
    return schemeLength(text) > 0 ? fromUrl(text, error) : fromTerminalForm(text, error);
}

std::optional<QString> AlbumLink::fromArguments(const QStringList &arguments)
{
    const QString option = QStringLiteral("--") + QLatin1String(kOption);
    const QString optionWithValue = option + QLatin1Char('=');
    std::optional<QString> positional;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // With nothing after it, the option yields an empty string and not an empty optional, so
        // parse() reports Empty instead of the link counting as absent.
        if (argument == option)
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (argument.startsWith(optionWithValue))
            return argument.mid(optionWithValue.size());
        // The first positional is only remembered, because a later "--album" still takes
        // precedence.
        if (!positional && !argument.startsWith(QLatin1Char('-')))
            positional = argument;
    }
    return positional;
}

QString AlbumLink::message(Error error)
{
    const QString prefix = QStringLiteral("无法打开相册链接: ");
    switch (error) {
    case Error::None:
        return QString();
    case Error::Empty:
        return prefix + QStringLiteral("链接是空的");
    case Error::OtherScheme:
        return prefix + QStringLiteral("这不是 fotarium:// 链接");
    case Error::Malformed:
        return prefix + QStringLiteral("格式应为 fotarium://album/分类编号/图集编号");
    case Error::BadType:
        return prefix + QStringLiteral("分类编号不正确");
    case Error::BadImageId:
        return prefix + QStringLiteral("图集编号不正确");
    case Error::TooLong:
        return prefix + QStringLiteral("链接过长");
    }
    return prefix;
}

QString AlbumLink::toUrl() const
{
    return QStringLiteral("%1://album/%2/%3").arg(QLatin1String(kScheme)).arg(type).arg(imageId);
}
