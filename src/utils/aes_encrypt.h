#pragma once
// Decryption of the encrypted members of server answers: Base64 text of AES-256-CBC
// ciphertext with PKCS7 padding, whose plain text is UTF-8 JSON. The key and IV come from
// the build's configuration and are the same for every answer.
//
// Stateless and safe to call from any thread: every call sets up its own cipher context,
// and the only shared values (key and IV) are built once and never change.
//
// On failure decrypt() writes exactly one console line (a Qt warning),
// "AES decryption error: <reason>", returns no value and hands the reason to the caller.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class AesEncrypt
{
public:
    // The plain text of an encrypted member. Strict Base64 (RFC 4648 alphabet; any other
    // character fails), an empty or partial-block ciphertext fails, bad padding fails.
    // Malformed UTF-8 in the plain text is not a failure: it becomes U+FFFD.
    static std::optional<QString> decrypt(const QString &text, QString *error = nullptr);

    // decrypt() without the UTF-8 conversion: the plain bytes as sent, with at least
    // spareCapacity bytes of allocated room after their end (for parsers that read ahead).
    static std::optional<QByteArray> decryptToBytes(const QString &text, QString *error = nullptr,
                                                    qsizetype spareCapacity = 0);
    // The same for the member's text as the answer's bytes carry it (ASCII).
    static std::optional<QByteArray> decryptToBytes(QByteArrayView text, QString *error = nullptr,
                                                    qsizetype spareCapacity = 0);

    // decrypt() followed by parsing the plain text as one JSON value (object, array, string,
    // ...). A decryption failure is reported as by decrypt(); a plain text that is not JSON
    // fails with a reason in *error and no console line. Callers check the value's shape.
    static std::optional<QJsonValue> decryptJson(const QString &text, QString *error = nullptr);

    // Parses text as exactly one JSON value of any kind, including a bare string (some
    // endpoints encode their payload's JSON text once more as a JSON string).
    static std::optional<QJsonValue> parseJsonValue(const QString &text, QString *error = nullptr);

    // The JSON object an answer carries encrypted in its "data" member. Nothing, with a reason
    // in *error, when the member is not a text, does not decrypt, or holds no object.
    static std::optional<QJsonObject> decryptDataObject(const QJsonObject &answer, QString *error = nullptr);

    AesEncrypt() = delete;
};
