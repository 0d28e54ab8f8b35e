#include "http_request.h"

#include "build_config.h"
#include "http_config.h"
#include "log_printer.h"
#include "single_send_body.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// A base URL is usable when it is an absolute http(s) address with a host.
bool isUsableBase(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

constexpr qsizetype kReadPadding = 64;

// Per-request bookkeeping shared by the reply's handlers.
struct Pending {
    // The answer as it arrived, in the pieces read: one buffer grown to the cap could be
    // copied whole as it grows; the pieces are joined once, when the answer is complete.
    QList<QByteArray> pieces;
    qint64 size = 0;
    bool tooLarge = false;
    bool contextGone = false;
    bool pastDeadline = false;
    // Once set, a late deadline or size check leaves the reply alone.
    bool finished = false;

    void add(QByteArray piece)
    {
        size += piece.size();
        if (!piece.isEmpty())
            pieces.append(std::move(piece));
    }
    void clear()
    {
        pieces.clear();
        size = 0;
    }
    // The whole answer; each piece is let go as soon as it is copied.
    QByteArray take()
    {
        if (pieces.size() == 1) {
            QByteArray whole = std::move(pieces.first());
            clear();
            return whole;
        }
        QByteArray whole;
        // Room past the end for a reader that wants padding after the text (simdjson's 64
        // bytes), as a buffer grown by appending had.
        whole.reserve(size + kReadPadding);
        while (!pieces.isEmpty())
            whole += pieces.takeFirst();
        clear();
        return whole;
    }
};

} // namespace

HttpRequest *HttpRequest::instance()
{
    // Made on first use and never deleted. It belongs to the thread of that first call, and its
    // network manager may be used only there.
    static HttpRequest *request = new HttpRequest;
    return request;
}

HttpRequest *HttpRequest::create(QQmlEngine *, QJSEngine *)
{
    HttpRequest *request = instance();
    // Keeps the QML engine from deleting an object that C++ callers go on sharing.
    QJSEngine::setObjectOwnership(request, QJSEngine::CppOwnership);
    return request;
}

HttpRequest::HttpRequest(QObject *parent)
    : QObject(parent)
    , m_timeout(HttpConfig::timeOut)
    , m_maxAnswerBytes(HttpConfig::maxAnswerBytes)
{
    init();
}

void HttpRequest::init()
{
    m_client = new QNetworkAccessManager(this);
    m_client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_client->setTransferTimeout(int(m_timeout.count()));

    m_baseUrl = QUrl(QString::fromUtf8(BuildConfig::serverBaseUrl));
    const QByteArray overrideUrl = qgetenv(HttpConfig::serverUrlVariable);
    if (!overrideUrl.isEmpty()) {
        const QUrl url(QString::fromUtf8(overrideUrl));
        // An unusable override leaves the build's address in place.
        if (isUsableBase(url))
            m_baseUrl = url;
        else
            LogPrinter::log(QStringLiteral("HttpRequest: ignoring %1, not an http(s) address")
                                .arg(QLatin1String(HttpConfig::serverUrlVariable)));
    }
}

void HttpRequest::setBaseUrl(const QUrl &url)
{
    if (url == m_baseUrl)
        return;
    m_baseUrl = url;
    emit baseUrlChanged();
}

void HttpRequest::setTimeout(std::chrono::milliseconds timeout)
{
    // Calls already sent keep the time-out they started with, since post() copies it into the
    // request, the deadline and the error text.
    m_timeout = timeout;
    m_client->setTransferTimeout(int(timeout.count()));
}

void HttpRequest::setMaxAnswerBytes(qint64 bytes)
{
    m_maxAnswerBytes = bytes;
}

// Writes to error only on failure, so it must not be null. A body of "{}" passes; "[1]" is valid
// JSON but fails the object test.
std::optional<QJsonObject> HttpRequest::parseAnswer(const QByteArray &body, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("answer is not JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("answer is not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

void HttpRequest::post(const QString &path, const QJsonObject &body, QObject *context,
                       Callback done, AnswerForm form)
{
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    auto deliver = [hasContext, guard, done](const HttpResult &result) {
        if (!done || (hasContext && !guard))
            return;
        done(result);
    };

    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('?'))
        || path.contains(QLatin1Char('#')) || !isUsableBase(m_baseUrl)) {
        HttpResult result;
        result.error = !isUsableBase(m_baseUrl)
            ? QStringLiteral("no usable server address")
            : QStringLiteral("invalid endpoint path \"%1\"").arg(path);
        QMetaObject::invokeMethod(this, [deliver, result] { deliver(result); }, Qt::QueuedConnection);
        return;
    }

    QString base = m_baseUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + path);

    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", HttpConfig::contentType);
    request.setRawHeader(HttpConfig::extraHeaderName, HttpConfig::extraHeaderValue);
    request.setTransferTimeout(int(m_timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The server speaks HTTP/1.1 only; never try an upgrade.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    // Sent at most once. Qt re-sends a request by itself when its connection closes before the
    // answer; the server may have acted on it already (a note, a registration, a favourite).
    // A fresh connection for every call, closed after the answer, means no call goes out on a
    // kept-alive connection that the server is just closing; a body that cannot be rewound
    // makes Qt fail the call instead of sending it again when the connection drops anyway.
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const qint64 cap = m_maxAnswerBytes;
    request.setRawHeader("Connection", "close");
    request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *upload = new SingleSendBody(payload);
    QNetworkReply *reply = m_client->post(request, upload);
    upload->setParent(reply);
    // Without a limit Qt's network thread reads the whole answer into memory, however
    // large, before any check here sees it.
    // A POST with a body streamed from a device starts from the event loop, and a limit set
    // before it started never reaches the network thread: set it again once it has.
    const qint64 readBuffer = std::min(cap, HttpConfig::readBufferBytes);
    reply->setReadBufferSize(readBuffer);
    QMetaObject::invokeMethod(reply, [reply, readBuffer] { reply->setReadBufferSize(readBuffer); }, Qt::QueuedConnection);

    auto pending = std::make_shared<Pending>();
    const auto timeoutMs = m_timeout.count();

    auto abortIfTooLarge = [reply, pending, cap](qint64 incoming) {
        if (pending->tooLarge || pending->finished)
            return;
        if (pending->size + incoming > cap) {
            pending->tooLarge = true;
            pending->clear();
            reply->abort();
        }
    };

    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, abortIfTooLarge] {
        bool known = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            abortIfTooLarge(declared);
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, pending, abortIfTooLarge] {
        if (pending->tooLarge)
            return;
        abortIfTooLarge(reply->bytesAvailable());
        if (!pending->tooLarge)
            pending->add(reply->readAll());
    });
    // The whole call, from sending to the last byte of the answer, ends at the time-out even
    // when the answer keeps trickling in (the transfer time-out only measures silences).
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, pending] {
        if (pending->finished)
            return;
        pending->pastDeadline = true;
        reply->abort();
    });
    deadline->start(m_timeout);

    if (hasContext) {
        connect(context, &QObject::destroyed, reply, [reply, pending] {
            pending->contextGone = true;
            reply->abort();
        });
    }

    connect(reply, &QNetworkReply::finished, this, [reply, pending, deliver, cap, timeoutMs, form] {
        pending->finished = true;
        reply->deleteLater();
        if (pending->contextGone)
            return;
        if (!pending->tooLarge && reply->isOpen()) {
            const qint64 rest = reply->bytesAvailable();
            if (pending->size + rest > cap)
                pending->tooLarge = true;
            else
                pending->add(reply->readAll());
        }

        HttpResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();

        if (pending->tooLarge) {
            result.error = QStringLiteral("answer larger than %1 bytes").arg(cap);
        } else if (pending->pastDeadline || error == QNetworkReply::OperationCanceledError
                   || error == QNetworkReply::TimeoutError) {
            // Nothing else aborts our replies: the deadline or the transfer time-out fired.
            result.error = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        } else if (result.status >= 300 && result.status <= 399) {
            result.error = QStringLiteral("HTTP status %1: redirect not followed").arg(result.status);
        } else if (result.status != 0 && (result.status < 200 || result.status > 299)) {
            result.error = QStringLiteral("HTTP status %1").arg(result.status);
        } else if (error == QNetworkReply::ContentReSendError
                   || error == QNetworkReply::RemoteHostClosedError) {
            // Qt's own second send was refused (SingleSendBody); its error text says nothing.
            result.error = QStringLiteral("connection closed before the answer; not sent again");
        } else if (error != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else if (result.status == 0) {
            result.error = QStringLiteral("no HTTP status in the answer");
        } else if (form == AnswerForm::Bytes) {
            result.ok = true;
            result.body = pending->take();
        } else if (std::optional<QJsonObject> answer = parseAnswer(pending->take(), &result.error)) {
            result.ok = true;
            result.answer = std::move(*answer);
        }
        pending->clear();
        deliver(result);
    });
}
