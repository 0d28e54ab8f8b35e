#pragma once
// The favourites screen's model and category tabs: they draw the favourite mirrors and load a
// mirror that is still empty when its tab is drawn.

#include <QObject>
#include <qqmlintegration.h>

class CollectPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool modelsLoading READ modelsLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool albumsLoading READ albumsLoading NOTIFY loadingChanged)

public:
    explicit CollectPageController(QObject *parent = nullptr);
    bool modelsLoading() const { return m_modelsLoading; }
    bool albumsLoading() const { return m_albumsLoading; }

    // The model tab is drawn: loads the model mirror when it is empty.
    Q_INVOKABLE void drawModels();
    // The category tab is drawn: loads the category mirror when it is empty.
    Q_INVOKABLE void drawAlbums();
    // A category tile: its albums.
    Q_INVOKABLE void openCategory(const QVariantMap &entry);

signals:
    void loadingChanged();

private:
    bool m_modelsLoading = false;
    bool m_albumsLoading = false;
};
