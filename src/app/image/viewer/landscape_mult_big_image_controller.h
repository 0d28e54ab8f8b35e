#pragma once
// The landscape viewer: the album in pages of eight full-height images in a vertical list,
// paging by buttons, the page list and the arrow keys, and scrolling steps of 0.3 window
// heights.
//
// The list lives in QML: it reports its scroll offset (contentOffset), the largest offset
// (maxContentOffset) and the window height (viewHeight); the controller asks it to move with
// scrollRequested.

#include "album_image_controller.h"

class LandscapeMultBigImageController : public AlbumImageController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pagesChanged)
    Q_PROPERTY(int lastPageCount READ lastPageCount NOTIFY pagesChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool followingPagePrefetched READ followingPagePrefetched NOTIFY prefetchedChanged)
    Q_PROPERTY(int shownCount READ shouldShowCount NOTIFY shownCountChanged)
    Q_PROPERTY(QStringList pageImageUrls READ pageImageUrls NOTIFY shownCountChanged)
    Q_PROPERTY(QString pageIndicator READ pageIndicator NOTIFY shownCountChanged)
    Q_PROPERTY(qreal contentOffset READ contentOffset WRITE setContentOffset NOTIFY scrollGeometryChanged)
    Q_PROPERTY(qreal maxContentOffset READ maxContentOffset WRITE setMaxContentOffset NOTIFY scrollGeometryChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY scrollGeometryChanged)

public:
    static constexpr int kPageSize = 8;
    static constexpr qreal kScrollStep = 0.3; // of the window height

    explicit LandscapeMultBigImageController(QObject *parent = nullptr);

    int pageCount() const { return m_pageCount; }
    int lastPageCount() const { return m_lastPageCount; }
    int currentPage() const { return m_currentPage; }
    QString pageIndicator() const;
    qreal contentOffset() const { return m_contentOffset; }
    void setContentOffset(qreal offset);
    qreal maxContentOffset() const { return m_maxContentOffset; }
    void setMaxContentOffset(qreal offset);
    qreal viewHeight() const { return m_viewHeight; }
    void setViewHeight(qreal height);

    // Pages for n images: n / 8 rounded up; the last one holds 1 to 8 (0 when n is 0).
    static int pageCountFor(int imageCount);
    static int lastPageCountFor(int imageCount);

    // Items of the shown page: lastPageCount on the last page, else 8.
    Q_INVOKABLE int shouldShowCount() const;
    // The full-size addresses of the shown page's items ("" for an item past the album's end).
    QStringList pageImageUrls() const;
    // The album index of item `i` of the shown page, or -1 when there is none.
    Q_INVOKABLE int imageIndexAt(int item) const;

    Q_INVOKABLE void nextPage();
    // The images of the page after the current one (none on the last page).
    Q_INVOKABLE QStringList followingPageImageUrls() const;
    // Once the current page is shown: the next page's images go into the disk cache, so that
    // turning the page shows them from disk. Each page is fetched ahead once.
    Q_INVOKABLE void prefetchFollowingPage();
    // Whether the page after the current one has been fetched ahead already (or there is none):
    // the viewer then stops watching for the moment to do it.
    bool followingPagePrefetched() const;
    Q_INVOKABLE void lastPage();
    // The page list's choice.
    Q_INVOKABLE void switchToPage(int page);
    Q_INVOKABLE void scrollTop();
    Q_INVOKABLE void scrollUp();
    Q_INVOKABLE void scrollDown();

    // One key event of the viewer's key handler; true when it was used. Only a fresh key-down
    // counts: key-up and auto-repeat are ignored. Every event is written to the log.
    Q_INVOKABLE bool switchPageKeyboardListener(int key, bool pressed, bool autoRepeat);

signals:
    void pagesChanged();
    void currentPageChanged();
    void prefetchedChanged();
    void shownCountChanged();
    void scrollGeometryChanged();
    // The list should move to `offset` (a jump: the step animations last 1 ms).
    void scrollRequested(qreal offset);
    // Escape: the viewer should close.
    void closeRequested();

protected:
    void onPathsLoaded() override;

private:
    void setCurrentPage(int page);
    void scrollTo(qreal offset);

    int m_pageCount = 0;
    int m_lastPageCount = 0;
    int m_currentPage = 0;
    int m_prefetchedPage = -1;
    qreal m_contentOffset = 0;
    qreal m_maxContentOffset = 0;
    qreal m_viewHeight = 0;
};
