#pragma once
// Tells every screen that the theme or brightness changed, and carries the palette in force
// (the current scheme in its light or dark variant). The colours QML reads glide from the old
// palette to the new one over transitionMs, so every screen re-themes smoothly at once; C++
// reads the palette in force.

#include "color_scheme_table.h"

#include <QObject>
#include <QVariantAnimation>
#include <qqmlintegration.h>

#include "qml_singleton.h"

class QQmlEngine;

class ThemeProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QString schemeName READ schemeName NOTIFY changed)
    Q_PROPERTY(QColor primary READ shownPrimary NOTIFY coloursChanged)
    Q_PROPERTY(QColor onPrimary READ shownOnPrimary NOTIFY coloursChanged)
    Q_PROPERTY(QColor primaryText READ shownPrimaryText NOTIFY coloursChanged)
    Q_PROPERTY(QColor link READ shownLink NOTIFY coloursChanged)
    Q_PROPERTY(QColor hint READ shownHint NOTIFY coloursChanged)
    Q_PROPERTY(QColor secondary READ shownSecondary NOTIFY coloursChanged)
    Q_PROPERTY(QColor background READ shownBackground NOTIFY coloursChanged)
    Q_PROPERTY(QColor surface READ shownSurface NOTIFY coloursChanged)
    Q_PROPERTY(QColor onSurface READ shownOnSurface NOTIFY coloursChanged)
    Q_PROPERTY(QColor error READ shownError NOTIFY coloursChanged)
    Q_PROPERTY(int transitionMs READ transitionMs CONSTANT)
    // The page colour a glide ends on (pictures that bake the page colour in use it), and
    // whether a glide is under way.
    Q_PROPERTY(QColor settledBackground READ background NOTIFY changed)
    Q_PROPERTY(bool gliding READ gliding NOTIFY glidingChanged)

public:
    static ThemeProvider *instance();
    static ThemeProvider *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    // Re-reads the scheme and brightness settings and tells every listener.
    Q_INVOKABLE void notify();

    // `colour` moved towards black or white as little as needed to read on `background`
    // (texts in the primary colour on tiles of a fixed colour).
    Q_INVOKABLE QColor readableOver(const QColor &colour, const QColor &background) const
    {
        return ColorSchemeTable::readableOver(colour, background);
    }

    bool dark() const { return m_dark; }
    QString schemeName() const { return m_schemeName; }
    QColor primary() const { return m_palette.primary; }
    QColor onPrimary() const { return m_palette.onPrimary; }
    QColor primaryText() const { return m_palette.primaryText; }
    QColor link() const { return m_palette.link; }
    QColor hint() const { return m_palette.hint; }
    QColor secondary() const { return m_palette.secondary; }
    QColor background() const { return m_palette.background; }
    QColor surface() const { return m_palette.surface; }
    QColor onSurface() const { return m_palette.onSurface; }
    QColor error() const { return m_palette.error; }
    int transitionMs() const { return 200; }
    bool gliding() const { return m_glide.state() == QAbstractAnimation::Running; }

    // The colours as they are drawn at this moment of a glide.
    const ColorPalette &shownPalette() const { return m_shown; }

    QColor shownPrimary() const { return m_shown.primary; }
    QColor shownOnPrimary() const { return m_shown.onPrimary; }
    QColor shownPrimaryText() const { return m_shown.primaryText; }
    QColor shownLink() const { return m_shown.link; }
    QColor shownHint() const { return m_shown.hint; }
    QColor shownSecondary() const { return m_shown.secondary; }
    QColor shownBackground() const { return m_shown.background; }
    QColor shownSurface() const { return m_shown.surface; }
    QColor shownOnSurface() const { return m_shown.onSurface; }
    QColor shownError() const { return m_shown.error; }

    // Whether the desktop itself is dark, for the "follow the system" mode.
    static bool systemIsDark();

signals:
    // The theme settings changed (once per change).
    void changed();
    // The drawn colours moved (every step of a glide).
    void coloursChanged();
    void glidingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ThemeProvider(QObject *parent = nullptr);
    void recompute();

    bool m_dark = true;
    QString m_schemeName;
    ColorPalette m_palette;
    ColorPalette m_glideFrom;
    ColorPalette m_shown;
    QVariantAnimation m_glide;
};
