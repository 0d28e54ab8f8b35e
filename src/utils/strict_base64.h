#pragma once
// Strict Base64 decoding (standard RFC 4648 alphabet) that accepts and rejects exactly what
// QByteArray::fromBase64Encoding(..., AbortOnBase64DecodingErrors) does (a text given as
// QString: what its toLatin1() gives), but decodes padded text with OpenSSL's block decoder,
// several times faster on answers of megabytes.
//
// Accepted: alphabet characters only; unpadded text of any length; or a length that is a
// multiple of 4 ending in one or two '='. Anything else (whitespace, '=' inside, other
// characters) is rejected.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <optional>

namespace StrictBase64 {

// The decoded bytes, or nothing when the text is not strict Base64. The result keeps at
// least `spareCapacity` bytes of allocated room after its end (callers that work in place
// or hand the buffer to a parser needing readable padding ask for it).
std::optional<QByteArray> decode(QByteArrayView text, qsizetype spareCapacity = 0);
// The same for a text, converted piece by piece (no Latin-1 copy of the whole text).
std::optional<QByteArray> decode(QStringView text, qsizetype spareCapacity = 0);

} // namespace StrictBase64
