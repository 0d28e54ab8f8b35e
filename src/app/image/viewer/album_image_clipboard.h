#pragma once
// Puts an album image on the system clipboard: the full picture (taken from the image cache,
// downloaded into it first when needed, decoded off the UI thread) or its address. A short
// toast says what happened.
//
//   AlbumImageClipboard::copyImage(url, [](bool ok) { ... });   // Ctrl+C in a viewer
//   AlbumImageClipboard::copyAddress(url);                     // Ctrl+Shift+C

#include <QString>
#include <functional>

class AlbumImageClipboard
{
public:
    using Done = std::function<void(bool ok)>;

    // `done` (optional) runs once on the UI thread, even when the asking screen has closed.
    static void copyImage(const QString &url, Done done = {});
    static void copyAddress(const QString &url);

    AlbumImageClipboard() = delete;
};
