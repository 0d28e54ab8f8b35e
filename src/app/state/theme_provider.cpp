/*
 * Works out the palette from the settings and moves the drawn colours towards it. notify() is the
 * way in, for callers and for a desktop palette change alike: it recomputes the target, then
 * starts an animation whose steps blend the drawn palette from where it stood. m_palette is the
 * target, m_glideFrom the start and m_shown what is drawn.
 */
#include "theme_provider.h"

#include "setting_util.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

ThemeProvider *ThemeProvider::instance()
{
    static ThemeProvider *provider = new ThemeProvider;
    return provider;
}


namespace {

QColor mixed(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

ColorPalette mixed(const ColorPalette &from, const ColorPalette &to, qreal t)
{
    // The values are matched to the members of ColorPalette by position. All are QColor, so a
    // wrong order would still compile.
    return {mixed(from.primary, to.primary, t),       mixed(from.onPrimary, to.onPrimary, t),
            mixed(from.primaryText, to.primaryText, t), mixed(from.link, to.link, t),
            mixed(from.hint, to.hint, t),             mixed(from.secondary, to.secondary, t),
            mixed(from.background, to.background, t), mixed(from.surface, to.surface, t),
            mixed(from.onSurface, to.onSurface, t),   mixed(from.error, to.error, t)};
}

} // namespace

ThemeProvider::ThemeProvider(QObject *parent) : QObject(parent)
{
    recompute();
    // The first palette is shown at once, without a glide.
    m_shown = m_palette;
    m_glide.setDuration(transitionMs());
    // The animation runs over a fraction, not a colour, so one value drives the whole palette.
    m_glide.setStartValue(0.0);
    m_glide.setEndValue(1.0);
    connect(&m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The last step lands exactly on the palette in force.
        const qreal t = value.toReal();
        m_shown = t >= 1.0 ? m_palette : mixed(m_glideFrom, m_palette, t);
        emit coloursChanged();
    });
    connect(&m_glide, &QAbstractAnimation::stateChanged, this, &ThemeProvider::glidingChanged);
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

bool ThemeProvider::eventFilter(QObject *watched, QEvent *event)
{
    // The desktop switched between light and dark: follow it when told to.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange
        && SettingUtil::instance()->brightness() == SettingUtil::FollowSystem)
        notify();
    // The event is passed on, so the application still handles it.
    return QObject::eventFilter(watched, event);
}

bool ThemeProvider::systemIsDark()
{
    if (!qGuiApp)
        return false;
    // Lightness runs from 0 to 255: a window colour of #202020 gives 32 and counts as dark, while
    // 128 counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void ThemeProvider::recompute()
{
    const SettingUtil *settings = SettingUtil::instance();
    switch (settings->brightness()) {
    case SettingUtil::AlwaysLight:
        m_dark = false;
        break;
    case SettingUtil::AlwaysDark:
        m_dark = true;
        break;
    default:
        m_dark = systemIsDark();
        break;
    }
    // A theme number outside the list gives an empty name here, while palette() clamps it to a
    // scheme.
    m_schemeName = settings->schemes().value(settings->theme());
    m_palette = ColorSchemeTable::palette(settings->theme(), m_dark);
}

void ThemeProvider::notify()
{
    recompute();
    // A glide under way goes on from the colours drawn now.
    m_glide.stop();
    // Taken before the start, since steps blend from it. A call halfway through a glide continues
    // from the half-blended colours instead of jumping.
    m_glideFrom = m_shown;
    m_glide.start();
    emit changed();
}
