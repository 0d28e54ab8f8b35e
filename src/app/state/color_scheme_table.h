#pragma once
// The 52 named colour schemes, each with a light and a dark palette.

#include <QColor>
#include <QStringList>

struct ColorPalette {
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor background;
    QColor surface;
    QColor onSurface;
    QColor error;
};

class ColorSchemeTable {
public:
    static int count();
    static QStringList names();
    // The palette of scheme `index` (clamped into range) in the light or dark variant.
    static ColorPalette palette(int index, bool dark);
};
