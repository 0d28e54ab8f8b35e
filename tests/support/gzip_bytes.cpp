/*
 * Wraps Qt's zlib output as a gzip member by swapping the header and trailer around the same
 * deflate data.
 */
#include "gzip_bytes.h"

#include <QtEndian>
#include <array>

namespace {

quint32 crc32(const QByteArray &bytes)
{
    // The table is built once, on the first call, for the reflected CRC-32 polynomial.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (const char ch : bytes)
        crc = table[(crc ^ quint8(ch)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

} // namespace

QByteArray GzipBytes::compress(const QByteArray &plain)
{
    // qCompress gives a 4-byte length, a zlib stream (2-byte header, deflate, 4-byte Adler-32).
    const QByteArray zlib = qCompress(plain, 9);
    // A 30-byte result from qCompress leaves 20 bytes here: 6 are cut in front and 4 behind.
    const QByteArray deflate = zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
    // The length is given explicitly because the header contains zero bytes.
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    gzip += deflate;
    char trailer[8];
    qToLittleEndian<quint32>(crc32(plain), trailer);
    qToLittleEndian<quint32>(quint32(plain.size()), trailer + 4);
    gzip.append(trailer, 8);
    return gzip;
}
