#pragma once
#include "platform_services.h"

#include <QHash>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

// The key-value preference store: one INI file. A file that QSettings cannot parse (or of which
// it reads nothing) is copied aside before the first write, since QSettings silently drops its
// broken lines. Several processes may write at once: QSettings merges under a file lock.
//
// Writes are gathered: a read sees a new value at once, while the file (replaced atomically as
// a whole) is written kFlushDelayMs after the last change, when the application quits and
// when the store is destroyed, so a burst of changes costs one write instead of one each.
//
// The file is written on a thread of the store's own, one batch after the other in the order
// they were handed over, so the caller's thread never waits for the disk unless it asks to
// (flush()). Reads never touch the file: they see the changes not yet handed over, then the
// batches being written (the newest first), then the values the last finished write left in
// the file.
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

    QString filePath() const { return m_filePath; }
    // Writes the gathered changes now (on the calling thread, after the batches being written)
    // and returns once every change is in the file.
    void flush();
    // Whether a change is not yet in the file (gathered, or being written).
    bool hasPendingWrites() const { return !m_pending.empty() || !m_inFlight.empty(); }
    static QString defaultFilePath();

private:
    using Batch = std::map<QString, std::optional<QString>>; // nothing: the key is removed
    using Values = QHash<QString, QVariant>;
    class Writer;
    // What the writing thread hands back, guarded by m_mutex.
    struct Landed {
        quint64 sequence = 0; // the last batch in the file
        std::optional<Values> values; // the file's values after that batch
    };

    // Whether a file's bytes are something QSettings cannot read (its writes would drop them).
    static bool looksBroken(const QByteArray &content);
    void beforeWrite();
    // Records a change (nothing: the key is removed) and schedules the write.
    void change(const QString &key, std::optional<QString> value);
    // Hands the gathered changes to the writing thread.
    void startWrite();
    // Takes in what the writing thread has finished.
    void collectLanded();
    std::optional<QVariant> pendingValue(const QString &key, bool *removed) const;
    QVariant value(const QString &key, bool *found) const;

    QString m_filePath;
    // Made at the start: the first read, and flush() on the caller's thread. Never read from
    // while a batch is being written (QSettings of one process share the file's cache and its
    // lock, held for the whole write).
    std::unique_ptr<QSettings> m_settings;
    bool m_brokenFileSaved = false;
    Batch m_pending; // in the order of the keys
    std::deque<std::pair<quint64, Batch>> m_inFlight; // handed over, the oldest first
    quint64 m_sequence = 0; // of the last batch handed over
    Values m_values; // the file's values after the last finished write

    std::mutex m_mutex;
    std::condition_variable m_landedChanged;
    Landed m_landed;

    QThread *m_thread = nullptr; // started at the first write
    Writer *m_writer = nullptr; // lives in m_thread
    QTimer m_flushTimer;
};
