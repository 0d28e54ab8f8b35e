#pragma once
#include "platform_services.h"

#include <QSettings>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

// The key-value preference store: one INI file. A file that QSettings cannot parse (or of which
// it reads nothing) is copied aside before the first write, since QSettings silently drops its
// broken lines. Several processes may write at once: QSettings merges under a file lock.
//
// Writes are gathered: a read sees a new value at once, while the file (replaced atomically as
// a whole) is written kFlushDelayMs after the last change, when the application quits and
// when the store is destroyed, so a burst of changes costs one write instead of one each.
class SettingsPreferenceStore final : public PreferenceStore {
public:
    static constexpr int kFlushDelayMs = 300;

    explicit SettingsPreferenceStore(const QString &filePath);
    ~SettingsPreferenceStore() override;

    bool contains(const QString &key) const override;
    QString getString(const QString &key, const QString &defaultValue) const override;
    void setString(const QString &key, const QString &value) override;
    bool getBool(const QString &key) const override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

    QString filePath() const { return m_settings->fileName(); }
    // Writes the gathered changes now.
    void flush();
    bool hasPendingWrites() const { return !m_pending.empty(); }
    static QString defaultFilePath();

private:
    // Whether a file's bytes are something QSettings cannot read (its writes would drop them).
    static bool looksBroken(const QByteArray &content);
    void beforeWrite();
    // Records a change (nothing: the key is removed) and schedules the write.
    void change(const QString &key, std::optional<QString> value);
    std::optional<QVariant> pendingValue(const QString &key, bool *removed) const;

    std::unique_ptr<QSettings> m_settings;
    bool m_brokenFileSaved = false;
    std::map<QString, std::optional<QString>> m_pending; // in the order of the keys
    QTimer m_flushTimer;
};
