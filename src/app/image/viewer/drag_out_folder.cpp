/*
 * Keeps a temporary directory made on demand, numbered slots inside it and a table from image
 * address to copied file. newSlot() gives a place for a file, remember() records the file under
 * its address and copyOf() finds it again. One mutex guards the directory, the counter and the
 * table.
 */
#include "drag_out_folder.h"

#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

DragOutFolder &DragOutFolder::instance()
{
    // Never deleted, so the removal hangs on aboutToQuit; the application object must exist at the
    // first call.
    static DragOutFolder *folder = [] {
        auto *made = new DragOutFolder;
        // The copies only live as long as the run: a drop has finished copying by then.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [made] { made->remove(); });
        return made;
    }();
    return *folder;
}

DragOutFolder::DragOutFolder(const QString &parent) : m_parent(parent) {}

DragOutFolder::~DragOutFolder()
{
    remove();
}

QString DragOutFolder::path()
{
    QMutexLocker lock(&m_mutex);
    if (!m_dir) {
        QString parent = m_parent;
        if (parent.isEmpty()) {
            const StandardFolders *folders = Platform::instance().standardFolders();
            parent = folders ? folders->temporaryFolder() : QDir::tempPath();
        }
        QDir().mkpath(parent);
        m_dir = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("fotarium-drag-XXXXXX")));
    }
    return m_dir->isValid() ? m_dir->path() : QString();
}

QString DragOutFolder::newSlot()
{
    // path() locks the non-recursive mutex itself, so calling it under the lock below would
    // deadlock.
    const QString root = path();
    if (root.isEmpty())
        return QString();
    QMutexLocker lock(&m_mutex);
    // remove() leaves the counter alone: after slots 1 and 2 the next is 3, even in a new folder.
    const QString slot = QDir(root).filePath(QString::number(++m_next));
    return QDir().mkdir(slot) ? slot : QString();
}

QString DragOutFolder::copyOf(const QString &url) const
{
    QMutexLocker lock(&m_mutex);
    const QString file = m_copies.value(url);
    // The file may have been deleted since remember(), so the disk is asked too.
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

void DragOutFolder::remember(const QString &url, const QString &file)
{
    QMutexLocker lock(&m_mutex);
    m_copies.insert(url, file);
}

void DragOutFolder::remove()
{
    QMutexLocker lock(&m_mutex);
    m_copies.clear();
    m_dir.reset(); // QTemporaryDir removes the folder recursively
}
