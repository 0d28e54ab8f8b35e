#pragma once
// The names an album is saved under: its folder inside the Downloads folder, named after the
// album's title, and one file per image, named after the image's address, in album order. Both
// are cleaned by the rules of the single save (SaveFileNamer). Two images of one album with the
// same name get "name (1).ext", "name (2).ext", ... in album order, so each image always has
// the same file. A file is written under its part name first (a hidden name beside it) and
// renamed when it is complete.

#include <QString>
#include <QStringList>

class AlbumSaveNames
{
public:
    // The album's folder name: its cleaned title; a title with nothing usable in it gives
    // "图集 <type>-<imageId>".
    static QString folderName(const QString &title, int type, int imageId);
    // One file name per image address, in the order given; names are kept apart without
    // regard to letter case (folders on macOS and Windows ignore it).
    static QStringList fileNames(const QStringList &urls);
    // Where a file is written until it is complete: ".<name>.part".
    static QString partName(const QString &fileName);

    AlbumSaveNames() = delete;
};
