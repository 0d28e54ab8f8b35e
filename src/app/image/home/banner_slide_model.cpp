/*
 * Serves the banner cards to the view from two sources: row 0 from the statistics lines, later
 * rows from the album list. Both kinds of card answer the same roles, with empty or zero values
 * where a role does not apply. setSlides replaces both sources within one model reset.
 */
#include "banner_slide_model.h"

int BannerSlideModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant BannerSlideModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (row == 0) {
        switch (role) {
        case IsStatisticsRole:
            return true;
        case LinesRole:
            return m_lines;
        case TitleRole:
        case CoverUrlRole:
        case Qt::DisplayRole:
            return QString();
        case TypeRole:
        case ImageIdRole:
            return 0;
        default:
            return {};
        }
    }
    // Row 0 has returned above, so the shift cannot go below 0: with 3 albums, row 3 reads album
    // 2.
    const AlbumEntry &album = m_albums.at(row - 1);
    switch (role) {
    case IsStatisticsRole:
        return false;
    case LinesRole:
        return QStringList();
    case TitleRole:
    case Qt::DisplayRole:
        return album.titleText();
    case CoverUrlRole:
        return album.coverUrlText();
    case TypeRole:
        return album.type;
    case ImageIdRole:
        return album.imageId;
    default:
        return {};
    }
}

QHash<int, QByteArray> BannerSlideModel::roleNames() const
{
    return {
        {IsStatisticsRole, "isStatistics"},
        {LinesRole, "lines"},
        {TitleRole, "title"},
        {CoverUrlRole, "coverUrl"},
        {TypeRole, "type"},
        {ImageIdRole, "imageId"},
    };
}

void BannerSlideModel::setSlides(const QStringList &statisticsLines, const QList<AlbumEntry> &albums)
{
    // Taken before the swap: exchanging 3 albums for 3 others resets the rows without
    // countChanged.
    const int before = count();
    beginResetModel();
    m_lines = statisticsLines;
    m_albums = albums;
    endResetModel();
    if (count() != before)
        emit countChanged();
}
