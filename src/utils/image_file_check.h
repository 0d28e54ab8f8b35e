#pragma once
// A cheap look at a downloaded image file before the cache keeps it: the bytes must be an image
// format the application can read (a JPEG through libjpeg-turbo's header where it decodes it,
// so that Qt's image plug-ins are not loaded for it; anything else through Qt's reader) and its
// header must give a size a viewer can decode within the image allocation limit; a JPEG must
// reach the start of its picture data. A JPEG that does not reach its end marker was cut
// short: it is kept, marked incomplete, and shows the part that arrived with a sign that more
// was expected.

#include <QString>

namespace ImageFileCheck {

// Largest picture accepted, in pixels (a 16k x 16k image; beyond it decoding is refused).
inline constexpr qint64 maxPixels = 16384ll * 16384ll;

struct Verdict {
    QString problem;         // why the file is no usable image; "" when it is one
    bool incomplete = false; // a JPEG cut short (usable: it shows what arrived)
};

Verdict check(const QString &path);

} // namespace ImageFileCheck
