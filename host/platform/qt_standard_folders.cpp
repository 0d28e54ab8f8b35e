/*
 * Answers folder queries from Qt's path lookups, made afresh on each call.
 */
#include "qt_standard_folders.h"

#include <QDir>
#include <QStandardPaths>

QString QtStandardFolders::temporaryFolder() const
{
    return QDir::tempPath();
}

QString QtStandardFolders::downloadsFolder() const
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty result means Qt knows no downloads location.
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}
