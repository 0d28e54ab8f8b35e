#include "settings_preference_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QSettings>
#include <cstdio>

// Lives in the store's writing thread, with the QSettings it writes through (made there, so
// that its own events are handled there too).
class SettingsPreferenceStore::Writer : public QObject {
public:
    explicit Writer(const QString &filePath) : m_filePath(filePath) {}

    Values write(const Batch &batch)
    {
        if (!m_settings)
            m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
        return writeBatch(*m_settings, batch);
    }

    // Puts one batch into the file (one whole-file replace) and returns the file's values.
    static Values writeBatch(QSettings &settings, const Batch &batch)
    {
        for (const auto &[key, value] : batch) {
            if (value)
                settings.setValue(key, *value);
            else
                settings.remove(key);
        }
        // QSettings replaces the file as a whole (write to a temporary file, then rename) and
        // takes in what other processes wrote meanwhile.
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            std::fprintf(stderr, "Preference store could not be written: %s\n", qPrintable(settings.fileName()));
        return readValues(settings);
    }

    static Values readValues(const QSettings &settings)
    {
        Values values;
        const QStringList keys = settings.allKeys();
        values.reserve(keys.size());
        for (const QString &key : keys)
            values.insert(key, settings.value(key));
        return values;
    }

private:
    const QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
};

SettingsPreferenceStore::SettingsPreferenceStore(const QString &filePath)
    : m_filePath(filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    m_values = Writer::readValues(*m_settings);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    QObject::connect(&m_flushTimer, &QTimer::timeout, &m_flushTimer, [this] { startWrite(); });
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_flushTimer, [this] { flush(); });
}

SettingsPreferenceStore::~SettingsPreferenceStore()
{
    flush();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_writer; // its thread has ended: nothing of it runs any more
        delete m_thread;
    }
}

QString SettingsPreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/preferences.ini");
}

std::optional<QVariant> SettingsPreferenceStore::pendingValue(const QString &key, bool *removed) const
{
    // The gathered changes, then the batches being written, the newest first.
    *removed = false;
    const std::optional<QString> *change = nullptr;
    if (const auto it = m_pending.find(key); it != m_pending.end())
        change = &it->second;
    for (auto batch = m_inFlight.crbegin(); !change && batch != m_inFlight.crend(); ++batch) {
        if (const auto it = batch->second.find(key); it != batch->second.end())
            change = &it->second;
    }
    if (!change)
        return std::nullopt;
    if (!*change) {
        *removed = true;
        return QVariant();
    }
    return QVariant(**change);
}

QVariant SettingsPreferenceStore::value(const QString &key, bool *found) const
{
    bool removed = false;
    if (std::optional<QVariant> pending = pendingValue(key, &removed)) {
        *found = !removed;
        return *pending;
    }
    const auto it = m_values.constFind(key);
    *found = it != m_values.cend();
    return *found ? *it : QVariant();
}

bool SettingsPreferenceStore::contains(const QString &key) const
{
    bool found = false;
    value(key, &found);
    return found;
}

QString SettingsPreferenceStore::getString(const QString &key, const QString &defaultValue) const
{
    bool found = false;
    const QVariant value = this->value(key, &found);
    return value.isValid() ? value.toString() : defaultValue;
}

void SettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    change(key, value);
}

bool SettingsPreferenceStore::getBool(const QString &key) const
{
    bool found = false;
    const QVariant value = this->value(key, &found);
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
    const QString path = m_filePath;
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

void SettingsPreferenceStore::startWrite()
{
    m_flushTimer.stop();
    if (m_pending.empty())
        return;
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("Preference store writer"));
        m_writer = new Writer(m_filePath);
        m_writer->moveToThread(m_thread);
        m_thread->start();
    }
    const quint64 sequence = ++m_sequence;
    m_inFlight.emplace_back(sequence, std::move(m_pending));
    m_pending.clear();
    // A copy for the writing thread: the store keeps its own for the reads until it has landed.
    QMetaObject::invokeMethod(m_writer, [this, sequence, batch = m_inFlight.back().second] {
        Values values = m_writer->write(batch);
        {
            const std::lock_guard lock(m_mutex);
            m_landed.sequence = sequence;
            m_landed.values = std::move(values);
        }
        // The store outlives this call: its destructor waits for the thread to end.
        QMetaObject::invokeMethod(&m_flushTimer, [this] { collectLanded(); }, Qt::QueuedConnection);
        m_landedChanged.notify_all();
    }, Qt::QueuedConnection);
}

void SettingsPreferenceStore::collectLanded()
{
    Landed landed;
    {
        const std::lock_guard lock(m_mutex);
        landed.sequence = m_landed.sequence;
        landed.values = std::move(m_landed.values);
        m_landed.values.reset();
    }
    if (!landed.values)
        return; // taken in already
    // The values and the batches they hold change together: no read sees an older value.
    m_values = std::move(*landed.values);
    while (!m_inFlight.empty() && m_inFlight.front().first <= landed.sequence)
        m_inFlight.pop_front();
}

void SettingsPreferenceStore::flush()
{
    m_flushTimer.stop();
    if (!m_inFlight.empty()) {
        {
            std::unique_lock lock(m_mutex);
            m_landedChanged.wait(lock, [this] { return m_landed.sequence == m_sequence; });
        }
        collectLanded();
    }
    if (m_pending.empty())
        return;
    // The caller waits anyway: the rest is written here, after the batches before it, through the
    // store's own QSettings (this may run in the process's exit handlers, where neither a new
    // thread nor a new QSettings can be made).
    m_values = Writer::writeBatch(*m_settings, m_pending);
    m_pending.clear();
}
