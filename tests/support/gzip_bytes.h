#pragma once
// Builds gzip members for tests of compressed answers (a "gzip bomb" is a few kilobytes that
// inflate to many megabytes).

#include <QByteArray>

namespace GzipBytes {

// `plain` as a gzip member (deflate inside, CRC-32 and size in the trailer).
QByteArray compress(const QByteArray &plain);

} // namespace GzipBytes
