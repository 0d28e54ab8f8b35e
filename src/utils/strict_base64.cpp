#include "strict_base64.h"

#include <climits>
#include <openssl/evp.h>

namespace StrictBase64 {

namespace {

// Characters converted and decoded at a time: small enough to stay in the cache.
constexpr qsizetype chunkChars = 32 * 1024;

// Qt's strict decoder, for the rare text whose length is not a multiple of 4 (unpadded).
std::optional<QByteArray> decodeWithQt(const QByteArray &text, qsizetype spareCapacity)
{
    auto result = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    result.decoded.reserve(result.decoded.size() + spareCapacity);
    return std::move(result.decoded);
}

// How many '=' end a text whose length is a multiple of 4: '=' only as the last character
// or the last two (OpenSSL reads '=' as a zero digit anywhere, so this is checked here).
// -1 when a '=' stands anywhere else.
template <typename View>
int paddingOf(View text)
{
    const qsizetype n = text.size();
    const qsizetype at = text.indexOf('=');
    if (at < 0)
        return 0;
    if (at == n - 1)
        return 1;
    if (at == n - 2 && text[n - 1] == '=')
        return 2;
    return -1;
}

// Decodes whole 4-character groups; false on any character outside the alphabet. OpenSSL
// trims whitespace at both ends, which shows as fewer bytes than the groups give.
bool decodeGroups(const char *text, qsizetype n, char *out)
{
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out),
                                        reinterpret_cast<const unsigned char *>(text), int(n));
    return written == n / 4 * 3;
}

} // namespace

std::optional<QByteArray> decode(QByteArrayView text, qsizetype spareCapacity)
{
    const qsizetype n = text.size();
    if (n % 4 != 0 || n > qsizetype(INT_MAX))
        return decodeWithQt(text.toByteArray(), spareCapacity);
    const int padding = paddingOf(text);
    if (padding < 0)
        return std::nullopt;
    QByteArray out(n / 4 * 3 + spareCapacity, Qt::Uninitialized);
    if (n > 0 && !decodeGroups(text.data(), n, out.data()))
        return std::nullopt;
    out.truncate(n / 4 * 3 - padding);
    return out;
}

std::optional<QByteArray> decode(QStringView text, qsizetype spareCapacity)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return decodeWithQt(text.toLatin1(), spareCapacity);
    QByteArray out(n / 4 * 3 + spareCapacity, Qt::Uninitialized);
    int padding = 0;
    // Characters outside Latin-1 become '?' and Latin-1 letters stay above 0x7f: both are
    // rejected by the decoder, as by Qt's.
    for (qsizetype from = 0; from < n; from += chunkChars) {
        const QByteArray bytes = text.mid(from, qMin(chunkChars, n - from)).toLatin1();
        const bool last = from + bytes.size() == n;
        padding = last ? paddingOf(QByteArrayView(bytes)) : (bytes.contains('=') ? -1 : 0);
        if (padding < 0 || !decodeGroups(bytes.constData(), bytes.size(), out.data() + from / 4 * 3))
            return std::nullopt;
    }
    out.truncate(n / 4 * 3 - padding);
    return out;
}

} // namespace StrictBase64
