/*
 * Turns a scheme number and a light or dark choice into a full palette. Two colours come from the
 * table; the page colours are tinted with the primary, and text colours are shifted until they
 * contrast enough with both page colours. The contrast functions at the end do the measuring, and
 * palette() and readableOn() both rely on them. Nothing is stored, so equal arguments give equal
 * palettes.
 */
#include "color_scheme_table.h"

#include <algorithm>
#include <cmath>
#include <array>

namespace {

// Each scheme: its name, then primary and secondary for the light and for the dark variant.
// The remaining palette roles are derived from these so that every scheme stays readable.
struct SchemeRow {
    const char *name;
    // Colours are written as 0xAARRGGBB.
    QRgb lightPrimary;
    QRgb lightSecondary;
    QRgb darkPrimary;
    QRgb darkSecondary;
};

// A scheme is known by its position, which names() and palette() share and the theme setting
// holds, so inserting or moving a row changes the scheme behind an existing number. The array size
// must grow with the list: too many rows do not compile, and too few leave blank ones at the end.
constexpr std::array<SchemeRow, 52> kSchemes = {{
    {"material", 0xFF6200EE, 0xFF03DAC6, 0xFFBB86FC, 0xFF03DAC6},
    {"materialHc", 0xFF0000BA, 0xFF66FFF9, 0xFFEFB7FF, 0xFF66FFF9},
    {"blue", 0xFF1565C0, 0xFF0277BD, 0xFF90CAF9, 0xFF81B4D9},
    {"indigo", 0xFF303F9F, 0xFF3F51B5, 0xFF9FA8DA, 0xFF7986CB},
    {"hippieBlue", 0xFF4C7B8B, 0xFF8FB0BC, 0xFF9CC3D0, 0xFF74A1AE},
    {"aquaBlue", 0xFF35A0CB, 0xFF5EBCD9, 0xFF5FB8DF, 0xFF8CD4EC},
    {"brandBlue", 0xFF1A2C42, 0xFF4A6B87, 0xFF8EB3D8, 0xFFB0C9E3},
    {"deepBlue", 0xFF0D47A1, 0xFF1565C0, 0xFF82B1FF, 0xFF448AFF},
    {"sakura", 0xFFEEABBF, 0xFFE7C6CF, 0xFFEEC4D2, 0xFFF3D9E1},
    {"mandyRed", 0xFFCD5758, 0xFF57C8D3, 0xFFDA8585, 0xFF68CDD7},
    {"red", 0xFFC62828, 0xFFEF5350, 0xFFEF9A9A, 0xFFE57373},
    {"redWine", 0xFF9B1B30, 0xFFB34F65, 0xFFDC6B7F, 0xFFE39AAE},
    {"purpleBrown", 0xFF450A0F, 0xFF6E3C44, 0xFF9E7389, 0xFFC19AAE},
    {"green", 0xFF2E7D32, 0xFF43A047, 0xFFA5D6A7, 0xFF81C784},
    {"money", 0xFF264E36, 0xFF3E7A4E, 0xFF70A800, 0xFF9BC55E},
    {"jungle", 0xFF004E15, 0xFF006C3B, 0xFF519259, 0xFF8BBC8C},
    {"greyLaw", 0xFF37474F, 0xFF607D8B, 0xFF90A4AE, 0xFFB0BEC5},
    {"wasabi", 0xFF738625, 0xFF9EA85A, 0xFFC3CB77, 0xFFD3DB9A},
    {"gold", 0xFFB86914, 0xFFE0A43A, 0xFFE3B069, 0xFFEDC98C},
    {"mango", 0xFFC78D20, 0xFFDEB059, 0xFFDEB059, 0xFFEACB8B},
    {"amber", 0xFFE65100, 0xFFFFA000, 0xFFFFB300, 0xFFFFCA28},
    {"vesuviusBurn", 0xFF7B3E16, 0xFFA5673C, 0xFFCF8C5D, 0xFFE2B38E},
    {"deepPurple", 0xFF4527A0, 0xFF6A4DBA, 0xFFB39DDB, 0xFF9575CD},
    {"ebonyClay", 0xFF202541, 0xFF4A5276, 0xFF4E597D, 0xFF8A93B8},
    {"barossa", 0xFF5E313E, 0xFF8C5A66, 0xFF94667E, 0xFFB999A7},
    {"shark", 0xFF1D2228, 0xFF4C5359, 0xFF737C87, 0xFFA1A9B2},
    {"bigStone", 0xFF1A2C42, 0xFF3B5670, 0xFF60748A, 0xFF8EA4BB},
    {"damask", 0xFFC96646, 0xFFDA9882, 0xFFDA9882, 0xFFE9BCAD},
    {"bahamaBlue", 0xFF095D9E, 0xFF4A89BE, 0xFF4585B5, 0xFF83B2D6},
    {"mallardGreen", 0xFF2D4421, 0xFF5A7C3E, 0xFF808E79, 0xFFAAB8A2},
    {"espresso", 0xFF452F2B, 0xFF765648, 0xFF78706E, 0xFFA89E9B},
    {"outerSpace", 0xFF1F2E35, 0xFF4D6470, 0xFF4B5E67, 0xFF8AA0AB},
    {"blueWhale", 0xFF0F2439, 0xFF3A5A7A, 0xFF1D5F92, 0xFF6B9AC4},
    {"sanJuanBlue", 0xFF375778, 0xFF6588AC, 0xFF5E7691, 0xFF96ADC6},
    {"rosewood", 0xFF5C000E, 0xFF8C2B3A, 0xFF9C5A69, 0xFFC8909C},
    {"blumineBlue", 0xFF19547B, 0xFF4B83A8, 0xFF82BACA, 0xFFA9D2DE},
    {"kestrelDash", 0xFF2E5E58, 0xFF5E9189, 0xFF6FA9A2, 0xFF9CC9C3},
    {"materialBaseline", 0xFF6750A4, 0xFF625B71, 0xFFD0BCFF, 0xFFCCC2DC},
    {"verdunHemlock", 0xFF616247, 0xFF8E8F6E, 0xFFA2A48A, 0xFFC6C8AE},
    {"dellGenoa", 0xFF3E4C1D, 0xFF6B7C45, 0xFF858F6B, 0xFFAEB894},
    {"redM3", 0xFFBB1614, 0xFF775651, 0xFFFFB4A8, 0xFFE7BDB6},
    {"pinkM3", 0xFFBC004B, 0xFF75565B, 0xFFFFB2BE, 0xFFE5BDC2},
    {"purpleM3", 0xFF9A25AE, 0xFF6B586B, 0xFFF9ABFF, 0xFFD7BFD5},
    {"indigoM3", 0xFF4355B9, 0xFF5B5D72, 0xFFBAC3FF, 0xFFC3C5DD},
    {"blueM3", 0xFF0061A4, 0xFF535F70, 0xFF9FCAFF, 0xFFBBC7DB},
    {"cyanM3", 0xFF006876, 0xFF4A6267, 0xFF53D7F0, 0xFFB1CBD0},
    {"tealM3", 0xFF006A60, 0xFF4A635F, 0xFF53DBC9, 0xFFB1CCC6},
    {"greenM3", 0xFF006E1C, 0xFF52634F, 0xFF78DC77, 0xFFBACCB3},
    {"limeM3", 0xFF5B6300, 0xFF5E6044, 0xFFC1D02C, 0xFFC7C9A7},
    {"yellowM3", 0xFF695F00, 0xFF645F41, 0xFFDBC90A, 0xFFCFC7A2},
    {"orangeM3", 0xFF8B5000, 0xFF725A42, 0xFFFFB86E, 0xFFE1C1A4},
    {"deepOrangeM3", 0xFFB02F00, 0xFF77574E, 0xFFFFB59D, 0xFFE7BDB2},
}};

// Moves each channel in a straight line from base (amount 0) to tint (amount 1). Alpha is not
// carried over, so the result is opaque.
QColor blend(const QColor &base, const QColor &tint, double amount)
{
    return QColor::fromRgbF(base.redF() + (tint.redF() - base.redF()) * amount,
                            base.greenF() + (tint.greenF() - base.greenF()) * amount,
                            base.blueF() + (tint.blueF() - base.blueF()) * amount);
}

// Undoes the sRGB curve for each channel, then weights the channels by how bright they look to the
// eye. The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored.
double relativeLuminance(const QColor &colour)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// Black or white, whichever contrasts more with `colour`.
QColor readableOn(const QColor &colour)
{
    // The choice flips at a luminance of about 0.179, where black and white both reach roughly
    // 4.58:1. A tie goes to black.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ColorSchemeTable::contrastRatio(black, colour) >= ColorSchemeTable::contrastRatio(white, colour) ? black : white;
}

} // namespace

int ColorSchemeTable::count()
{
    return int(kSchemes.size());
}

QStringList ColorSchemeTable::names()
{
    QStringList list;
    for (const SchemeRow &row : kSchemes)
        list << QLatin1String(row.name);
    return list;
}

ColorPalette ColorSchemeTable::palette(int index, bool dark)
{
    // A number out of range picks the nearest end: -1 gives the first scheme and 99 the last.
    // Clamping happens before the cast, as a negative number would become a huge index.
    const SchemeRow &row = kSchemes[size_t(std::clamp(index, 0, count() - 1))];
    ColorPalette p;
    p.primary = QColor::fromRgb(dark ? row.darkPrimary : row.lightPrimary);
    p.secondary = QColor::fromRgb(dark ? row.darkSecondary : row.lightSecondary);
    p.onPrimary = readableOn(p.primary);
    if (dark) {
        // A small share of the primary tints the near-black page. With "material" the red channel
        // goes from 18 towards 187 by 8 percent, to about 31.
        p.background = blend(QColor(0xFF121212u), p.primary, 0.08);
        p.surface = blend(QColor(0xFF1E1E1Eu), p.primary, 0.10);
        p.onSurface = QColor(0xFFECECECu);
        p.error = QColor(0xFFCF6679u);
        p.link = QColor(0xFF64B5F6u);
        p.hint = QColor(0xFFA0A0A0u);
    } else {
        // The light page stays close to white: for "material" (98, 0, 238) it comes to about (249,
        // 245, 254).
        p.background = blend(QColor(Qt::white), p.primary, 0.04);
        p.surface = blend(QColor(Qt::white), p.primary, 0.06);
        p.onSurface = QColor(0xFF1C1B1Fu);
        p.error = QColor(0xFFB00020u);
        p.link = QColor(0xFF1565C0u);
        p.hint = QColor(0xFF616161u);
    }
    // Texts are also drawn on the surface (panels, drawers): readable on the darker or
    // lighter of the two is readable on both, as they differ only slightly.
    p.primaryText = readableOver(readableOver(p.primary, p.background), p.surface);
    // The second pass cannot undo the first. Both page colours are near white in the light variant
    // and dark in the other, so both passes move the text towards the same end.
    p.link = readableOver(readableOver(p.link, p.background), p.surface);
    p.hint = readableOver(readableOver(p.hint, p.background), p.surface);
    return p;
}

double ColorSchemeTable::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, equal colours give 1, and the added 0.05 prevents a division by
    // zero on black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorSchemeTable::readableOver(const QColor &colour, const QColor &background, double minimum)
{
    // On a dark background towards white, on a light one towards black: whichever end
    // contrasts more with the background can always reach 4.5:1.
    const QColor end = readableOn(background);
    // A colour that already has enough contrast is returned untouched, as the loop then never
    // runs.
    QColor candidate = colour;
    // Each step starts again from the original colour and goes 2.5 percent further, so the first
    // one that suffices is the smallest shift to within a step. Step 40 is pure black or white; a
    // minimum that even this cannot reach ends there, with that colour returned.
    for (int step = 1; step <= 40 && contrastRatio(candidate, background) < minimum; ++step)
        candidate = blend(colour, end, step / 40.0);
    return candidate;
}
