#include "settings_preference_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>

SettingsPreferenceStore::SettingsPreferenceStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    QObject::connect(&m_flushTimer, &QTimer::timeout, &m_flushTimer, [this] { flush(); });
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_flushTimer, [this] { flush(); });
}

SettingsPreferenceStore::~SettingsPreferenceStore()
{
    flush();
}

QString SettingsPreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/preferences.ini");
}

std::optional<QVariant> SettingsPreferenceStore::pendingValue(const QString &key, bool *removed) const
{
    *removed = false;
    const auto it = m_pending.find(key);
    if (it == m_pending.end())
        return std::nullopt;
    if (!it->second) {
        *removed = true;
        return QVariant();
    }
    return QVariant(*it->second);
}

bool SettingsPreferenceStore::contains(const QString &key) const
{
    bool removed = false;
    if (pendingValue(key, &removed))
        return !removed;
    return m_settings->contains(key);
}

QString SettingsPreferenceStore::getString(const QString &key, const QString &defaultValue) const
{
    bool removed = false;
    const QVariant value = pendingValue(key, &removed).value_or(m_settings->value(key));
    return value.isValid() ? value.toString() : defaultValue;
}

void SettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    change(key, value);
}

bool SettingsPreferenceStore::getBool(const QString &key) const
{
    bool removed = false;
    const QVariant value = pendingValue(key, &removed).value_or(m_settings->value(key));
    if (!value.isValid())
        return false;
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

void SettingsPreferenceStore::setBool(const QString &key, bool value)
{
    change(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SettingsPreferenceStore::remove(const QString &key)
{
    change(key, std::nullopt);
}

void SettingsPreferenceStore::change(const QString &key, std::optional<QString> value)
{
    beforeWrite(); // a broken file is kept aside at the first change, before anything is lost
    m_pending[key] = std::move(value);
    m_flushTimer.start(); // restarted by every change
}

bool SettingsPreferenceStore::looksBroken(const QByteArray &content)
{
    if (content.trimmed().isEmpty())
        return false;
    // Parsed as the store parses it, from these very bytes: another process may replace the
    // file at any moment, so what the store read when it opened tells nothing about it now.
    QTemporaryFile snapshot;
    if (!snapshot.open() || snapshot.write(content) != content.size() || !snapshot.flush())
        return false;
    QSettings parsed(snapshot.fileName(), QSettings::IniFormat);
    // A file with content of which not one key could be read (zero-filled after a crash, for
    // example) would be overwritten by the next write just the same.
    return parsed.status() == QSettings::FormatError || parsed.allKeys().isEmpty();
}

void SettingsPreferenceStore::beforeWrite()
{
    if (m_brokenFileSaved)
        return;
    m_brokenFileSaved = true;
    const QString path = m_settings->fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    if (!looksBroken(content))
        return;
    // The copy holds the bytes that were judged, not what the file may hold by now.
    const QString copy = path + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QFile kept(copy);
    if (kept.open(QIODevice::WriteOnly | QIODevice::NewOnly) && kept.write(content) == content.size())
        std::fprintf(stderr, "Preference store could not be read; kept a copy at %s\n", qPrintable(copy));
}

void SettingsPreferenceStore::flush()
{
    m_flushTimer.stop();
    if (m_pending.empty())
        return;
    for (const auto &[key, value] : m_pending) {
        if (value)
            m_settings->setValue(key, *value);
        else
            m_settings->remove(key);
    }
    m_pending.clear();
    // QSettings replaces the file as a whole (write to a temporary file, then rename).
    m_settings->sync();
    if (m_settings->status() == QSettings::AccessError)
        std::fprintf(stderr, "Preference store could not be written: %s\n",
                     qPrintable(m_settings->fileName()));
}
