#pragma once

#include <QByteArray>
#include <QString>

// Encryption of answer members, password hashing and random secrets (OpenSSL).
namespace Crypto {

// Base64 (standard alphabet, "=" padded) of AES-256-CBC/PKCS7 over plain, with the
// build's key and initialisation vector.
QByteArray encryptToBase64(const QByteArray &plain);

// A Base64 text that no client can decrypt: the real ciphertext cut short of a whole
// block. Used by the "bad_cipher" fault.
QByteArray brokenCiphertextBase64(const QByteArray &plain);

struct PasswordHash {
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

// Salted PBKDF2-HMAC-SHA256.
PasswordHash hashPassword(const QString &password);
bool verifyPassword(const QString &password, const PasswordHash &stored);

QByteArray randomBytes(int count);
// count random bytes as lowercase hexadecimal.
QString randomHexToken(int count);
// A text of count random decimal digits.
QString randomDigits(int count);
// SHA-256 of the UTF-8 text, lowercase hexadecimal.
QString sha256Hex(const QString &text);

} // namespace Crypto
