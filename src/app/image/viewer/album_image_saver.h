#pragma once
// Saves an album image into a folder of the user (the Downloads folder): the image's file is
// taken from the disk cache (downloaded into it first when needed) and copied off the UI
// thread into a new file named after the address (SaveFileNamer). An existing file is never
// replaced: the next free "name (n).ext" is created instead, with exclusive creation, so a
// file or link planted under that name is never opened. Every write is checked; a failed
// copy removes its partial file.

#include <QString>
#include <functional>

class AlbumImageSaver
{
public:
    struct Result {
        QString path;   // the file written, when the copy succeeded
        QString error;  // why nothing was saved; empty on success
        bool downloadFailed = false; // the image itself could not be fetched
        bool ok() const { return error.isEmpty(); }
    };
    using Done = std::function<void(const Result &)>;

    // Highest n tried for "name (n).ext" before giving up.
    static constexpr int kMaxNumbered = 9999;

    // Fetches `url` through the image cache, then copies it into `folder` on a worker thread.
    // `done` runs once, on the UI thread, even when the screen that asked has closed.
    static void save(const QString &url, const QString &folder, Done done);

    // `save` with what the person is told: "下载成功, 路径:" and the file, with an action that
    // opens its folder, or "保存失败" (nothing when the image itself could not be fetched, whose
    // failure the cache already reports; also "保存失败" without a Downloads folder). `done`
    // (may be empty) runs after, on the UI thread.
    static void saveAndTell(const QString &url, const QString &folder, Done done);

    // The copy itself, blocking: creates a new file in `folder` named `name` (or its first free
    // numbered form) and copies `sourcePath` into it.
    static Result copyToFolder(const QString &sourcePath, const QString &folder, const QString &name);

    AlbumImageSaver() = delete;
};
