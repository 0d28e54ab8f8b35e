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


ThemeProvider::ThemeProvider(QObject *parent) : QObject(parent)
{
    recompute();
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

bool ThemeProvider::eventFilter(QObject *watched, QEvent *event)
{
    // The desktop switched between light and dark: follow it when told to.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange
        && SettingUtil::instance()->brightness() == SettingUtil::FollowSystem)
        notify();
    return QObject::eventFilter(watched, event);
}

bool ThemeProvider::systemIsDark()
{
    if (!qGuiApp)
        return false;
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
    m_schemeName = settings->schemes().value(settings->theme());
    m_palette = ColorSchemeTable::palette(settings->theme(), m_dark);
}

void ThemeProvider::notify()
{
    recompute();
    emit changed();
}
