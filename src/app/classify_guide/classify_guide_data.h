#pragma once
// The category lists of the category guide, fetched once while the application starts
// ("/CountTableAllInfo"): nine groups of categories, each {"typeName", "type", "count"}.
//
//   ClassifyGuideData::instance()->loadDataAsync(this, [](bool ok, const QString &error) { ... });
//
// The answer's "data" decrypts to an object whose nine group members and "Limit" must all be
// arrays; otherwise the load fails and the lists keep what they held.

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>
#include <functional>

#include "qml_singleton.h"

class QJsonObject;
class QQmlEngine;

class ClassifyGuideData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{"title", "member", "categories": [{"typeName", "type", "count"}, ...]}, ...] in display order.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)

public:
    using Done = std::function<void(bool ok, const QString &error)>;

    struct Group {
        const char *title;
        const char *member;
    };
    // The nine groups in the order the guide shows them.
    static const QList<Group> &groupTable();

    static ClassifyGuideData *instance();
    static ClassifyGuideData *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    QVariantList groups() const { return m_groups; }
    // The categories of one group member ("XiuRen", ...).
    QVariantList categories(const QString &member) const;

    // Posts "/CountTableAllInfo" and replaces the nine lists. ok false with the reason on any
    // failure (request, decryption, a missing member or one that is not an array).
    void loadDataAsync(QObject *context, Done done);
    // Reads a decrypted "/CountTableAllInfo" object into the lists; false (reason in *error)
    // leaves them untouched.
    bool apply(const QJsonObject &data, QString *error);

    // Tests only: empty every list.
    void clear();

signals:
    void groupsChanged();

private:
    explicit ClassifyGuideData(QObject *parent = nullptr);
    QVariantList m_groups;
};
