#pragma once
#include "platform_services.h"

#include <QSettings>
#include <memory>

// The key-value preference store: one INI file. A file that QSettings cannot parse (or of which
// it reads nothing) is copied aside before the first write, since QSettings silently drops its
// broken lines. Several processes may write at once: QSettings merges under a file lock.
class SettingsPreferenceStore final : public PreferenceStore {
public:
    explicit SettingsPreferenceStore(const QString &filePath);

    bool contains(const QString &key) const override;
    QString getString(const QString &key, const QString &defaultValue) const override;
    void setString(const QString &key, const QString &value) override;
    bool getBool(const QString &key) const override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

    QString filePath() const { return m_settings->fileName(); }
    static QString defaultFilePath();

private:
    bool fileLooksBroken() const;
    void beforeWrite();
    void afterWrite();

    std::unique_ptr<QSettings> m_settings;
    bool m_brokenFileSaved = false;
};
