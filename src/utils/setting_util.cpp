/*
 * Loads, checks and saves five integer settings through one table, so that the range rule and the
 * store key of each stand in a single place. init() reads the preference store into the members;
 * later changes go from a setter through store(), which checks, keeps and writes the value. The
 * preference store has to be open before init(), or the defaults are used.
 */
#include "setting_util.h"

#include "color_scheme_table.h"
#include "log_printer.h"
#include "shared_preferences_util.h"


// Setters pick rows by position, so the order must stay. The keys address values already saved: a
// changed spelling would lose them. Maximum is the last valid index, 4 for the five times.
const SettingUtil::Field SettingUtil::fields[5] = {
    {"theme", 9, 51, &SettingUtil::m_theme},
    {"brightnes", 2, 2, &SettingUtil::m_brightness},
    {"time", 1, 4, &SettingUtil::m_time},
    {"portraitSwitchDirection", 0, 1, &SettingUtil::m_portraitSwitchDirection},
    {"thumbnailType", 0, 1, &SettingUtil::m_thumbnailType},
};

SettingUtil *SettingUtil::instance()
{
    static SettingUtil *settings = new SettingUtil;
    return settings;
}


void SettingUtil::init()
{
    for (const Field &field : fields) {
        const QString fallback = QString::number(field.defaultValue);
        const QString text = SharedPreferencesUtil::getString(QLatin1String(field.key), fallback);
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        // For "time", "abc" fails to parse and "7" exceeds 4; both give index 1.
        if (!ok || value < 0 || value > field.maximum) {
            // Only a hand-edited store gets here: fall back to the default and say so.
            LogPrinter::log(QStringLiteral("Setting \"%1\" has the invalid stored value \"%2\"; using %3")
                                .arg(QLatin1String(field.key), text, fallback));
            this->*field.member = field.defaultValue;
        } else {
            this->*field.member = value;
        }
    }
    // Emitted after the loop, so a handler sees all five loaded values.
    emit themeChanged();
    emit brightnessChanged();
    emit timeChanged();
    emit portraitSwitchDirectionChanged();
    emit thumbnailTypeChanged();
}

// True only when the value changed, which is the setters' cue to emit.
bool SettingUtil::store(const Field &field, int value)
{
    if (value < 0 || value > field.maximum) {
        LogPrinter::log(QStringLiteral("Refused setting \"%1\" = %2").arg(QLatin1String(field.key)).arg(value));
        return false;
    }
    if (this->*field.member == value)
        return false;
    this->*field.member = value;
    SharedPreferencesUtil::setString(QLatin1String(field.key), QString::number(value));
    return true;
}

void SettingUtil::setTheme(int value)
{
    if (store(fields[0], value))
        emit themeChanged();
}

void SettingUtil::setBrightness(int value)
{
    if (store(fields[1], value))
        emit brightnessChanged();
}

void SettingUtil::setTime(int value)
{
    if (store(fields[2], value))
        emit timeChanged();
}

void SettingUtil::setPortraitSwitchDirection(int value)
{
    if (store(fields[3], value))
        emit portraitSwitchDirectionChanged();
}

void SettingUtil::setThumbnailType(int value)
{
    if (store(fields[4], value))
        emit thumbnailTypeChanged();
}

QStringList SettingUtil::schemes() const
{
    return ColorSchemeTable::names();
}

QStringList SettingUtil::themeModes() const
{
    return {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
}

QVariantList SettingUtil::times() const
{
    return {2, 3, 5, 7, 10};
}

// Must list the same numbers as times(). Index 1 gives 3 seconds; init() and store() keep m_time
// within 0 to 4.
int SettingUtil::autoPlaySeconds() const
{
    static const int seconds[] = {2, 3, 5, 7, 10};
    return seconds[m_time];
}
