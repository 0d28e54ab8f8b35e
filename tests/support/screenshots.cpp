/*
 * Looks the folder up in the environment on each call; without one, save() returns before it
 * waits, so an ordinary run loses no time.
 */
#include "screenshots.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

namespace Screenshots {

namespace {
QString folder() { return qEnvironmentVariable("FOTARIUM_SCREENSHOT_DIR"); }
} // namespace

bool requested()
{
    return !folder().isEmpty();
}

void save(QQuickWindow *window, const QString &name, int settleMs)
{
    if (!requested() || !window)
        return;
    QTest::qWait(settleMs);
    QDir().mkpath(folder());
    QString file = name;
    // "login" and "login.png" both end up as login.png.
    if (!file.endsWith(QLatin1String(".png")))
        file += QLatin1String(".png");
    if (!window->grabWindow().save(QDir(folder()).filePath(file)))
        qWarning("screenshot %s could not be written", qPrintable(file));
}

} // namespace Screenshots
