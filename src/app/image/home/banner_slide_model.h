/*
 * Keeps the statistics lines and the albums apart and presents them as one list, in which the
 * albums start at row 1.
 */
#pragma once
// The slides of the home banner: the statistics card first, then one card per banner album.

#include <QAbstractListModel>
#include <QStringList>
#include <qqmlintegration.h>

#include "album_entry.h"

class BannerSlideModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ImageHomeBannerController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Starts above Qt::UserRole to keep clear of Qt's built-in roles.
    enum Role { IsStatisticsRole = Qt::UserRole + 1, LinesRole, TitleRole, CoverUrlRole, TypeRole, ImageIdRole };
    Q_ENUM(Role)

    explicit BannerSlideModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The extra one is the statistics card, which exists even without albums: 0 albums give 1, 4
    // give 5.
    int count() const { return int(m_albums.size()) + 1; }
    QStringList statisticsLines() const { return m_lines; }
    // Does not hold the statistics card, so row k is element k - 1 here.
    const QList<AlbumEntry> &albums() const { return m_albums; }
    void setSlides(const QStringList &statisticsLines, const QList<AlbumEntry> &albums);

signals:
    void countChanged();

private:
    QStringList m_lines;
    QList<AlbumEntry> m_albums;
};
