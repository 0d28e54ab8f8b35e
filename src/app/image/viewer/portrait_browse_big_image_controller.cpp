#include "portrait_browse_big_image_controller.h"

#include "album_image_saver.h"
#include "log_printer.h"
#include "platform.h"
#include "setting_util.h"
#include "toast.h"

#include <QDir>
#include <QUrl>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <cmath>

PortraitBrowseBigImageController::PortraitBrowseBigImageController(QObject *parent) : AlbumImageController(parent)
{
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
    m_currentIndex = index;
    emit currentIndexChanged();
}

void PortraitBrowseBigImageController::showPage(int index)
{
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

void PortraitBrowseBigImageController::showNext()
{
    if (m_currentIndex + 1 >= imageCount())
        return;
    setCurrentIndex(m_currentIndex + 1);
    emit pageTurnRequested(m_currentIndex);
}

void PortraitBrowseBigImageController::showPrevious()
{
    if (m_currentIndex <= 0 || imageCount() == 0)
        return;
    setCurrentIndex(m_currentIndex - 1);
    emit pageTurnRequested(m_currentIndex);
}

void PortraitBrowseBigImageController::pageKey(bool forward, bool autoRepeat)
{
    if (autoRepeat && m_lastKeyTurn.isValid() && m_lastKeyTurn.elapsed() < kHeldKeyStepMs)
        return;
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
        AlbumImageSaver::saveAndTell(url, folder, nullptr);
        return;
    }
    ++m_saving;
    emit savingChanged();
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
    return covering / contained;
}
