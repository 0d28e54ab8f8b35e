/*
 * Sends requests to a running server and turns the answers into ServerReply. The httpPost and
 * httpGet calls go through a QNetworkAccessManager and a local event loop, while rawHttp writes
 * the bytes to a socket itself, which lets a test choose the source address. Encrypted members go
 * through an openssl child process and are then parsed as JSON. Registering an account combines
 * these steps: it posts twice, decrypts the second answer and takes the user's number from it.
 */
#include "server_harness.h"

#include "build_config.h"

#include <QElapsedTimer>
#include <functional>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <csignal>

QJsonObject ServerReply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

bool ServerReply::isJson() const
{
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

namespace {

// Blocks the caller on a local event loop while the request runs. The manager lives just for this
// call, so no connection is kept for the next one.
ServerReply runRequest(const std::function<QNetworkReply *(QNetworkAccessManager &)> &send,
                      int timeoutMs)
{
    QNetworkAccessManager manager;
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = send(manager);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    // abort() makes the reply emit finished, so a timeout leaves the loop the same way as an
    // answer; with no headers received, status stays 0.
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    // A reply that has already finished may not emit the signal again, and the loop would never
    // end.
    if (!reply->isFinished())
        loop.exec();
    ServerReply result;
    result.elapsedMs = timer.elapsed();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen())
        result.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.insert(pair.first.toLower(), pair.second);
    reply->deleteLater();
    return result;
}

QNetworkRequest requestFor(const ServerProcess &server, const QString &path)
{
    QNetworkRequest request(QUrl(server.baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    // Hands a redirect back as it is, so the test sees the server's own status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

} // namespace

ServerReply httpPost(const ServerProcess &server, const QString &path, const QByteArray &body,
                    int timeoutMs)
{
    return runRequest(
        [&](QNetworkAccessManager &manager) { return manager.post(requestFor(server, path), body); },
        timeoutMs);
}

ServerReply httpPost(const ServerProcess &server, const QString &path, const QJsonObject &body,
                    int timeoutMs)
{
    return httpPost(server, path, QJsonDocument(body).toJson(QJsonDocument::Compact), timeoutMs);
}

ServerReply httpGet(const ServerProcess &server, const QString &path, int timeoutMs)
{
    return runRequest(
        [&](QNetworkAccessManager &manager) { return manager.get(requestFor(server, path)); },
        timeoutMs);
}

ServerReply rawHttp(const ServerProcess &server, const QByteArray &request,
                   const QString &sourceAddress, int timeoutMs)
{
    ServerReply result;
    QTcpSocket socket;
    // The bind must come before the connection, as it sets the address the server sees. A failure
    // leaves status 0.
    if (!sourceAddress.isEmpty() && !socket.bind(QHostAddress(sourceAddress)))
        return result;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.port()));
    if (!socket.waitForConnected(timeoutMs))
        return result;
    socket.write(request);
    QElapsedTimer timer;
    timer.start();
    QByteArray answer;
    // Reads until the server closes, so a request that leaves the connection open waits for the
    // whole timeout. The 100 ms steps let the loop look at both conditions again.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const int headerEnd = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 ") || headerEnd < 0)
        return result;
    const QList<QByteArray> lines = answer.left(headerEnd).split('\n');
    // The prefix "HTTP/1.1 " has nine characters: "HTTP/1.1 403 Forbidden" gives 403.
    result.status = lines.first().mid(9, 3).toInt();
    // Starts after the status line. Splitting at the line feed leaves a carriage return on the
    // lines, which trimmed() removes.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            result.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                  lines[i].mid(colon + 1).trimmed());
    }
    // Skips the four bytes of the blank-line mark. A chunked body would stay in its chunks, as
    // nothing is decoded here.
    result.body = answer.mid(headerEnd + 4);
    return result;
}

ServerReply rawPost(const ServerProcess &server, const QString &path, const QJsonObject &body,
                   const QString &sourceAddress)
{
    const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const QByteArray request = "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/json\r\nConnection: close\r\n"
                               "Content-Length: " + QByteArray::number(text.size()) + "\r\n\r\n"
                               + text;
    return rawHttp(server, request, sourceAddress);
}

QByteArray opensslDecrypt(const QByteArray &base64, bool *ok)
{
    QProcess openssl;
    // -K and -iv take hex digits, and -A makes openssl read the Base64 as a single line.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"),
                   QStringLiteral("-K"), QString::fromLatin1(QByteArray(BuildConfig::aesKey).toHex()),
                   QStringLiteral("-iv"), QString::fromLatin1(QByteArray(BuildConfig::aesIv).toHex()),
                   QStringLiteral("-base64"), QStringLiteral("-A")});
    openssl.write(base64);
    // openssl reads up to the end of its input, so without this it would run into the timeout.
    openssl.closeWriteChannel();
    const bool finished = openssl.waitForFinished(20000);
    *ok = finished && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    return openssl.readAllStandardOutput();
}

// qFail records the failure but leaves neither this function nor the test, so the error cases
// before the parse return an empty document themselves and the caller goes on with it.
QJsonDocument decryptMember(const QJsonValue &member, bool decodeTwice)
{
    if (!member.isString()) {
        QTest::qFail("encrypted member is not a text", __FILE__, __LINE__);
        return {};
    }
    bool ok = false;
    QByteArray plain = opensslDecrypt(member.toString().toLatin1(), &ok);
    if (!ok) {
        QTest::qFail("openssl could not decrypt the member", __FILE__, __LINE__);
        return {};
    }
    // For example, the plain text "{\"a\":1}", quotes included, becomes an array of one string,
    // whose text {"a":1} is parsed below.
    if (decodeTwice) {
        // The plain text is a JSON string literal; wrap it to let Qt decode it.
        const QJsonDocument wrapper = QJsonDocument::fromJson("[" + plain + "]");
        if (!wrapper.isArray() || !wrapper.array().at(0).isString()) {
            QTest::qFail("plain text is not a JSON string", __FILE__, __LINE__);
            return {};
        }
        plain = wrapper.array().at(0).toString().toUtf8();
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(plain, &error);
    if (error.error != QJsonParseError::NoError)
        QTest::qFail("decrypted text is not JSON", __FILE__, __LINE__);
    return document;
}

// -1 stands for a failed step: a refused registration, a status other than 200, or an answer
// without a whole number in UserID.
qint64 registerAccount(const ServerProcess &server, const QString &account,
                       const QString &password, const QString &email)
{
    const ServerReply registration = httpPost(server, QStringLiteral("/UserRegister"),
                                             QJsonObject{{"email", email},
                                                         {"account", account},
                                                         {"password", password},
                                                         {"nickName", QStringLiteral("测试用户")},
                                                         {"sex", 0}});
    if (registration.status != 200 || !registration.json().value(u"RegisterResult").toBool())
        return -1;
    const ServerReply info = httpPost(server, QStringLiteral("/UserAllInfo"),
                                     QJsonObject{{"account", account}});
    if (info.status != 200)
        return -1;
    return decryptMember(info.json().value(u"data")).object().value(u"UserID").toInteger(-1);
}
