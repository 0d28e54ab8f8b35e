#pragma once
// The results of one search ("/SearchText" with the text and AppGlobal's searchDesc) and,
// when the text names a model, that model's favourite toggle. Call load() whenever the screen
// is drawn: it asks only while the results are empty.

#include <QObject>
#include <qqmlintegration.h>

#include "album_list_model.h"
class QJsonObject;

class SearchResultPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool modelEnabled READ modelEnabled NOTIFY modelChanged)
    Q_PROPERTY(int modelId READ modelId NOTIFY modelChanged)
    Q_PROPERTY(QString modelName READ modelName NOTIFY modelChanged)
    Q_PROPERTY(QString modelHeadImageUrl READ modelHeadImageUrl NOTIFY modelChanged)
    Q_PROPERTY(bool collected READ collected NOTIFY collectedChanged)
    Q_PROPERTY(AlbumListModel *results READ results CONSTANT)

public:
    explicit SearchResultPageController(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool modelEnabled() const { return m_modelEnabled; }
    int modelId() const { return m_modelId; }
    QString modelName() const { return m_modelName; }
    QString modelHeadImageUrl() const { return m_modelHeadImageUrl; }
    bool collected() const { return m_collected; }
    AlbumListModel *results() const { return m_results; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void toggleCollect();
    // Reads a decrypted "/SearchText" object; false (reason in *error) when it is malformed.
    bool apply(const QJsonObject &data, QString *error);

signals:
    void textChanged();
    void modelChanged();
    void collectedChanged();

private:
    void setCollected(bool collected);
    QString m_text;
    bool m_modelEnabled = false;
    int m_modelId = 0;
    QString m_modelName;
    QString m_modelHeadImageUrl;
    bool m_collected = false;
    bool m_requesting = false;
    bool m_toggling = false;
    AlbumListModel *m_results;
};
