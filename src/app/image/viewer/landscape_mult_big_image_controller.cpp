/*
 * Splits the album's images into pages of eight and tracks the shown page and the scroll position
 * of its list. Page turns pass through setCurrentPage(), whose signals refresh the values derived
 * from the page, and then jump the list to its top. Scroll steps pass through scrollTo(), which
 * limits the target, stores it and asks the list to move. The list reports its own offset and
 * sizes through the setters, and those feed the next step.
 */
#include "landscape_mult_big_image_controller.h"

#include "custom_cache_manager.h"
#include "log_printer.h"

#include <QKeySequence>
#include <algorithm>

LandscapeMultBigImageController::LandscapeMultBigImageController(QObject *parent) : AlbumImageController(parent)
{
    // shownCount, pageImageUrls and pageIndicator depend on both the page count and the current
    // page, so either change must announce them.
    connect(this, &LandscapeMultBigImageController::pagesChanged, this, &LandscapeMultBigImageController::shownCountChanged);
    connect(this, &LandscapeMultBigImageController::currentPageChanged, this, &LandscapeMultBigImageController::shownCountChanged);
}

int LandscapeMultBigImageController::pageCountFor(int imageCount)
{
    // Adding 7 before the division rounds up: 17 images give 24 / 8 = 3 pages, and 16 give 23 / 8
    // = 2.
    return imageCount <= 0 ? 0 : (imageCount + kPageSize - 1) / kPageSize;
}

int LandscapeMultBigImageController::lastPageCountFor(int imageCount)
{
    // Takes off the full pages before the last: 17 - 8 * 2 = 1, while 16 - 8 * 1 = 8, so a full
    // last page counts 8 and not 0.
    return imageCount <= 0 ? 0 : imageCount - kPageSize * (pageCountFor(imageCount) - 1);
}

void LandscapeMultBigImageController::onPathsLoaded()
{
    const int n = imageCount();
    m_pageCount = pageCountFor(n);
    m_lastPageCount = lastPageCountFor(n);
    emit pagesChanged();
    emit prefetchedChanged();
}

QString LandscapeMultBigImageController::pageIndicator() const
{
    return QStringLiteral("%1 / %2").arg(m_currentPage + 1).arg(m_pageCount);
}

int LandscapeMultBigImageController::shouldShowCount() const
{
    return m_currentPage + 1 == m_pageCount ? m_lastPageCount : kPageSize;
}

QStringList LandscapeMultBigImageController::pageImageUrls() const
{
    QStringList urls;
    // With no pages shouldShowCount() gives 8, because page number 1 is not equal to 0; the check
    // keeps the list empty.
    const int count = m_pageCount == 0 ? 0 : shouldShowCount();
    for (int i = 0; i < count; ++i)
        urls.append(imageUrl(imageIndexAt(i)));
    return urls;
}

int LandscapeMultBigImageController::imageIndexAt(int item) const
{
    const int index = m_currentPage * kPageSize + item;
    return item >= 0 && item < kPageSize && index < imageCount() ? index : -1;
}

QStringList LandscapeMultBigImageController::followingPageImageUrls() const
{
    QStringList urls;
    // On page 1 of 20 images this is 16, and the loop stops at 20, giving four addresses. On the
    // last page it starts past the end and adds none.
    const int first = (m_currentPage + 1) * kPageSize;
    for (int index = first; index < qMin(first + kPageSize, imageCount()); ++index)
        urls.append(imageUrl(index));
    return urls;
}

void LandscapeMultBigImageController::prefetchFollowingPage()
{
    const int following = m_currentPage + 1;
    // Only the latest prefetched page is remembered. That stops repeats while one page is shown;
    // after pages 1 and 2 were fetched, going back to page 0 asks for page 1 again.
    if (following >= m_pageCount || following == m_prefetchedPage)
        return;
    m_prefetchedPage = following;
    const QStringList urls = followingPageImageUrls();
    for (const QString &url : urls)
        CustomCacheManager::instance()->prefetch(url);
    emit prefetchedChanged();
}

bool LandscapeMultBigImageController::followingPagePrefetched() const
{
    return m_currentPage + 1 >= m_pageCount || m_prefetchedPage == m_currentPage + 1;
}

void LandscapeMultBigImageController::setCurrentPage(int page)
{
    // The range is not checked here: callers must pass a page that exists.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    emit currentPageChanged();
    // followingPagePrefetched compares against the current page, so its answer can change with
    // every turn.
    emit prefetchedChanged();
}

void LandscapeMultBigImageController::nextPage()
{
    if (m_pageCount == 0)
        return;
    if (m_currentPage + 1 < m_pageCount) {
        setCurrentPage(m_currentPage + 1);
        scrollTop();
    }
}

// Goes back one page from the current one; it does not jump to the album's final page.
void LandscapeMultBigImageController::lastPage()
{
    if (m_pageCount == 0)
        return;
    if (m_currentPage - 1 < 0)
        return;
    setCurrentPage(m_currentPage - 1);
    scrollTop();
}

void LandscapeMultBigImageController::switchToPage(int page)
{
    if (page < 0 || page >= m_pageCount)
        return;
    // Choosing the page already shown changes nothing here, but the list still returns to its top.
    setCurrentPage(page);
    scrollTop();
}

void LandscapeMultBigImageController::setContentOffset(qreal offset)
{
    // qFuzzyCompare is relative and useless around 0; adding 1 to both sides makes offsets near
    // the top comparable.
    if (qFuzzyCompare(offset + 1, m_contentOffset + 1))
        return;
    m_contentOffset = offset;
    emit scrollGeometryChanged();
}

void LandscapeMultBigImageController::setMaxContentOffset(qreal offset)
{
    // std::clamp in scrollTo() needs an upper bound that is not below 0.
    offset = std::max<qreal>(0, offset);
    if (qFuzzyCompare(offset + 1, m_maxContentOffset + 1))
        return;
    m_maxContentOffset = offset;
    emit scrollGeometryChanged();
}

void LandscapeMultBigImageController::setViewHeight(qreal height)
{
    if (qFuzzyCompare(height + 1, m_viewHeight + 1))
        return;
    m_viewHeight = height;
    emit scrollGeometryChanged();
}

void LandscapeMultBigImageController::scrollTo(qreal offset)
{
    // The list never scrolls beyond its ends.
    const qreal target = std::clamp<qreal>(offset, 0, m_maxContentOffset);
    // Stored before the list moves, so a quick second step counts from this target and not from
    // the old position.
    m_contentOffset = target;
    emit scrollGeometryChanged();
    emit scrollRequested(target);
}

void LandscapeMultBigImageController::scrollTop()
{
    scrollTo(0);
}

void LandscapeMultBigImageController::scrollUp()
{
    // In a window 1000 high a step is 300: from 200 the target is -100, which scrollTo() raises to
    // 0. A negative offset goes straight to the top.
    scrollTo(m_contentOffset >= 0 ? m_contentOffset - kScrollStep * m_viewHeight : 0);
}

void LandscapeMultBigImageController::scrollDown()
{
    scrollTo(m_contentOffset + kScrollStep * m_viewHeight);
}

bool LandscapeMultBigImageController::switchPageKeyboardListener(int key, bool pressed, bool autoRepeat)
{
    LogPrinter::log(QStringLiteral("LandscapeMultBigImage key %1 %2%3")
                        .arg(QKeySequence(key).toString(), pressed ? QStringLiteral("down") : QStringLiteral("up"),
                             autoRepeat ? QStringLiteral(" (repeat)") : QString()));
    if (!pressed || autoRepeat)
        return false;
    // The arrow keys count as used even where the page or the list cannot move further.
    switch (key) {
    case Qt::Key_Left:
        lastPage();
        return true;
    case Qt::Key_Up:
        scrollUp();
        return true;
    case Qt::Key_Right:
        nextPage();
        return true;
    case Qt::Key_Down:
        scrollDown();
        return true;
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    default:
        return false;
    }
}
