#pragma once
// The 52 named colour schemes, each with a light and a dark palette.

#include <QColor>
#include <QStringList>

struct ColorPalette {
    QColor primary;
    QColor onPrimary;
    // The primary colour as text or icons on the background, darkened or lightened where the
    // scheme's primary would be hard to read there.
    QColor primaryText;
    // Text buttons that lead elsewhere ("注册", "返回登录界面").
    QColor link;
    // Field hints and secondary texts: a grey that stays readable on the background.
    QColor hint;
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

    // WCAG 2 contrast ratio of two opaque colours (1 to 21).
    static double contrastRatio(const QColor &a, const QColor &b);
    // `colour`, moved towards black or white as little as needed to reach `minimum` contrast
    // on `background`.
    static QColor readableOver(const QColor &colour, const QColor &background, double minimum = kMinimumTextContrast);

    // Ordinary text needs 4.5:1 against what is behind it.
    static constexpr double kMinimumTextContrast = 4.5;
};
