/*
 * Makes the callback-based password calls of UserManager blocking for tests. Each function starts
 * a request and lets the event loop run until the callback has filled an optional, for at most 15
 * seconds. An optional still empty then means silence, which is kept apart from a negative answer.
 */
#include "remembered_password.h"

#include "user_manager.h"

#include <QTest>
#include <optional>

QString storedPassword()
{
    QObject context;
    std::optional<QString> value;
    UserManager::instance()->readRememberedPassword(&context, [&](bool found, const QString &password, bool) {
        value = found ? password : QStringLiteral("<none>");
    });
    if (!QTest::qWaitFor([&] { return value.has_value(); }, 15000))
        return QStringLiteral("<no answer>");
    return *value;
}

bool storePassword(const QString &password, QString *error)
{
    QObject context;
    std::optional<bool> stored;
    QString reason;
    UserManager::instance()->rememberPassword(&context, password, [&](bool ok, const QString &why) {
        stored = ok;
        reason = why;
    });
    if (!QTest::qWaitFor([&] { return stored.has_value(); }, 15000))
        reason = QStringLiteral("the credential store did not answer");
    if (error)
        *error = reason;
    // Silence counts as not stored.
    return stored.value_or(false);
}
