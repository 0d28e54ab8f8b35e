#pragma once

// Test harness for fotarium-server: starts the real binary on a free loopback port,
// talks HTTP to it and decrypts answers with the openssl command-line tool, so that
// nothing of the server's own code is used to judge its answers.

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class ServerProcess {
public:
    // dataDir empty: a fresh temporary folder owned by this object.
    explicit ServerProcess(QString dataDir = {}, QString configFile = {});
    ~ServerProcess();

    // Starts the binary named by FOTARIUM_SERVER_BIN and waits for its "listening" line.
    bool start(QString *error = nullptr);
    // SIGTERM, then waits; returns the exit code, or -1 when it did not stop in time.
    int stop(int timeoutMs = 10000);

    int port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString dataDir() const { return m_dataDir; }
    // Everything the server wrote to stderr so far.
    QByteArray log();
    QProcess &process() { return m_process; }

private:
    std::unique_ptr<QTemporaryDir> m_ownedDir;
    QString m_dataDir;
    QString m_configFile;
    QProcess m_process;
    QByteArray m_log;
    int m_port = 0;
};

struct HttpResult {
    int status = 0;          // 0: no HTTP answer
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    qint64 elapsedMs = 0;

    QJsonObject json() const;  // the body as an object ({} when it is not one)
    bool isJson() const;
};

// Blocking HTTP through QNetworkAccessManager.
HttpResult httpPost(const ServerProcess &server, const QString &path, const QByteArray &body,
                    int timeoutMs = 20000);
HttpResult httpPost(const ServerProcess &server, const QString &path, const QJsonObject &body,
                    int timeoutMs = 20000);
HttpResult httpGet(const ServerProcess &server, const QString &path, int timeoutMs = 20000);

// Sends bytes exactly as given over a fresh TCP connection (optionally from another
// loopback source address) and reads the answer until the server closes it.
HttpResult rawHttp(const ServerProcess &server, const QByteArray &request,
                   const QString &sourceAddress = {}, int timeoutMs = 20000);
// A raw POST with "Connection: close".
HttpResult rawPost(const ServerProcess &server, const QString &path, const QJsonObject &body,
                   const QString &sourceAddress = {});

// Decrypts a Base64 member with `openssl enc -d -aes-256-cbc` and the build's key and
// IV. ok is false when openssl refuses it.
QByteArray opensslDecrypt(const QByteArray &base64, bool *ok);

// Decrypts an encrypted member and parses the JSON text; decodeTwice first decodes a
// JSON string and then the text it holds. Fails the current test on any error.
QJsonDocument decryptMember(const QJsonValue &member, bool decodeTwice = false);

// Registers an account and returns its "UserID" (after a login check from this address).
qint64 registerAccount(const ServerProcess &server, const QString &account,
                       const QString &password, const QString &email);
