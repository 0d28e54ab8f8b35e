/*
 * Writes the fixed screen list to a JSON file in the temp folder and points QT_QPA_PLATFORM at it;
 * Qt reads that variable while the application object is built, so a later call has no effect.
 */
#include "offscreen_screens.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace OffscreenScreens {

const QList<QRect> &geometries()
{
    // Each x is the sum of the widths to its left (1920 + 1366 = 3286), so the screens touch
    // without overlapping.
    static const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1366, 768), QRect(3286, 0, 1280, 720)};
    return screens;
}

void configure()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    QJsonArray screens;
    int n = 0;
    for (const QRect &g : geometries()) {
        screens.append(QJsonObject{{"name", QStringLiteral("Offscreen%1").arg(n++)},
                                   {"x", g.x()}, {"y", g.y()}, {"width", g.width()}, {"height", g.height()},
                                   {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}});
    }
    const QJsonObject config{{"synchronousWindowSystemEvents", false}, {"windowFrameMargins", true}, {"screens", screens}};
    // The process id keeps test programs running side by side from overwriting each other's file.
    const QString path = QDir::temp().filePath(QStringLiteral("fotarium-offscreen-%1.json").arg(QString::number(qint64(getpid()))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QJsonDocument(config).toJson());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

} // namespace OffscreenScreens
