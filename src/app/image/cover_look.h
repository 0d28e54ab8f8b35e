#pragma once
// The look a grid's cover tile draws over its cover, the wash of the page colour under the
// title (as TitleScrim draws it) and the rounded corners in the page colour (as CornerMask
// does), painted into the decoded cover on the decoding thread. A tile then draws its cover
// as one opaque picture: the software renderer blends no gradient and no corner pieces over
// each cover in every frame of a scroll.
//
// The look travels in the cover's provider address as a tag, "RRGGBB,<scrim>,<corner>": the
// page colour, the scrim's height as a share of the tile's height and the corners' radius as
// a share of the tile's width, so the same tag fits the cover decoded for any pixel ratio.
// A banner card's cover adds ",<shade>": the dark shade under its white title (as the banner
// draws it), its height as a share of the card's, and the rounded corners once more over it
// as the banner's CornerMask draws them; then a sliding banner moves finished pictures only.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

struct CoverLook {
    QRgb page = qRgb(255, 255, 255);
    double scrimShare = 0;  // 0: no scrim (no title)
    double cornerShare = 0; // 0: square corners
    double shadeShare = 0;  // 0: no dark shade (a grid's tile)

    QString tag() const;
    // Nothing for a tag that is not one; shares are held to 0..1 (a scrim, a shade) and 0..0.5
    // (a corner).
    static std::optional<CoverLook> fromTag(QStringView tag);

    // The cover cut to `box` (centred, as an Image that crops shows it), with the look
    // painted in. `decoded` covers the box (ScaledImageReader's Cover fill); a null image
    // stays null.
    QImage finish(QImage decoded, QSize box) const;

    friend bool operator==(const CoverLook &, const CoverLook &) = default;
};
