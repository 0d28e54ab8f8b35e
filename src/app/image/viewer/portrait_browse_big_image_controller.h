#pragma once
// The portrait viewer: one image at a time in a pager, the page number and progress bar, the
// controls a tap hides and shows, auto-play, the page jump (thumbnail drawer or page list) and
// saving the shown image into the Downloads folder.
//
// The pager itself lives in QML. It reports the page it shows (showPage) and its scroll
// position in pages (pagerPosition); the controller asks it to move with pageJumpRequested.

#include "album_image_controller.h"

#include <QElapsedTimer>
#include <QSizeF>
#include <QTimer>
#include <QQuickWindow>
#include <QVariantMap>

class PortraitBrowseBigImageController : public AlbumImageController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE showPage NOTIFY currentIndexChanged)
    Q_PROPERTY(int initPage READ initPage NOTIFY argumentsChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool controlsHidden READ controlsHidden WRITE setControlsHidden NOTIFY controlsHiddenChanged)
    Q_PROPERTY(qreal pagerPosition READ pagerPosition WRITE setPagerPosition NOTIFY pagerPositionChanged)
    Q_PROPERTY(int playIntervalMs READ playIntervalMs NOTIFY isPlayingChanged)
    Q_PROPERTY(QString downloadsFolder READ downloadsFolder WRITE setDownloadsFolder NOTIFY downloadsFolderChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(int playStepMs READ playStepMs CONSTANT)
    Q_PROPERTY(int keyTurnMs READ keyTurnMs CONSTANT)

public:
    // One auto-play step: 350 ms, CSS ease-in-out (cubic Bézier 0.42, 0, 0.58, 1).
    static constexpr int kPlayStepMs = 350;

    explicit PortraitBrowseBigImageController(QObject *parent = nullptr);
    ~PortraitBrowseBigImageController() override;

    int currentIndex() const { return m_currentIndex; }
    int initPage() const;
    bool isPlaying() const { return m_isPlaying; }
    bool controlsHidden() const { return m_controlsHidden; }
    void setControlsHidden(bool hidden);
    qreal pagerPosition() const { return m_pagerPosition; }
    void setPagerPosition(qreal position);
    // The running timer's interval; while stopped, the interval the setting gives now.
    int playIntervalMs() const;
    QString downloadsFolder() const;
    void setDownloadsFolder(const QString &folder);
    bool saving() const { return m_saving > 0; }
    int playStepMs() const { return kPlayStepMs; }
    int keyTurnMs() const { return kKeyTurnMs; }

    // The pager now shows `index` (by a gesture, auto-play or a jump).
    Q_INVOKABLE void showPage(int index);
    // A tap on the image.
    Q_INVOKABLE void toggleControls() { setControlsHidden(!m_controlsHidden); }
    // A page jump from the thumbnail drawer or the page list: at once, without animation.
    Q_INVOKABLE void jumpToPage(int index);
    // The neighbouring images (keyboard paging): the page slides in over kKeyTurnMs on a
    // decelerating curve, so the next image shows at once and then settles; a held key's next
    // turn (kHeldKeyStepMs) finds it settled.
    Q_INVOKABLE void showNext();
    Q_INVOKABLE void showPrevious();
    // A paging key (`forward` or back). A held key's repeats turn at most one page every
    // kHeldKeyStepMs, one page per turn, so a held key never races past images unseen.
    Q_INVOKABLE void pageKey(bool forward, bool autoRepeat);
    static constexpr int kHeldKeyStepMs = 250;
    static constexpr int kKeyTurnMs = 250;
    // The key turn's easing: the cubic Bézier (0, 0, 0.2, 1), fast at first, settling slowly.
    static constexpr qreal kKeyTurnCurve[4] = {0, 0, 0.2, 1};
    // What is left of the key turn `elapsedMs` after its start: {"covered": the share of the way
    // already gone, "duration": the ms left, "curve": the easing of the rest, [x1, y1, x2, y2,
    // 1, 1] as an easing.bezierCurve takes it}. The rest of a cubic Bézier is a cubic Bézier
    // (cut at that point and scaled back to the unit square), so the motion is the same.
    Q_INVOKABLE static QVariantMap keyTurnRest(qreal elapsedMs);
    // How far into a key's turn the frame drawn at the press should show it: one frame of the
    // window's screen where `window` renders on the UI thread, whose render loop advances
    // animations from Qt's standard animation timer: it first moves an animation a whole
    // interval after its start, so that frame would show the page unmoved and the next image
    // would wait a frame longer. The threaded loop's display-synchronised driver already shows
    // an animation one frame in at its first frame: 0 there.
    Q_INVOKABLE static qreal keyTurnHeadStartMs(QQuickWindow *window);
    // "跳转页面": the thumbnail drawer or the page list, as the setting says.
    Q_INVOKABLE void switchPage();
    // A page reports that it was zoomed in or back out.
    Q_INVOKABLE void onZoomStateChanged(bool zoomedIn);

    Q_INVOKABLE void startPaly();
    Q_INVOKABLE void stopPlay();
    // One auto-play tick (the timer runs it).
    Q_INVOKABLE void playTick();

    // Saves the shown image; a toast tells where it went once the copy has succeeded.
    Q_INVOKABLE void save();

    // Where the thumbnail grid scrolls to for the current image: (index / 2) * 0.21 * H.
    Q_INVOKABLE static qreal thumbnailOffset(int index, qreal windowHeight);
    // How far a page may be zoomed: the covering scale over the contained scale (>= 1).
    Q_INVOKABLE static qreal coverScaleRatio(QSizeF imageSize, QSizeF viewSize);

signals:
    void currentIndexChanged();
    void isPlayingChanged();
    void controlsHiddenChanged();
    void pagerPositionChanged();
    void downloadsFolderChanged();
    void savingChanged();
    // The pager should show `index`, sliding over kPlayStepMs when `animated`.
    void pageJumpRequested(int index, bool animated);
    // The pager should turn to `index` as a key turns it (see showNext).
    void pageTurnRequested(int index);
    void thumbnailDrawerRequested();
    void pageListRequested();
    // A save ended: `path` is the file written when `ok`.
    void saveFinished(bool ok, const QString &path);

protected:
    void onPathsLoaded() override;

private:
    void setCurrentIndex(int index);

    int m_currentIndex = 0;
    bool m_isPlaying = false;
    bool m_controlsHidden = false;
    qreal m_pagerPosition = 0;
    QTimer *m_playTimer = nullptr;
    QString m_downloadsFolder;
    int m_saving = 0;
    QElapsedTimer m_lastKeyTurn;
};
