#pragma once
// The one HTTP client of the process. Every server call is a POST of a JSON object to the
// base URL followed by an endpoint path; the answer must be a JSON object.
//
//   HttpRequest::instance()->post("/ServerInfo", {}, this, [](const HttpResult &r) {
//       if (!r.ok) { LogPrinter::log(r.error); return; }
//       use(r.answer.value("data"));
//   });
//
// A call fails (ok == false, error says why) when it has not ended within the time-out from
// its start (connect, send and receive together, however steadily the answer trickles), on a
// transport error, on a status outside 200-299 (a redirect is not followed: any 3xx fails),
// when the body exceeds the size cap (an announced length at the headers, the bytes as they
// arrive: Qt's network thread holds at most HttpConfig::readBufferBytes that were not read
// yet, so an answer past the cap is stopped on the network, never taken in whole), or when the body is not a JSON object (unless the
// caller takes the answer's bytes as they came, AnswerForm::Bytes, and reads them itself, e.g.
// on a worker: a list of thousands of albums is not built into a JSON object on this thread).
// Each request is sent at most once, on a connection of its own: when the connection closes before the
// answer the call fails rather than being sent again. The callback always runs later on the calling thread,
// exactly once, unless the context object given to post() was destroyed first; then the
// request is aborted and the callback skipped. Request bodies are never logged.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;

struct HttpResult {
    bool ok = false;
    QJsonObject answer;  // the decoded answer when ok (AnswerForm::JsonObject)
    QByteArray body;     // the answer's bytes when ok (AnswerForm::Bytes)
    QString error;       // why it failed; empty when ok
    int status = 0;      // the HTTP status, 0 when none arrived
};

class HttpRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl baseUrl READ baseUrl NOTIFY baseUrlChanged)

public:
    using Callback = std::function<void(const HttpResult &)>;
    enum class AnswerForm { JsonObject, Bytes };

    // An answer's body as the JSON object it must be; nothing, with the reason, otherwise.
    // Safe on any thread.
    static std::optional<QJsonObject> parseAnswer(const QByteArray &body, QString *error);

    static HttpRequest *instance();
    static HttpRequest *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The configured client, shared by the whole process.
    QNetworkAccessManager *client() const { return m_client; }

    QUrl baseUrl() const { return m_baseUrl; }
    // Tests and development only: the server that paths are joined to.
    void setBaseUrl(const QUrl &url);

    std::chrono::milliseconds timeout() const { return m_timeout; }
    // Tests only: shortens the time-out of a whole call.
    void setTimeout(std::chrono::milliseconds timeout);

    qint64 maxAnswerBytes() const { return m_maxAnswerBytes; }
    // Tests only: lowers the answer size cap.
    void setMaxAnswerBytes(qint64 bytes);

    // POSTs body (an empty object is sent as "{}") to baseUrl + path; path begins with "/".
    void post(const QString &path, const QJsonObject &body, QObject *context, Callback done,
              AnswerForm form = AnswerForm::JsonObject);

signals:
    void baseUrlChanged();

private:
    explicit HttpRequest(QObject *parent = nullptr);
    void init();

    QNetworkAccessManager *m_client = nullptr;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout;
    qint64 m_maxAnswerBytes;
};
