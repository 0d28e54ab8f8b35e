/*
 * Encrypts a whole plain text with OpenSSL in one pass and returns it as Base64; encryptAsServer()
 * only supplies the build's key and IV to encryptWithKey().
 */
#include "server_cipher.h"

#include "build_config.h"

#include <openssl/evp.h>

QString encryptAsServer(const QByteArray &plain)
{
    return encryptWithKey(plain, QByteArray(BuildConfig::aesKey), QByteArray(BuildConfig::aesIv));
}

QString encryptWithKey(const QByteArray &plain, const QByteArray &key, const QByteArray &iv)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // PKCS#7 padding adds 1 to 16 bytes, so 32 spare ones suffice: 16 plain bytes become 32, 16
    // counted in `written` and 16 in `last`.
    QByteArray out(plain.size() + 32, '\0');
    int written = 0;
    int last = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &written,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + written, &last);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(written + last);
    return QString::fromLatin1(out.toBase64());
}
