/*
 * Looks up the handler for a request path, hands it the decoded body and renders the outcome as a
 * status with compact JSON text. The constructor fills the route table once and dispatch only
 * reads it. The checks run in order, path first and then body, and the first that fails decides
 * the error answer.
 */
#include "api_dispatch.h"

#include "http_routes.h"

#include <QJsonParseError>

ApiDispatcher::ApiDispatcher()
{
    addServerInfoRoutes(m_routes);
    addAccountRoutes(m_routes);
    addCatalogueRoutes(m_routes);
    addFavouriteRoutes(m_routes);
    addNoteRoutes(m_routes);
    addViewerRoutes(m_routes);
}

std::string ApiDispatcher::errorBody(int status, const QString &message)
{
    const QJsonObject body{{"code", status}, {"error", message}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}

ApiDispatcher::Answer ApiDispatcher::dispatch(const std::string &path, const std::string &body,
                                              const QString &address, const QString &baseUrl,
                                              const ServerConfig &config, bool badCipher) const
{
    // The match is exact and comes before the body is read, so an unknown path with malformed JSON
    // answers 404, not 400.
    const auto route = m_routes.find(path);
    if (route == m_routes.end())
        return {404, errorBody(404, QStringLiteral("no such endpoint"))};

    // An empty body counts as {}.
    QJsonObject fields;
    if (!body.empty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
        if (error.error != QJsonParseError::NoError)
            return {400, errorBody(400, QStringLiteral("body is not valid JSON: ") + error.errorString())};
        if (!document.isObject())
            return {400, errorBody(400, QStringLiteral("body must be a JSON object"))};
        fields = document.object();
    }

    // The request stores references to this sealer and to config, so both must outlive the handler
    // call.
    const PayloadSealer sealer(badCipher);
    const ApiRequest request(fields, address, baseUrl, config, sealer);
    ApiReply reply;
    try {
        reply = route->second(request);
    } catch (const ApiError &error) {
        return {error.status(), errorBody(error.status(), QString::fromStdString(error.what()))};
    }
    return {reply.status, QJsonDocument(reply.body).toJson(QJsonDocument::Compact).toStdString()};
}
