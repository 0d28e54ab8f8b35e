#pragma once
// One model's albums ("/GetWorksList", decoded twice) and the model's favourite toggle.
// Set `modelId`, `name` and `headImageUrl` from the route arguments; call load() whenever the
// screen is drawn (it asks only while the list is empty) and refreshCollected() likewise.

#include <QObject>
#include <qqmlintegration.h>

#include "album_list_model.h"

class ModelWorksPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int modelId READ modelId WRITE setModelId NOTIFY argumentsChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY argumentsChanged)
    Q_PROPERTY(QString headImageUrl READ headImageUrl WRITE setHeadImageUrl NOTIFY argumentsChanged)
    Q_PROPERTY(bool collected READ collected NOTIFY collectedChanged)
    Q_PROPERTY(AlbumListModel *albums READ albums CONSTANT)

public:
    explicit ModelWorksPageController(QObject *parent = nullptr);

    int modelId() const { return m_id; }
    void setModelId(int id);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString headImageUrl() const { return m_headImageUrl; }
    void setHeadImageUrl(const QString &url);
    bool collected() const { return m_collected; }
    AlbumListModel *albums() const { return m_albums; }

    // Posts "/GetWorksList" while the list is empty and no request is out.
    Q_INVOKABLE void load();
    // Sets the flag from the favourite mirror.
    Q_INVOKABLE void refreshCollected();
    Q_INVOKABLE void toggleCollect();

signals:
    void argumentsChanged();
    void collectedChanged();

private:
    void setCollected(bool collected);
    int m_id = 0;
    QString m_name;
    QString m_headImageUrl;
    bool m_collected = false;
    bool m_requesting = false;
    bool m_toggling = false;
    AlbumListModel *m_albums;
};
