/*
 * Writes messages and values to stderr as framed, timestamped entries, and compiles to silence
 * when FOTARIUM_RELEASE_LOGGING_OFF is defined. Values become text first, then take the same path
 * as messages.
 */
#include "log_printer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <cstdio>

namespace {

QString describe(const QVariant &value)
{
    // Scalars end here, so 42 gives "42"; maps and lists go on to JSON. An invalid variant fails
    // both ways and gives "<>".
    if (value.canConvert<QString>() && value.typeId() != QMetaType::QVariantMap
        && value.typeId() != QMetaType::QVariantList)
        return value.toString();
    const QJsonDocument doc = QJsonDocument::fromVariant(value);
    if (!doc.isNull())
        return QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()));
}

// A framed, multi-line entry so that caught errors stand out in the console.
void printEntry(const QString &text)
{
    const QString rule(60, QLatin1Char('-'));
    QString entry = QStringLiteral("┌%1\n│ %2\n├%1\n")
                        .arg(rule, QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    // An empty text still splits into one empty line, so the frame always has a body.
    const auto lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        entry += QStringLiteral("│ %1\n").arg(line);
    entry += QStringLiteral("└%1\n").arg(rule);
    const QByteArray bytes = entry.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

bool LogPrinter::enabled()
{
#ifdef FOTARIUM_RELEASE_LOGGING_OFF
    return false;
#else
    return true;
#endif
}

void LogPrinter::applyConsoleRules()
{
    // Warnings and critical messages match neither pattern and stay on.
    if (!enabled())
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
}

void LogPrinter::log(const QString &message)
{
    if (enabled())
        printEntry(message);
}

void LogPrinter::log(const QVariant &value)
{
    // The value is only converted when it will be printed.
    if (enabled())
        printEntry(describe(value));
}
