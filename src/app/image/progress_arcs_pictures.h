#pragma once
// The pictures of the circular progress indicator (ProgressArcsItem), each painted once and then
// kept: a ring shows one of a few hundred states (a size, a colour, an arc to a step of the
// turn), and grids show dozens of rings while covers arrive, each changing its arc several
// times a second.
//
// Painting one from scratch is costly out of all proportion on Qt 6.4's raster engine: it
// hands every antialiased fill of more than about a hundred spans to the global thread pool in
// pieces and waits for them, so a 72-pixel ring took about 0.4 ms, nearly all of it waking
// the pool's threads and waiting for them. Drawing a kept picture takes a few microseconds.

#include <QColor>
#include <QImage>
#include <QSize>

class QPainter;

namespace ProgressArcsPictures {

// Steps of the determinate arc in a full turn: 3 degrees each, under 2 pixels of arc on the
// largest ring the application shows.
constexpr int kSteps = 120;

struct Look {
    QSizeF size;            // the item's size in logical pixels
    qreal pixelRatio = 1.0; // device pixels per logical pixel
    QRgb colour = 0;        // the arc's colour (the faint track is this at a quarter of its alpha)
    qreal strokeWidth = 4;
    bool indeterminate = true; // a three-quarter arc, turned by the item around it
    int step = 0;              // the determinate arc's length in kSteps of a turn
};

// The step a value (0..1) shows.
int stepOf(qreal value);

// The ring painted in `look`, at its size in device pixels with `look.pixelRatio` as its
// device pixel ratio; kept for later asks of the same look (up to a few megabytes in all, the
// least recently asked going first). Null for a ring too small to draw. Safe on any thread.
QImage picture(const Look &look);

// Paints the ring in `look` with `painter`, whose coordinates are the item's logical pixels.
void paint(QPainter *painter, const Look &look);

} // namespace ProgressArcsPictures
