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

#include "fotarium_server.h"

#include <memory>

// The real binary on a free loopback port (shared with the client's end-to-end tests).
using ServerProcess = FotariumServer;

struct ServerReply {
    int status = 0;          // 0: no HTTP answer
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    qint64 elapsedMs = 0;

    QJsonObject json() const;  // the body as an object ({} when it is not one)
    bool isJson() const;
};

// Blocking HTTP through QNetworkAccessManager.
ServerReply httpPost(const ServerProcess &server, const QString &path, const QByteArray &body,
                    int timeoutMs = 20000);
ServerReply httpPost(const ServerProcess &server, const QString &path, const QJsonObject &body,
                    int timeoutMs = 20000);
ServerReply httpGet(const ServerProcess &server, const QString &path, int timeoutMs = 20000);

// Sends bytes exactly as given over a fresh TCP connection (optionally from another
// loopback source address) and reads the answer until the server closes it.
ServerReply rawHttp(const ServerProcess &server, const QByteArray &request,
                   const QString &sourceAddress = {}, int timeoutMs = 20000);
// A raw POST with "Connection: close".
ServerReply rawPost(const ServerProcess &server, const QString &path, const QJsonObject &body,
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
