#pragma once
// Decodes a picture file for a box on screen, at the size that covers the box and no larger
// than the file itself.
//
// For the viewers' pages and thumbnails (Fit, Crop) a JPEG is decoded at the smallest of its
// DCT scales (1/8, 1/4, 1/2, 1/1) that still covers the box, so the decoder does the
// reduction for free and no smoothing pass follows; the scene graph scales the rest of the way
// while drawing. Up to d-1 pixels at the right and bottom edge are left out for that (less
// than one decoded pixel). A grid's cover (Cover) is decoded at exactly the covering size, so
// that many of them are drawn 1:1: the decoder reduces by the DCT scale first and a smoothing
// pass does the rest. So is a page or thumbnail still over twice the shown area at 1/8 (a huge
// photograph in a small view). Other formats are scaled to the covering size itself.
//
// JPEGs are decoded by libjpeg-turbo's own API where it is built in (TurboJpegReader); any
// file it does not take is read by Qt's reader with the same plan.
//
// Every picture comes out upright by its EXIF orientation (ImageOrientation): the plan is made
// for the stored picture (a box turned with it when the camera was held on its side) and the
// decoded, already scaled picture is mirrored or turned at the end. A JPEG cut short gives the
// part that arrived (the rest grey, as libjpeg leaves it).
//
// `box` is in device pixels (view size x device pixel ratio); a side of 0 or less does not
// constrain (the landscape viewer only fixes the height).

#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QString>

namespace ScaledImageReader {

enum class Fill {
    Fit,   // the whole picture inside the box (the viewers' pages)
    Crop,  // the box filled, the picture's overflow cut (thumbnails)
    Cover, // as Crop, at exactly the covering size (a grid's covers, drawn 1:1)
};

struct Plan {
    QRect clip;    // region of the file to read; null for all of it
    QSize size;    // size to decode at; invalid for the file's own size
    int scale = 1; // the DCT denominator the decoder reduces by on the way to `size`
    friend bool operator==(const Plan &a, const Plan &b)
    {
        return a.clip == b.clip && a.size == b.size && a.scale == b.scale;
    }
};

// What to ask the reader for, from the stored picture's size (and a box in the same
// orientation) and whether its decoder scales by DCT.
Plan plan(QSize full, QSize box, Fill fill, bool dctScaled);

// Reads `path` for `box` (the header first, then the planned decode). A null image when the
// file cannot be read; `fullSize` receives the upright picture's full size when known.
QImage read(const QString &path, QSize box, Fill fill, QSize *fullSize = nullptr);

// The part `share` of the upright picture (shares of its width and height, 0 to 1) decoded
// for `box` (device pixels, fitted; never larger than the part in the file): the zoom view's
// sharper copy of what it shows. A JPEG's part is decoded by libjpeg alone (JpegRegionReader,
// at the coarsest DCT scale that still covers the box), anything else by Qt's reader with a
// clip; then turned upright. A null image when the file or the part cannot be read.
QImage readRegion(const QString &path, QRectF share, QSize box);

// `share` of an upright picture as a share of the stored one (the inverse of the turn).
QRectF storedShare(QRectF share, QImageIOHandler::Transformations transformation);

} // namespace ScaledImageReader
