#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

class ServerConfig;

// A request the client got wrong: answered with this HTTP status and a JSON error.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const QString &message)
        : std::runtime_error(message.toStdString()), m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};

// Encrypts answer members; a sealer made for the "bad_cipher" fault spoils them.
class PayloadSealer {
public:
    explicit PayloadSealer(bool broken) : m_broken(broken) {}
    QString seal(const QByteArray &plain) const;

private:
    bool m_broken;
};

// One decoded API request with typed access to its keys. A missing key or a value of
// another type throws ApiError 400 naming the key.
class ApiRequest {
public:
    ApiRequest(QJsonObject body, QString address, QString baseUrl, const ServerConfig &config,
               const PayloadSealer &sealer)
        : m_body(std::move(body)), m_address(std::move(address)), m_baseUrl(std::move(baseUrl)),
          m_config(config), m_sealer(sealer)
    {
    }

    QString text(const char *key) const;
    bool boolean(const char *key) const;
    std::int64_t integer(const char *key, std::int64_t low, std::int64_t high) const;
    // "startIndex" / "requestCount" of the paged lists.
    int startIndex() const;
    int requestCount() const;
    // Present with any JSON type.
    QJsonValue value(const char *key) const;

    const QString &address() const { return m_address; }
    const QString &baseUrl() const { return m_baseUrl; }
    const ServerConfig &config() const { return m_config; }
    const PayloadSealer &sealer() const { return m_sealer; }

private:
    QJsonObject m_body;
    QString m_address;
    QString m_baseUrl;
    const ServerConfig &m_config;
    const PayloadSealer &m_sealer;
};

struct ApiReply {
    int status = 200;
    QJsonObject body;
};

// The answer forms of the API.
namespace Answer {

// {"data": payload}
ApiReply plainData(const QJsonValue &payload);
// {"data": Base64 ciphertext of the payload's JSON text}
ApiReply encryptedData(const ApiRequest &request, const QJsonDocument &payload);
// {"data": Base64 ciphertext of a JSON string that holds the list's JSON text}
ApiReply doubleEncodedData(const ApiRequest &request, const QJsonArray &list);
// {"data": {"totalCount": n, "list": Base64 ciphertext of the page's JSON text}}
ApiReply pagedData(const ApiRequest &request, int totalCount, const QJsonArray &page);
// Top-level keys.
ApiReply topLevel(QJsonObject body);

// The JSON text of a JSON string literal holding text.
QByteArray jsonStringLiteral(const QString &text);
QByteArray compact(const QJsonDocument &document);

} // namespace Answer

using ApiHandler = std::function<ApiReply(const ApiRequest &)>;
using RouteTable = std::map<std::string, ApiHandler>;
