#pragma once
// Turns an image address into a file name that is safe to create in a folder the user owns:
// one plain name, never a path. The last segment of the address is percent-decoded once and
// then cleaned, so an encoded "/" or NUL cannot sneak through:
//   - "/" and "\" (and the characters other desktops refuse: < > : " | ? *) become "_";
//   - control and invisible formatting characters (NUL, line breaks, bidi overrides) go;
//   - leading dots and spaces go (no "..", no hidden files), as do trailing dots and spaces;
//   - the name is cut to kMaxNameBytes of UTF-8, keeping a short extension;
//   - an empty result becomes kFallbackName.
// numbered() gives the names tried when a file of that name already exists:
// "photo.jpg", "photo (1).jpg", "photo (2).jpg", ...

#include <QString>

class SaveFileNamer
{
public:
    static constexpr int kMaxNameBytes = 200;
    static constexpr const char *kFallbackName = "image.jpg";

    // The safe name for the address (or for a bare file name).
    static QString fromUrl(const QString &url);
    // Cleans one already decoded name as described above.
    static QString sanitize(const QString &name);
    // `name` with " (n)" before its extension; n == 0 gives `name` unchanged.
    static QString numbered(const QString &name, int n);

    SaveFileNamer() = delete;
};
