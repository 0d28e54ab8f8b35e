/*
 * Holds the page number, scroll position, auto-play and saves of a portrait image viewer, and
 * turns input into requests that a pager carries out. The page number changes in setCurrentIndex
 * alone; jumps, key turns and timer ticks call it and also emit pageJumpRequested or
 * pageTurnRequested so that the pager follows. The pager reports back through showPage and
 * setPagerPosition, where a value already held ends the exchange. Auto-play lives in a timer that
 * is created on start and deleted on stop.
 */
#include "portrait_browse_big_image_controller.h"

#include "album_image_saver.h"
#include "log_printer.h"
#include "platform.h"
#include "setting_util.h"
#include "toast.h"

#include <QDir>
#include <QSGRendererInterface>
#include <QScreen>
#include <QUrl>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <cmath>

PortraitBrowseBigImageController::PortraitBrowseBigImageController(QObject *parent) : AlbumImageController(parent)
{
    // initPage() lets a negative number through, so the floor of 0 is applied here; the upper
    // limit has to wait for onPathsLoaded().
    connect(this, &AlbumImageController::argumentsChanged, this, [this] {
        setCurrentIndex(std::max(0, initPage()));
        m_pagerPosition = m_currentIndex;
    });
}

PortraitBrowseBigImageController::~PortraitBrowseBigImageController()
{
    // Closing the viewer ends auto-play quietly.
    delete m_playTimer;
}

int PortraitBrowseBigImageController::initPage() const
{
    bool ok = false;
    const int page = arguments().value(QStringLiteral("initPage")).toInt(&ok);
    return ok ? page : 0;
}

void PortraitBrowseBigImageController::onPathsLoaded()
{
    // An opening page past the album's end shows its last image.
    const int last = std::max(0, int(imagePaths().size()) - 1);
    if (m_currentIndex > last)
        setCurrentIndex(last);
}

void PortraitBrowseBigImageController::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    // Stored before the signal, so that a pager answering it with showPage() meets an equal index
    // and stops there.
    m_currentIndex = index;
    emit currentIndexChanged();
}

void PortraitBrowseBigImageController::showPage(int index)
{
    // While imageCount() is 0 there is no upper bound yet, so any index from 0 up passes;
    // jumpToPage() refuses every index in that state.
    if (index < 0 || (imageCount() > 0 && index >= imageCount()))
        return;
    setCurrentIndex(index);
}

void PortraitBrowseBigImageController::setControlsHidden(bool hidden)
{
    if (hidden == m_controlsHidden)
        return;
    m_controlsHidden = hidden;
    emit controlsHiddenChanged();
}

void PortraitBrowseBigImageController::setPagerPosition(qreal position)
{
    if (qFuzzyCompare(position, m_pagerPosition))
        return;
    m_pagerPosition = position;
    emit pagerPositionChanged();
}

void PortraitBrowseBigImageController::jumpToPage(int index)
{
    if (index < 0 || index >= imageCount())
        return;
    setCurrentIndex(index);
    emit pageJumpRequested(index, false);
}

// Cuts the key turn's curve at the elapsed time and returns the rest as a curve of its own. At 50
// ms the share is 0.2, which the curve reaches at s = 0.5: half the way is covered, 200 ms remain,
// and the rest eases by [0.1875, 0.5, 0.5, 1, 1, 1].
QVariantMap PortraitBrowseBigImageController::keyTurnRest(qreal elapsedMs)
{
    const auto curve = [](qreal from, qreal c1, qreal c2, qreal to, qreal t) {
        const qreal u = 1 - t;
        return u * u * u * from + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * to;
    };
    const qreal x1 = kKeyTurnCurve[0], y1 = kKeyTurnCurve[1], x2 = kKeyTurnCurve[2], y2 = kKeyTurnCurve[3];
    // Capped at 0.9, so at least 25 ms remain and 1 - startX stays clear of 0; a NaN or infinite
    // time counts as the start.
    const qreal share = std::isfinite(elapsedMs) ? std::clamp<qreal>(elapsedMs / kKeyTurnMs, 0, 0.9) : 0;
    // The curve's parameter at which its time reaches `share` (time grows with the parameter).
    qreal low = 0, high = 1;
    // Halving the range 40 times narrows it to about 1e-12. This relies on the curve's x values 0,
    // 0, 0.2, 1 not decreasing.
    for (int step = 0; step < 40; ++step) {
        const qreal mid = (low + high) / 2;
        (curve(0, x1, x2, 1, mid) < share ? low : high) = mid;
    }
    const qreal s = (low + high) / 2;
    const auto lerp = [](qreal a, qreal b, qreal t) { return a + (b - a) * t; };
    // de Casteljau: the control points of the part after s.
    const qreal startX = curve(0, x1, x2, 1, s), startY = curve(0, y1, y2, 1, s);
    const qreal c1x = lerp(lerp(x1, x2, s), lerp(x2, 1, s), s), c1y = lerp(lerp(y1, y2, s), lerp(y2, 1, s), s);
    const qreal c2x = lerp(x2, 1, s), c2y = lerp(y2, 1, s);
    const auto scaleX = [&](qreal x) { return startX < 1 ? (x - startX) / (1 - startX) : 1; };
    const auto scaleY = [&](qreal y) { return startY < 1 ? (y - startY) / (1 - startY) : 1; };
    return {{QStringLiteral("covered"), startY},
            {QStringLiteral("duration"), kKeyTurnMs * (1 - startX)},
            {QStringLiteral("curve"), QVariantList{scaleX(c1x), scaleY(c1y), scaleX(c2x), scaleY(c2y), 1.0, 1.0}}};
}

qreal PortraitBrowseBigImageController::keyTurnHeadStartMs(QQuickWindow *window)
{
    if (!window)
        return 0;
    const QByteArray loop = qgetenv("QSG_RENDER_LOOP");
    const QSGRendererInterface *renderer = window->rendererInterface();
    // The software renderer draws on the UI thread unless the threaded loop is asked for; the
    // hardware ones only when the basic loop is.
    const bool uiThreadLoop = loop == "basic"
        || (loop != "threaded" && renderer && renderer->graphicsApi() == QSGRendererInterface::Software);
    if (!uiThreadLoop)
        return 0;
    const qreal rate = window->screen() ? window->screen()->refreshRate() : 0;
    // One frame: 60 Hz gives about 16.7 ms. A missing screen or a rate below 1 counts as 60 Hz,
    // which also avoids dividing by 0.
    return 1000 / (rate >= 1 ? rate : 60);
}

void PortraitBrowseBigImageController::showNext()
{
    if (m_currentIndex + 1 >= imageCount())
        return;
    setCurrentIndex(m_currentIndex + 1);
    emit pageTurnRequested(m_currentIndex);
}

void PortraitBrowseBigImageController::showPrevious()
{
    // An opening page can put the index above 0 while there are no images, so the count is checked
    // separately; in showNext() the single comparison covers that case.
    if (m_currentIndex <= 0 || imageCount() == 0)
        return;
    setCurrentIndex(m_currentIndex - 1);
    emit pageTurnRequested(m_currentIndex);
}

void PortraitBrowseBigImageController::pageKey(bool forward, bool autoRepeat)
{
    if (autoRepeat && m_lastKeyTurn.isValid() && m_lastKeyTurn.elapsed() < kHeldKeyStepMs)
        return;
    // Restarted by accepted keys only; if dropped repeats restarted it too, a held key would never
    // reach 250 ms. After a press at 0 ms, a repeat at 240 ms is dropped and one at 270 ms turns
    // the page.
    m_lastKeyTurn.start();
    if (forward)
        showNext();
    else
        showPrevious();
}

void PortraitBrowseBigImageController::switchPage()
{
    if (SettingUtil::instance()->thumbnailType() == 0)
        emit thumbnailDrawerRequested();
    else
        emit pageListRequested();
}

void PortraitBrowseBigImageController::onZoomStateChanged(bool zoomedIn)
{
    Q_UNUSED(zoomedIn);
    // Zooming in or back out both stop auto-play.
    if (m_isPlaying)
        stopPlay();
}

int PortraitBrowseBigImageController::playIntervalMs() const
{
    return m_playTimer ? m_playTimer->interval() : SettingUtil::instance()->autoPlaySeconds() * 1000;
}

void PortraitBrowseBigImageController::startPaly()
{
    m_isPlaying = true;
    Toast::instance()->show(QStringLiteral("开始定时翻页"));
    // A second start replaces the running timer, so two never tick side by side. The new one reads
    // the setting once, so a later change of it waits for the next start.
    delete m_playTimer;
    m_playTimer = new QTimer(this);
    m_playTimer->setInterval(SettingUtil::instance()->autoPlaySeconds() * 1000);
    connect(m_playTimer, &QTimer::timeout, this, &PortraitBrowseBigImageController::playTick);
    m_playTimer->start();
    emit isPlayingChanged();
}

void PortraitBrowseBigImageController::stopPlay()
{
    if (!m_playTimer || !m_playTimer->isActive())
        return;
    m_isPlaying = false;
    delete m_playTimer;
    m_playTimer = nullptr;
    Toast::instance()->show(QStringLiteral("结束定时翻页"));
    emit isPlayingChanged();
}

void PortraitBrowseBigImageController::playTick()
{
    const int count = imageCount();
    if (count == 0)
        return;
    // The scroll position can lie between two pages: 2.4 counts as page 2, 2.6 as page 3.
    const int page = int(std::lround(m_pagerPosition));
    if (page >= count - 1) {
        // After the last image straight back to the first, without sliding through the album.
        setCurrentIndex(0);
        emit pageJumpRequested(0, false);
    } else {
        emit pageJumpRequested(page + 1, true);
        setCurrentIndex(m_currentIndex + 1);
    }
}

QString PortraitBrowseBigImageController::downloadsFolder() const
{
    if (!m_downloadsFolder.isEmpty())
        return m_downloadsFolder;
    const StandardFolders *folders = Platform::instance().standardFolders();
    return folders ? folders->downloadsFolder() : QString();
}

void PortraitBrowseBigImageController::setDownloadsFolder(const QString &folder)
{
    if (folder == m_downloadsFolder)
        return;
    m_downloadsFolder = folder;
    emit downloadsFolderChanged();
}

void PortraitBrowseBigImageController::save()
{
    const QString url = imageUrl(m_currentIndex);
    if (url.isEmpty())
        return; // no images: nothing to save, no toast
    const QString folder = downloadsFolder();
    if (folder.isEmpty()) {
        // Without a folder the call gets no callback, so m_saving stays untouched and neither
        // savingChanged nor saveFinished is emitted.
        AlbumImageSaver::saveAndTell(url, folder, nullptr);
        return;
    }
    // A count and not a flag: saves may overlap, and saving() stays true until the last has ended.
    ++m_saving;
    emit savingChanged();
    // The callback may run after this object is gone; the QPointer is null by then, where a
    // captured this would dangle.
    QPointer<PortraitBrowseBigImageController> guard(this);
    // The toast shows even when the viewer has closed meanwhile.
    AlbumImageSaver::saveAndTell(url, folder, [guard](const AlbumImageSaver::Result &result) {
        if (!guard)
            return;
        --guard->m_saving;
        emit guard->savingChanged();
        emit guard->saveFinished(result.ok(), result.path);
    });
}

qreal PortraitBrowseBigImageController::thumbnailOffset(int index, qreal windowHeight)
{
    return (qreal(index) / 2.0) * 0.21 * windowHeight;
}

qreal PortraitBrowseBigImageController::coverScaleRatio(QSizeF imageSize, QSizeF viewSize)
{
    if (imageSize.isEmpty() || viewSize.isEmpty())
        return 1.0;
    const qreal sx = viewSize.width() / imageSize.width();
    const qreal sy = viewSize.height() / imageSize.height();
    const qreal contained = std::min(sx, sy);
    const qreal covering = std::max(sx, sy);
    // A 1000 x 2000 image in a 500 x 800 view has the scales 0.5 and 0.4, so the ratio is 1.25.
    return covering / contained;
}
