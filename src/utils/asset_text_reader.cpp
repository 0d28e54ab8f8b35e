/*
 * Loads text from the application's built-in resources, either directly through read() or through
 * the path property. Setting the path announces it at once and postpones the reading to the event
 * loop, so text and loaded follow later with textChanged.
 */
#include "asset_text_reader.h"

#include "log_printer.h"

#include <QDir>
#include <QFile>
#include <QTimer>

std::optional<QString> AssetTextReader::read(const QString &assetPath)
{
    // Cleaned before the test, so "assets/../x" becomes "x" and fails the prefix check.
    const QString clean = QDir::cleanPath(assetPath);
    if (!clean.startsWith(QLatin1String("assets/")) || clean.contains(QLatin1String(".."))) {
        LogPrinter::log(QStringLiteral("Refused to read \"%1\": not an asset").arg(assetPath));
        return std::nullopt;
    }
    QFile file(QStringLiteral(":/Fotarium/") + clean);
    if (!file.open(QIODevice::ReadOnly)) {
        LogPrinter::log(QStringLiteral("Asset \"%1\" could not be read").arg(assetPath));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

void AssetTextReader::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged();
    // If the path goes from A to B before the loop runs, the call for A sees the mismatch and
    // stops, and only B is read. Having this object as context cancels the call if it is destroyed
    // first.
    QTimer::singleShot(0, this, [this, path] {
        if (path != m_path)
            return;
        if (const auto text = read(path)) {
            m_text = *text;
            m_loaded = true;
            emit textChanged();
        }
    });
}
