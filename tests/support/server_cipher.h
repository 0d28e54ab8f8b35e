#pragma once
// Encrypts an answer member the way the application server does (AES-256-CBC with the build's
// key and IV, PKCS#7, Base64), for tests that serve hand-made answers.

#include <QByteArray>
#include <QString>

QString encryptAsServer(const QByteArray &plain);
// The same with another 32-byte key and 16-byte IV (an answer from a server with the wrong key).
QString encryptWithKey(const QByteArray &plain, const QByteArray &key, const QByteArray &iv);
