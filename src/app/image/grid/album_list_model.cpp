#include "album_list_model.h"

#include "album_ref.h"

#include <algorithm>

AlbumListModel::AlbumListModel(QObject *parent) : QAbstractListModel(parent) {}

int AlbumListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return count() + (m_hasFooter ? 1 : 0);
}

QVariant AlbumListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (row >= count()) { // the extra cell
        switch (role) {
        case IsFooterRole:
            return true;
        case FooterTextRole:
        case Qt::DisplayRole:
            return m_shownFooterText;
        case FooterBusyRole:
            return m_shownFooterBusy;
        case TypeRole:
        case ImageIdRole:
            return 0;
        case TitleRole:
        case CoverUrlRole:
            return QString();
        case AlbumRefRole:
            return QVariantMap();
        default:
            return {};
        }
    }
    const AlbumEntry &entry = m_entries.at(row);
    switch (role) {
    case TypeRole:
        return entry.type;
    case ImageIdRole:
        return entry.imageId;
    case TitleRole:
    case Qt::DisplayRole:
        return entry.titleText();
    case CoverUrlRole:
        return entry.coverUrlText();
    case AlbumRefRole:
        return entry.toAlbumRef();
    case IsFooterRole:
        return false;
    case FooterTextRole:
        return QString();
    case FooterBusyRole:
        return false;
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumListModel::roleNames() const
{
    return {
        {TypeRole, "type"},
        {ImageIdRole, "imageId"},
        {TitleRole, "title"},
        {CoverUrlRole, "coverUrl"},
        {AlbumRefRole, "albumRef"},
        {IsFooterRole, "isFooter"},
        {FooterTextRole, "footerText"},
        {FooterBusyRole, "footerBusy"},
    };
}

void AlbumListModel::setEntries(const QList<AlbumEntry> &entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
    emit countChanged();
    notifyFooterChanged();
}

void AlbumListModel::appendEntries(const QList<AlbumEntry> &entries)
{
    if (entries.isEmpty()) {
        notifyFooterChanged();
        return;
    }
    if (m_entries.isEmpty()) {
        // The first page starts the views over: rows inserted ahead of the paging cell would
        // carry a view's current cell (on that cell while the list was empty) to the end, and
        // the view would scroll after it. The page is shared, not copied entry by entry.
        beginResetModel();
        m_entries = entries;
        endResetModel();
    } else {
        const int first = count();
        beginInsertRows(QModelIndex(), first, first + int(entries.size()) - 1);
        // A page larger than the list so far is given exactly its room: the usual growth
        // would leave up to as much again unused for good.
        const qsizetype needed = m_entries.size() + entries.size();
        if (needed > m_entries.capacity())
            m_entries.reserve(std::max(needed, 2 * m_entries.size()));
        m_entries.append(entries);
        endInsertRows();
    }
    emit countChanged();
    notifyFooterChanged();
}

void AlbumListModel::clear()
{
    setEntries({});
}

void AlbumListModel::setStatus(Status status)
{
    if (m_status == status && status != Error)
        return;
    m_status = status;
    if (status != Error)
        m_errorText.clear();
    emit statusChanged();
}

void AlbumListModel::setError(const QString &message)
{
    m_errorText = QStringLiteral("Error: ") + message;
    m_status = Error;
    emit statusChanged();
}

void AlbumListModel::setHasFooter(bool hasFooter)
{
    if (m_hasFooter == hasFooter)
        return;
    if (hasFooter) {
        m_shownFooterText = footerText();
        m_shownFooterBusy = footerBusy();
        beginInsertRows(QModelIndex(), count(), count());
        m_hasFooter = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count(), count());
        m_hasFooter = false;
        endRemoveRows();
    }
    emit hasFooterChanged();
}

void AlbumListModel::setFixedFooterText(const QString &text)
{
    if (m_footerText == text)
        return;
    m_footerText = text;
    notifyFooterChanged();
}

QVariantMap AlbumListModel::albumRef(int row) const
{
    return isAlbumRow(row) ? m_entries.at(row).toAlbumRef() : QVariantMap();
}

bool AlbumListModel::openAlbum(int row) const
{
    if (!isAlbumRow(row))
        return false;
    return AlbumRef::open(m_entries.at(row));
}

void AlbumListModel::notifyFooterChanged()
{
    // The cell shows what it was last told, so inserting albums before it never changes it
    // behind the view's back.
    m_shownFooterText = footerText();
    m_shownFooterBusy = footerBusy();
    emit footerChanged();
    if (!m_hasFooter)
        return;
    const QModelIndex cell = index(count(), 0);
    emit dataChanged(cell, cell, {FooterTextRole, FooterBusyRole, Qt::DisplayRole});
}
