#include "settings_preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

SettingsPreferenceStore::SettingsPreferenceStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
}

QString SettingsPreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/preferences.ini");
}

bool SettingsPreferenceStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QString SettingsPreferenceStore::getString(const QString &key, const QString &defaultValue) const
{
    const QVariant value = m_settings->value(key);
    return value.isValid() ? value.toString() : defaultValue;
}

void SettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    beforeWrite();
    m_settings->setValue(key, value);
    afterWrite();
}

bool SettingsPreferenceStore::getBool(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return false;
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

void SettingsPreferenceStore::setBool(const QString &key, bool value)
{
    beforeWrite();
    m_settings->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    afterWrite();
}

void SettingsPreferenceStore::remove(const QString &key)
{
    beforeWrite();
    m_settings->remove(key);
    afterWrite();
}

bool SettingsPreferenceStore::fileLooksBroken() const
{
    if (m_settings->status() == QSettings::FormatError)
        return true;
    // A file with content of which not one key could be read (zero-filled after a crash, for
    // example) would be overwritten by the next write just the same.
    QFile file(m_settings->fileName());
    if (!m_settings->allKeys().isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    return !file.read(64 * 1024).trimmed().isEmpty();
}

void SettingsPreferenceStore::beforeWrite()
{
    if (m_brokenFileSaved)
        return;
    m_brokenFileSaved = true;
    if (!fileLooksBroken())
        return;
    const QString path = m_settings->fileName();
    const QString copy = path + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (QFile::copy(path, copy))
        std::fprintf(stderr, "Preference store could not be read; kept a copy at %s\n", qPrintable(copy));
}

void SettingsPreferenceStore::afterWrite()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::AccessError)
        std::fprintf(stderr, "Preference store could not be written: %s\n",
                     qPrintable(m_settings->fileName()));
}
