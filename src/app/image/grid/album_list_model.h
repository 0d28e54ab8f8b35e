#pragma once
// The albums of one album grid, in arrival order, plus the state of the grid's load. Every
// album grid of the application shows one of these (the paged lists a PagedAlbumListModel).
//
// A grid may carry one extra cell after the last album (`hasFooter`): the row after the
// entries, whose `isFooter` role is true and whose `footerText` role tells what it says
// ("到底了", or the paging text of PagedAlbumListModel).
//
// `status` is the load of the whole list: Loading shows a centred progress indicator, Error
// the page-wide `errorText` ("Error: " and the reason), Ready the grid.

#include <QAbstractListModel>
#include <QList>
#include <qqmlintegration.h>

#include "album_entry.h"

class AlbumListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool hasFooter READ hasFooter WRITE setHasFooter NOTIFY hasFooterChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY footerChanged)
    Q_PROPERTY(bool footerBusy READ footerBusy NOTIFY footerChanged)
    // The extra cell tells of a failed page; a tap on it (retryFooter) asks again.
    Q_PROPERTY(bool footerFailed READ footerFailed NOTIFY footerChanged)

public:
    enum Status { Idle, Loading, Ready, Error };
    Q_ENUM(Status)

    enum Role {
        TypeRole = Qt::UserRole + 1,
        ImageIdRole,
        TitleRole,
        CoverUrlRole,
        AlbumRefRole,
        IsFooterRole,
        FooterTextRole,
        FooterBusyRole,
    };
    Q_ENUM(Role)

    explicit AlbumListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Number of albums (the extra cell not counted).
    int count() const { return int(m_entries.size()); }
    const QList<AlbumEntry> &entries() const { return m_entries; }
    Q_INVOKABLE bool isAlbumRow(int row) const { return row >= 0 && row < count(); }

    // Replaces every album.
    void setEntries(const QList<AlbumEntry> &entries);
    // Adds albums after the last one.
    void appendEntries(const QList<AlbumEntry> &entries);
    Q_INVOKABLE void clear();

    Status status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    void setStatus(Status status);
    // Status Error with "Error: " + message shown in place of the grid.
    void setError(const QString &message);

    bool hasFooter() const { return m_hasFooter; }
    void setHasFooter(bool hasFooter);
    virtual QString footerText() const { return m_footerText; }
    virtual bool footerBusy() const { return false; }
    virtual bool footerFailed() const { return false; }
    // The extra cell was tapped: a list whose last page failed asks for it again.
    Q_INVOKABLE virtual bool retryFooter() { return false; }
    // The text of the extra cell after a failed page.
    static QString pageFailedText() { return QStringLiteral("加载失败, 点击重试"); }
    // The fixed text of the extra cell (the paged model computes its own).
    void setFixedFooterText(const QString &text);

    // The album reference of an album row; empty for the extra cell or a row out of range.
    Q_INVOKABLE QVariantMap albumRef(int row) const;
    // Opens the viewer for an album row ("/BigImage" with its album reference).
    Q_INVOKABLE bool openAlbum(int row) const;

signals:
    void countChanged();
    void statusChanged();
    void hasFooterChanged();
    void footerChanged();

protected:
    // Tells the view that the extra cell's text or busy state changed.
    void notifyFooterChanged();

private:
    QList<AlbumEntry> m_entries;
    Status m_status = Idle;
    QString m_errorText;
    bool m_hasFooter = false;
    QString m_footerText;
    QString m_shownFooterText;
    bool m_shownFooterBusy = false;
};
