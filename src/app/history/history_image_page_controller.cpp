/*
 * Copies the user's stored history into the album model once, keeping its order and logging each
 * item that does not convert.
 */
#include "history_image_page_controller.h"

#include "log_printer.h"
#include "user.h"
#include "user_manager.h"

HistoryImagePageController::HistoryImagePageController(QObject *parent) : QObject(parent)
{
    QList<AlbumEntry> entries;
    const QVariantList history = UserManager::instance()->user()->historyImageList();
    for (const QVariant &item : history) {
        QString error;
        if (const auto entry = AlbumEntry::fromVariant(item, &error))
            entries.append(*entry);
        else
            LogPrinter::log(QStringLiteral("History entry skipped: %1").arg(error));
    }
    m_albums.setEntries(entries);
    // Set for an empty history too, since no request follows that could end a loading state.
    m_albums.setStatus(AlbumListModel::Ready);
}
