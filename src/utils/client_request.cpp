/*
 * Asks the server for its information and copies the answer into the process-wide ServerInfo and
 * Upgrade records. The reply handler of getServerInfo passes a successful answer to
 * applyServerInfo, which walks the keys in a fixed order through two Readers, one for "data" and
 * one for the nested "download_path". Each Reader call checks presence and type, and the first one
 * to return false ends the walk with its reason written to the shared error string. Longer display
 * texts are bounded before they are stored, while addresses and the remaining lists and maps go in
 * as received.
 */
#include "client_request.h"

#include "display_text.h"
#include "http_request.h"
#include "server_info.h"
#include "upgrade.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

enum class Need { Optional, Required };

// Reads one key of obj. A missing key (or JSON null) gives the type's empty value when
// optional and fails when required; a value of another type always fails.
class Reader
{
public:
    // Keeps a reference to obj, so the object must outlive the Reader and stay unchanged
    // meanwhile. error is written without a null check and must point to a string.
    Reader(const QJsonObject &obj, QString prefix, QString *error)
        : m_obj(obj), m_prefix(std::move(prefix)), m_error(error)
    {
    }

    bool text(const char *key, Need need, QString &out)
    {
        const QJsonValue v = m_obj.value(QLatin1String(key));
        // Absence is settled before the type, so a null counts as missing and not as a wrong type.
        // The clear matters because callers reuse one variable for many keys: without it, an
        // absent "notice" would be stored with the text just read for "update_info".
        if (absent(v))
            return missing(key, need, [&] { out.clear(); });
        if (!v.isString())
            return wrongType(key, "text");
        out = v.toString();
        return true;
    }

    bool list(const char *key, Need need, QJsonArray &out)
    {
        const QJsonValue v = m_obj.value(QLatin1String(key));
        if (absent(v))
            return missing(key, need, [&] { out = QJsonArray(); });
        if (!v.isArray())
            return wrongType(key, "a list");
        out = v.toArray();
        return true;
    }

    bool map(const char *key, Need need, QJsonObject &out)
    {
        const QJsonValue v = m_obj.value(QLatin1String(key));
        if (absent(v))
            return missing(key, need, [&] { out = QJsonObject(); });
        if (!v.isObject())
            return wrongType(key, "a map");
        out = v.toObject();
        return true;
    }

private:
    static bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

    // Gives the key as error messages show it, for example "download_path"/"windows_download_path"
    // for a nested one.
    QString name(const char *key) const
    {
        return m_prefix + QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"');
    }

    template<typename Clear>
    bool missing(const char *key, Need need, Clear clear)
    {
        // A required key that is absent leaves the caller's variable untouched; clear runs only
        // for an optional one.
        if (need == Need::Required) {
            *m_error = QStringLiteral("server information: %1 is missing").arg(name(key));
            return false;
        }
        clear();
        return true;
    }

    bool wrongType(const char *key, const char *expected)
    {
        *m_error = QStringLiteral("server information: %1 is not %2")
                       .arg(name(key), QLatin1String(expected));
        return false;
    }

    const QJsonObject &m_obj;
    QString m_prefix;
    QString *m_error;
};

// The image servers' names and notes as a card can lay them out.
QVariantList boundedServerTexts(QVariantList servers)
{
    for (QVariant &server : servers) {
        if (server.typeId() != QMetaType::QVariantMap)
            continue;
        // toMap gives a copy, so the shortened texts reach the list only through the assignment
        // after the loop.
        QVariantMap map = server.toMap();
        for (const QString key : {QStringLiteral("name"), QStringLiteral("tip")}) {
            const QVariant value = map.value(key);
            // An absent key yields an invalid variant and is skipped here, so no empty "name" or
            // "tip" is added to the map.
            if (value.typeId() == QMetaType::QString)
                map.insert(key, DisplayText::bounded(value.toString(), DisplayText::kNameChars));
        }
        server = map;
    }
    return servers;
}

} // namespace

ClientRequest *ClientRequest::instance()
{
    static ClientRequest *request = new ClientRequest;
    return request;
}

ClientRequest *ClientRequest::create(QQmlEngine *, QJSEngine *)
{
    ClientRequest *request = instance();
    // The C++ callers of instance() share this object, so the QML engine must not take ownership
    // and delete it.
    QJSEngine::setObjectOwnership(request, QJSEngine::CppOwnership);
    return request;
}

ClientRequest::ClientRequest(QObject *parent)
    : QObject(parent)
{
}

void ClientRequest::getServerInfo(QObject *context, Done done)
{
    HttpRequest::instance()->post(
        QStringLiteral("/ServerInfo"), QJsonObject(), context, [done](const HttpResult &result) {
            QString error = result.error;
            // The answer is looked at only when the request succeeded; otherwise the request's own
            // error is passed on.
            const bool ok = result.ok && applyServerInfo(result.answer, &error);
            if (done)
                done(ok, ok ? QString() : error);
        });
}

bool ClientRequest::applyServerInfo(const QJsonObject &answer, QString *error)
{
    // Gives the reason somewhere to go when the caller passed no error string, so the code below
    // and both Readers can write it unconditionally.
    QString ignored;
    QString &reason = error ? *error : ignored;

    const QJsonValue dataValue = answer.value(QLatin1String("data"));
    if (!dataValue.isObject()) {
        reason = dataValue.isUndefined() || dataValue.isNull()
            ? QStringLiteral("server information: \"data\" is missing")
            : QStringLiteral("server information: \"data\" is not a map");
        return false;
    }
    const QJsonObject data = dataValue.toObject();
    ServerInfo *info = ServerInfo::instance();
    Reader top(data, QString(), &reason);
    QString text;
    QJsonArray list;
    QJsonObject map;

    // The table's order; every value is stored as soon as it has been read.
    if (!top.text("version", Need::Optional, text))
        return false;
    Upgrade::instance()->setServerVersion(text);
    if (!top.text("update_info", Need::Optional, text))
        return false;
    info->setUpdateInfo(DisplayText::bounded(text, DisplayText::kPassageChars));
    if (!top.text("notice", Need::Optional, text))
        return false;
    info->setNotice(DisplayText::bounded(text, DisplayText::kPassageChars));
    if (!top.text("marquee", Need::Optional, text))
        return false;
    info->setMarqueeText(DisplayText::bounded(text, DisplayText::kPassageChars));
    if (!top.text("website", Need::Optional, text))
        return false;
    info->setWebsite(text);
    if (!top.text("main_server", Need::Optional, text)) // checked, not kept
        return false;

    // Has its own variable instead of using map, because sub refers to it for as long as the
    // nested keys are read.
    QJsonObject downloads;
    if (!top.map("download_path", Need::Required, downloads))
        return false;
    Reader sub(downloads, QStringLiteral("\"download_path\"/"), &reason);
    // Required rules out only a missing or null value; an empty text passes and is stored.
    if (!sub.text("windows_download_path", Need::Required, text))
        return false;
    info->setWindowsDownloadPath(text);
    if (!sub.text("windows_update_path", Need::Optional, text)) // checked, not kept
        return false;
    if (!sub.text("linux_download_path", Need::Optional, text)) // checked, not kept
        return false;
    if (!sub.text("mac_download_path", Need::Optional, text))
        return false;
    info->setMacDownloadPath(text);
    if (!sub.text("android_download_path", Need::Optional, text))
        return false;
    info->setAndroidDownloadPath(text);
    if (!sub.text("ios_download_path", Need::Optional, text))
        return false;
    info->setIosDownloadPath(text);

    if (!top.list("image_server_list", Need::Optional, list))
        return false;
    info->setImageServers(boundedServerTexts(list.toVariantList()));
    if (!top.list("image_banner", Need::Required, list))
        return false;
    info->setImageBanner(list.toVariantList());
    if (!top.map("image_data", Need::Required, map))
        return false;
    info->setImageData(map.toVariantMap());
    if (!top.list("home_show_type_list", Need::Optional, list))
        return false;
    info->setHomeShowTypeList(list.toVariantList());

    // The caller's string may hold earlier text, as getServerInfo fills it from the request's
    // result, so success empties it.
    reason.clear();
    return true;
}
