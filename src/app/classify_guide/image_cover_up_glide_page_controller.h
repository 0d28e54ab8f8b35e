#pragma once
// One category's albums: the paged "/Image/AllCategory" list (50 a page) and the favourite
// toggle of the category. Set `type` and `typeName` from the route arguments.

#include <QObject>
#include <qqmlintegration.h>

#include "paged_album_list_model.h"

class ImageCoverUpGlidePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString typeName READ typeName WRITE setTypeName NOTIFY typeNameChanged)
    Q_PROPERTY(bool collected READ collected NOTIFY collectedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(PagedAlbumListModel *albums READ albums CONSTANT)

public:
    static constexpr int kPageSize = 50;

    explicit ImageCoverUpGlidePageController(QObject *parent = nullptr);

    int type() const { return m_type; }
    void setType(int type);
    QString typeName() const { return m_typeName; }
    void setTypeName(const QString &name);
    bool collected() const { return m_collected; }
    bool busy() const { return m_busy; }
    PagedAlbumListModel *albums() const { return m_albums; }

    // The favourite star: adds or removes the category; the flag shows the outcome.
    Q_INVOKABLE void toggleCollect();
    // Back to a new main frame on top of the current screens.
    Q_INVOKABLE void goHome();

signals:
    void typeChanged();
    void typeNameChanged();
    void collectedChanged();
    void busyChanged();

private:
    void setCollected(bool collected);
    void setBusy(bool busy);
    int m_type = 0;
    QString m_typeName;
    bool m_collected = false;
    bool m_busy = false;
    PagedAlbumListModel *m_albums;
};
