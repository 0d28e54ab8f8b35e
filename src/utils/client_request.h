#pragma once
// Server calls that fill process-wide records. Stateless; one instance for the process.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QJsonObject;
class QQmlEngine;

class ClientRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Done = std::function<void(bool ok, const QString &error)>;

    static ClientRequest *instance();
    static ClientRequest *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // POSTs "/ServerInfo" with an empty body and fills ServerInfo and Upgrade's
    // serverVersion from the answer's "data", key by key, each stored right after it is
    // read: a failure part-way leaves the earlier fields filled and the later ones as they
    // were. done runs later, on this thread (skipped when context was destroyed).
    void getServerInfo(QObject *context, Done done);

    // The filling step alone, on an answer already received. Returns false with the reason
    // in *error at the first missing required key or wrongly typed value.
    static bool applyServerInfo(const QJsonObject &answer, QString *error);

private:
    explicit ClientRequest(QObject *parent = nullptr);
};
