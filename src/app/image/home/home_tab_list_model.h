#pragma once
// The tabs of the home page, fixed when the page is created: "推荐" (recommendations), "最新"
// (newest albums), then one type feed per entry of ServerInfo's homeShowTypeList.

#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>
#include <qqmlintegration.h>

class HomeTabListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ImagePageController")
    Q_PROPERTY(int count READ count CONSTANT)

public:
    enum Feed { CommendFeed, NewestFeed, TypeFeed };
    Q_ENUM(Feed)

    enum Role { TitleRole = Qt::UserRole + 1, FeedRole, ArgumentsRole, KeepAliveRole };
    Q_ENUM(Role)

    struct Tab {
        QString title;
        Feed feed = CommendFeed;
        QVariantMap arguments; // "index", and "type" for a type feed
    };

    // The tabs for a "home_show_type_list" as ServerInfo holds it.
    static QList<Tab> tabsFor(const QVariantList &homeShowTypeList);

    explicit HomeTabListModel(const QList<Tab> &tabs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_tabs.size()); }
    const QList<Tab> &tabs() const { return m_tabs; }
    Q_INVOKABLE QString title(int index) const;

private:
    QList<Tab> m_tabs;
};
