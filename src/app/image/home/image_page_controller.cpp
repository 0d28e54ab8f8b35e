/*
 * Turns tab changes and button presses into MainBloc events and derives what the page shows from
 * its own tab index. A tab change stores the index, publishes it to AppGlobal, then posts
 * HomeBtnShowEvent; after construction the buttons are recomputed only when HomeBtnShowState
 * arrives in onState. The notice depends on a one-shot timer and the server's text, so a change of
 * either signals showNoticeChanged.
 */
#include "image_page_controller.h"

#include "app_global.h"
#include "log_printer.h"
#include "main_bloc.h"
#include "server_info.h"

ImagePageController::ImagePageController(QObject *parent)
    : QObject(parent),
      m_tabs(new HomeTabListModel(HomeTabListModel::tabsFor(ServerInfo::instance()->homeShowTypeList()), this))
{
    // A new home page starts on its first tab.
    AppGlobal::instance()->setHomeTabIndex(0);
    // Index 0 gives the values both flags start with, so this emits nothing.
    updateButtons();

    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setTimerType(Qt::PreciseTimer);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_noticeFlag = false;
        emit showNoticeChanged();
    });
    m_noticeTimer.start();
    connect(ServerInfo::instance(), &ServerInfo::marqueeTextChanged, this, &ImagePageController::showNoticeChanged);
    connect(MainBloc::instance(), &MainBloc::stateChanged, this, &ImagePageController::onState);
}

bool ImagePageController::showNotice() const
{
    return m_noticeFlag && !ServerInfo::instance()->marqueeText().isEmpty();
}

QString ImagePageController::noticeText() const
{
    return ServerInfo::instance()->marqueeText();
}

void ImagePageController::onTabChanged(int index)
{
    // A repeated report of the current tab stops here too and posts no second event.
    if (index < 0 || index >= m_tabs->count() || index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
    LogPrinter::log(QStringLiteral("tab index changed: %1").arg(index));
    AppGlobal::instance()->setHomeTabIndex(index);
    MainBloc::instance()->add(MainBloc::HomeBtnShowEvent);
}

void ImagePageController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    // Back on top: the shared index is this page's again.
    if (m_active)
        AppGlobal::instance()->setHomeTabIndex(m_currentIndex);
}

void ImagePageController::refresh()
{
    MainBloc::instance()->add(MainBloc::ReFreshEvent);
}

void ImagePageController::goToTop()
{
    MainBloc::instance()->add(MainBloc::GoToTopEvent);
}

void ImagePageController::onState(const MainState &state)
{
    // The state carries no index: each page reads its own, so another page's tab change leaves
    // these buttons as they are.
    if (state.kind == MainBloc::HomeBtnShowState)
        updateButtons();
}

void ImagePageController::updateButtons()
{
    const int index = m_currentIndex;
    const bool refresh = index != 1; // the newest feed ignores refreshes
    const bool goTop = index != 0;   // the recommendation feed has no go-to-top
    // Going from tab 2 to 3 keeps both flags true and signals nothing; from 0 to 1 both flip.
    if (refresh == m_refreshVisible && goTop == m_goTopVisible)
        return;
    m_refreshVisible = refresh;
    m_goTopVisible = goTop;
    emit buttonsChanged();
}
