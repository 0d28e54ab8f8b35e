#pragma once
// Tells every screen that the theme or brightness changed, and carries the palette in force
// (the current scheme in its light or dark variant) for the root to apply.

#include "color_scheme_table.h"

#include <QObject>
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
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QColor link READ link NOTIFY changed)
    Q_PROPERTY(QColor hint READ hint NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(int transitionMs READ transitionMs CONSTANT)

public:
    static ThemeProvider *instance();
    static ThemeProvider *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    // Re-reads the scheme and brightness settings and tells every listener.
    Q_INVOKABLE void notify();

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

    // Whether the desktop itself is dark, for the "follow the system" mode.
    static bool systemIsDark();

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ThemeProvider(QObject *parent = nullptr);
    void recompute();

    bool m_dark = true;
    QString m_schemeName;
    ColorPalette m_palette;
};
