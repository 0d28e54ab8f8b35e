/*
 * Wraps OpenSSL for AES encryption, password hashing and random values. Both public encryption
 * functions share encrypt(), which takes key and IV from the build; one then damages the result on
 * purpose. hashPassword() and verifyPassword() are joined by PasswordHash, which carries the salt
 * and iteration count needed to repeat the derivation. OpenSSL failures throw, except in
 * verifyPassword(), which answers false.
 */
#include "crypto.h"

#include "build_config.h"

#include <QCryptographicHash>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace Crypto {
namespace {

// Used for new hashes only; verification takes the count stored with each hash, so raising this
// keeps older ones valid.
constexpr int kPbkdf2Iterations = 120000;
constexpr int kSaltBytes = 16;
// Stored hashes must have exactly this length, so changing it makes verifyPassword() reject
// existing ones.
constexpr int kHashBytes = 32;

QByteArray encrypt(const QByteArray &plain)
{
    const QByteArray key(BuildConfig::aesKey);
    const QByteArray iv(BuildConfig::aesIv);
    // OpenSSL gets bare pointers and reads 32 and 16 bytes from them, so a shorter array would be
    // read past its end.
    if (key.size() != 32 || iv.size() != 16)
        throw std::runtime_error("AES key must be 32 and IV 16 bytes");

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("EVP_CIPHER_CTX_new failed");
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData())) != 1)
        throw std::runtime_error("EVP_EncryptInit_ex failed");

    // Padding adds 1 to 16 bytes. For 20 bytes the buffer holds 36, the update writes 16, the
    // final call 16 more, and the resize below cuts it to 32.
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int written = 0;
    int finalBytes = 0;
    auto *dest = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_EncryptUpdate(ctx.get(), dest, &written,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<int>(plain.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), dest + written, &finalBytes) != 1)
        throw std::runtime_error("AES encryption failed");
    out.resize(written + finalBytes);
    return out;
}

} // namespace

QByteArray encryptToBase64(const QByteArray &plain)
{
    return encrypt(plain).toBase64();
}

QByteArray brokenCiphertextBase64(const QByteArray &plain)
{
    QByteArray cipher = encrypt(plain);
    // Padding gives at least 16 bytes, so this cannot empty the array. 32 bytes become 27, not a
    // multiple of 16, while the Base64 made from them stays well formed.
    cipher.chop(5);
    return cipher.toBase64();
}

PasswordHash hashPassword(const QString &password)
{
    PasswordHash result;
    result.salt = randomBytes(kSaltBytes);
    result.iterations = kPbkdf2Iterations;
    result.hash.resize(kHashBytes);
    const QByteArray utf8 = password.toUtf8();
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                          reinterpret_cast<const unsigned char *>(result.salt.constData()),
                          static_cast<int>(result.salt.size()), result.iterations, EVP_sha256(),
                          kHashBytes, reinterpret_cast<unsigned char *>(result.hash.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return result;
}

bool verifyPassword(const QString &password, const PasswordHash &stored)
{
    // A default PasswordHash ends here. The length check also keeps the comparison below within
    // stored.hash.
    if (stored.salt.isEmpty() || stored.hash.size() != kHashBytes || stored.iterations <= 0)
        return false;
    QByteArray computed(kHashBytes, '\0');
    const QByteArray utf8 = password.toUtf8();
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                          reinterpret_cast<const unsigned char *>(stored.salt.constData()),
                          static_cast<int>(stored.salt.size()), stored.iterations, EVP_sha256(),
                          kHashBytes, reinterpret_cast<unsigned char *>(computed.data()))
        != 1)
        return false;
    // Takes the same time wherever the first difference lies.
    return CRYPTO_memcmp(computed.constData(), stored.hash.constData(), kHashBytes) == 0;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw std::runtime_error("RAND_bytes failed");
    return bytes;
}

QString randomHexToken(int count)
{
    // Two characters per byte: a count of 16 gives 32 characters.
    return QString::fromLatin1(randomBytes(count).toHex());
}

QString randomDigits(int count)
{
    QString digits;
    while (digits.size() < count) {
        // Values from 250 to 255 are drawn again, so the loop may run more than count times; 237
        // gives the digit 7.
        const auto byte = static_cast<unsigned char>(randomBytes(1).at(0));
        if (byte < 250) // 250 = 25 * 10: keeps every digit equally likely
            digits += QChar(u'0' + byte % 10);
    }
    return digits;
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace Crypto
