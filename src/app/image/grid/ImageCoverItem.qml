import QtQuick
import Fotarium

// The cover tile of an album that fetches its own cover from baseUrl + coverUrl (the banner,
// a lone tile). An album without a cover path asks nothing of the image server (the bare
// cover address could only fail) and shows the broken-image sign at once.
CoverTileFace {
    id: tile

    property string coverUrl
    property string baseUrl

    download: ownDownload

    CachedImageSource {
        id: ownDownload
        url: tile.coverUrl !== "" ? tile.baseUrl + tile.coverUrl : ""
    }
}
