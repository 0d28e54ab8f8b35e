#pragma once
// The folder of this run that holds the copies of images dragged out of the viewers: made in
// the temporary folder on first use ("fotarium-drag-XXXXXX"), removed with everything in it
// when the application quits. Each copy gets a numbered folder of its own, so two albums'
// "001.jpg" never meet, and keeps its image's own name.

#include <QHash>
#include <QMutex>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class DragOutFolder
{
public:
    // The run's folder (removed at quit).
    static DragOutFolder &instance();

    // A folder under `parent` (the platform's temporary folder when empty); removed with the
    // object.
    explicit DragOutFolder(const QString &parent = QString());
    ~DragOutFolder();

    // The folder itself, made on first use; "" when it cannot be made.
    QString path();
    // A new, empty folder inside it for one copy; "" when it cannot be made. Thread-safe.
    QString newSlot();
    // The copy already made for an address that is still there, or "".
    QString copyOf(const QString &url) const;
    void remember(const QString &url, const QString &file);
    // Removes the folder and everything in it (at quit).
    void remove();

private:
    QString m_parent;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_next = 0;
    QHash<QString, QString> m_copies;
    mutable QMutex m_mutex;
};
