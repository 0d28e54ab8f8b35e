#pragma once
// The model directory, fetched once while the application starts ("/GetModelList"): seven
// studio lists of models, each {"id", "name", "count", "headImageUrl"}.
//
//   ModelData::instance()->loadDataAsync(this, [](bool ok, const QString &error) { ... });
//
// The load tolerates failures: the lists are replaced one after another in the table's
// order, and whatever fails stops there, leaving the remaining lists as they were.
//
// Portraits are delivered with the application: "assets" followed by "headImageUrl".
// portraitSource() resolves that path only inside the bundled assets; anything that would
// leave them, or a portrait that is not there, gives "" and the card draws a placeholder.

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>
#include <functional>

#include "qml_singleton.h"

class QJsonObject;
class QQmlEngine;

class ModelData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{"label", "member"}] of the seven studio lists, in tab order.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY listsChanged)

public:
    using Done = std::function<void(bool ok, const QString &error)>;

    // Where the bundled assets live among the application's resources.
    static constexpr const char *kAssetRoot = ":/Fotarium/assets";

    static ModelData *instance();
    static ModelData *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    QVariantList tabs() const;
    int revision() const { return m_revision; }
    // The models of one studio list ("XiuRen", ...).
    Q_INVOKABLE QVariantList models(const QString &member) const;

    // Posts "/GetModelList" and replaces the seven lists. ok false with the reason when
    // anything failed; the start-up goes on either way.
    void loadDataAsync(QObject *context, Done done);
    // Reads a decrypted "/GetModelList" object; replaces lists in order until one fails.
    bool apply(const QJsonObject &data, QString *error);

    // The portrait's URL among the bundled assets, or "" when the path leaves the assets or
    // no such image is delivered.
    Q_INVOKABLE static QString portraitSource(const QString &headImageUrl);
    // The placeholder letter of a card without a portrait.
    Q_INVOKABLE static QString initialOf(const QString &name);

    // Tests only: empty every list.
    void clear();

signals:
    void listsChanged();

private:
    explicit ModelData(QObject *parent = nullptr);
    QHash<QString, QVariantList> m_lists;
    int m_revision = 0;
};
