/*
 * Builds the rows of the settings page from the current settings and carries out a choice made in
 * one of them. An option's value is its position in the list, written as text, and the same number
 * goes to the setter. The order of the rows in the constructor and the cases in choose() must
 * therefore agree.
 */
#include "setting_page_controller.h"

#include "log_printer.h"
#include "setting_util.h"
#include "theme_provider.h"

namespace {

QVariantMap option(const QString &label, int value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), QString::number(value)}};
}

QVariantList options(const QStringList &labels)
{
    QVariantList list;
    // The position becomes the value, so reordering labels changes what a stored number means. In
    // the interval row "5 秒" has the value "2", not "5".
    for (int i = 0; i < labels.size(); ++i)
        list << option(labels[i], i);
    return list;
}

QVariantMap row(const QString &label, const char *key, const QVariantList &choices, int current)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("key"), QLatin1String(key)},
            {QStringLiteral("options"), choices},
            {QStringLiteral("value"), QString::number(current)}};
}

} // namespace

SettingPageController::SettingPageController(QObject *parent) : QObject(parent)
{
    const SettingUtil *s = SettingUtil::instance();
    // choose() finds a row by its place here: a row moved or inserted needs the switch changed
    // with it.
    m_rows = {
        row(QStringLiteral("亮度"), "brightnes", options({QStringLiteral("跟随系统"), QStringLiteral("亮色"), QStringLiteral("暗色")}), s->brightness()),
        row(QStringLiteral("颜色"), "theme", options(s->schemes()), s->theme()),
        row(QStringLiteral("切换图片时间间隔"), "time",
            options({QStringLiteral("2 秒"), QStringLiteral("3 秒"), QStringLiteral("5 秒"), QStringLiteral("7 秒"), QStringLiteral("10 秒")}), s->time()),
        row(QStringLiteral("竖屏图片切换方式"), "portraitSwitchDirection", options({QStringLiteral("上下"), QStringLiteral("左右")}), s->portraitSwitchDirection()),
        row(QStringLiteral("快速翻页方式"), "thumbnailType", options({QStringLiteral("缩略图"), QStringLiteral("页数")}), s->thumbnailType()),
    };
}

bool SettingPageController::choose(int rowIndex, const QString &valueText)
{
    if (rowIndex < 0 || rowIndex >= m_rows.size())
        return false;
    // This is a copy; the row itself changes only when it is written back below.
    QVariantMap current = m_rows[rowIndex].toMap();
    bool ok = false;
    const int value = valueText.toInt(&ok);
    const QVariantList choices = current.value(QStringLiteral("options")).toList();
    // Text that is no number fails through ok, since toInt() then yields 0, which would otherwise
    // pass as the first option.
    if (!ok || value < 0 || value >= choices.size()) {
        LogPrinter::log(QStringLiteral("Settings: \"%1\" is no option of row %2").arg(valueText).arg(rowIndex));
        return false;
    }
    SettingUtil *s = SettingUtil::instance();
    switch (rowIndex) {
    case 0: s->setBrightness(value); break;
    case 1: s->setTheme(value); break;
    case 2: s->setTime(value); break;
    case 3: s->setPortraitSwitchDirection(value); break;
    case 4: s->setThumbnailType(value); break;
    }
    current.insert(QStringLiteral("value"), valueText);
    m_rows[rowIndex] = current;
    // Only brightness (0) and colour (1) affect the palette. The setter has to run first, because
    // notify() reads the settings again.
    if (rowIndex <= 1)
        ThemeProvider::instance()->notify();
    return true;
}
