/*
 * Turns Base64 text into decrypted bytes, then on request into a string, a JSON value or a JSON
 * object. Each public step builds on the one before it: decryptDataObject() calls decryptJson(),
 * which calls decrypt(), which calls decryptToBytes(), and both byte overloads end in
 * decryptBytes(). A failure travels back up as an empty optional, with its reason in *error when
 * the caller passed one. Cipher failures are also logged, while JSON and shape failures are only
 * returned.
 */
#include "aes_encrypt.h"

#include "build_config.h"
#include "strict_base64.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtDebug>
#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

constexpr int aesBlockSize = 16;

// Built on first use, read-only afterwards (thread-safe static initialisation).
const QByteArray &keyBytes()
{
    // The length is measured up to the first zero byte, so a key containing one would come out
    // short and be turned down by the length check in decryptBytes().
    static const QByteArray key(BuildConfig::aesKey, qsizetype(std::strlen(BuildConfig::aesKey)));
    return key;
}

const QByteArray &ivBytes()
{
    static const QByteArray iv(BuildConfig::aesIv, qsizetype(std::strlen(BuildConfig::aesIv)));
    return iv;
}

// Frees the context on each way out of decryptBytes(), including the early returns.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Either the plain bytes, or an empty optional with the reason set. Decrypts in place in
// the decoded buffer, which keeps spareCapacity bytes of room after the plain text.
template <typename Text>
std::optional<QByteArray> decryptBytes(Text text, QString &reason, qsizetype spareCapacity)
{
    if (text.isEmpty()) {
        reason = QStringLiteral("empty input");
        return std::nullopt;
    }
    // Room for the cipher's lag block, then the caller's spare bytes.
    std::optional<QByteArray> decoded = StrictBase64::decode(text, aesBlockSize + spareCapacity);
    if (!decoded) {
        reason = QStringLiteral("input is not valid Base64");
        return std::nullopt;
    }
    QByteArray &buffer = *decoded;
    const qsizetype cipherSize = buffer.size();
    // Zero is a multiple of 16, so the block test below would let an empty ciphertext through.
    if (cipherSize == 0) {
        reason = QStringLiteral("empty ciphertext");
        return std::nullopt;
    }
    // CBC works on whole 16-byte blocks: 48 bytes pass, 50 do not. Testing here gives a precise
    // reason; otherwise the final step would fail and be reported as bad padding.
    if (cipherSize % aesBlockSize != 0) {
        reason = QStringLiteral("ciphertext length %1 is not a multiple of %2 bytes")
                     .arg(cipherSize)
                     .arg(aesBlockSize);
        return std::nullopt;
    }
    const QByteArray &key = keyBytes();
    const QByteArray &iv = ivBytes();
    // OpenSSL receives bare pointers and reads 32 key bytes and 16 IV bytes through them, so
    // shorter arrays would be read past their end.
    if (key.size() != 32 || iv.size() != aesBlockSize) {
        reason = QStringLiteral("the configured key or IV has the wrong length");
        return std::nullopt;
    }

    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(iv.constData()))
            != 1) {
        reason = QStringLiteral("cannot set up the AES-256-CBC cipher");
        return std::nullopt;
    }
    // With padding on, the update step holds back the last block until the final step has checked
    // and removed its padding.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

    // OpenSSL allows input and output to be exactly the same buffer.
    buffer.resize(cipherSize + aesBlockSize);
    // Taken after the resize, because growing the array may move its storage.
    auto *data = reinterpret_cast<unsigned char *>(buffer.data());
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), data, &written, data, int(cipherSize)) != 1) {
        // Decryption runs in place, so the buffer may already hold part of the plain text when a
        // step fails; it is wiped before being released.
        OPENSSL_cleanse(buffer.data(), size_t(buffer.size()));
        reason = QStringLiteral("AES-256-CBC decryption failed");
        return std::nullopt;
    }
    int finalWritten = 0;
    // The final step continues where the update stopped. For a 40-byte plain text the ciphertext
    // is 48 bytes: the update writes 32, this step writes the other 8, and the 8 padding bytes are
    // dropped.
    if (EVP_DecryptFinal_ex(ctx.get(), data + written, &finalWritten) != 1) {
        OPENSSL_cleanse(buffer.data(), size_t(buffer.size()));
        reason = QStringLiteral("bad decrypt: invalid PKCS7 padding (wrong key or damaged data)");
        return std::nullopt;
    }
    // Cuts off the padding and the extra block; truncating keeps the allocation, so the spare room
    // after the text remains.
    buffer.truncate(written + finalWritten);
    // buffer is a reference into the optional, so it would be copied rather than moved without the
    // explicit move.
    return std::move(buffer);
}

// Both overloads come through here, so a cipher failure is logged once whichever form the text
// had. On success *error is cleared, so a string reused between calls does not keep an older
// reason.
template <typename Text>
std::optional<QByteArray> decryptToBytesReported(Text text, QString *error, qsizetype spareCapacity)
{
    QString reason;
    std::optional<QByteArray> plain = decryptBytes(text, reason, spareCapacity);
    if (!plain) {
        qWarning().noquote() << QStringLiteral("AES decryption error: ") + reason;
        if (error)
            *error = reason;
        return std::nullopt;
    }
    if (error)
        error->clear();
    return plain;
}

} // namespace

std::optional<QByteArray> AesEncrypt::decryptToBytes(const QString &text, QString *error, qsizetype spareCapacity)
{
    return decryptToBytesReported(QStringView(text), error, spareCapacity);
}

std::optional<QByteArray> AesEncrypt::decryptToBytes(QByteArrayView text, QString *error, qsizetype spareCapacity)
{
    return decryptToBytesReported(text, error, spareCapacity);
}

std::optional<QString> AesEncrypt::decrypt(const QString &text, QString *error)
{
    const std::optional<QByteArray> plain = decryptToBytes(text, error);
    if (!plain)
        return std::nullopt;
    // Malformed sequences become U+FFFD.
    return QString::fromUtf8(*plain);
}

std::optional<QJsonValue> AesEncrypt::decryptJson(const QString &text, QString *error)
{
    // A failure here has already filled *error, so it is passed on unchanged.
    const std::optional<QString> plain = decrypt(text, error);
    if (!plain)
        return std::nullopt;
    return parseJsonValue(*plain, error);
}

std::optional<QJsonValue> AesEncrypt::parseJsonValue(const QString &text, QString *error)
{
    // QJsonDocument holds only arrays and objects: wrap the text so that any single value
    // parses, then insist on exactly one element.
    QJsonParseError parseError;
    // The text 5 becomes a one-element array and yields 5. The text 1,2 parses as two elements and
    // an empty text as none, so both are refused by the size test although the parser reports no
    // error.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray("[") + text.toUtf8() + QByteArray("\n]"), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()
        || doc.array().size() != 1) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                ? QStringLiteral("text is not JSON: %1").arg(parseError.errorString())
                : QStringLiteral("text is not exactly one JSON value");
        return std::nullopt;
    }
    if (error)
        error->clear();
    return doc.array().at(0);
}

std::optional<QJsonObject> AesEncrypt::decryptDataObject(const QJsonObject &answer, QString *error)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // A missing member reads as an undefined value, which is not a string either, so this covers
    // both cases. The failure is not logged, since no decryption was tried.
    if (!data.isString()) {
        if (error)
            *error = QStringLiteral("the answer has no encrypted \"data\"");
        return std::nullopt;
    }
    const std::optional<QJsonValue> plain = decryptJson(data.toString(), error);
    if (!plain)
        return std::nullopt;
    if (!plain->isObject()) {
        if (error)
            *error = QStringLiteral("\"data\" is not an object");
        return std::nullopt;
    }
    return plain->toObject();
}
