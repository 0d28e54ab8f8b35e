#pragma once
// A cheap look at a downloaded image file before the cache keeps it: the bytes must be an image
// format Qt can read, its header must give a size a viewer can decode within the image
// allocation limit, and a JPEG must reach its end marker (a cut-off JPEG otherwise decodes
// with a grey lower part and would be served as a good image for days).

#include <QString>

namespace ImageFileCheck {

// Largest picture accepted, in pixels (a 16k x 16k image; beyond it decoding is refused).
inline constexpr qint64 maxPixels = 16384ll * 16384ll;

// Why the file at `path` is not a usable image, or "" when it is.
QString problem(const QString &path);

} // namespace ImageFileCheck
