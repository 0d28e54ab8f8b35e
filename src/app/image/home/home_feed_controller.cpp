/*
 * Passes the shared MainBloc states on to a feed's virtual handlers, but only while that feed's
 * tab is in front.
 */
#include "home_feed_controller.h"

#include "app_global.h"
#include "image_page_controller.h"
#include "main_bloc.h"

HomeFeedController::HomeFeedController(QObject *parent) : QObject(parent)
{
    connect(MainBloc::instance(), &MainBloc::stateChanged, this, &HomeFeedController::onState);
}

void HomeFeedController::setArguments(const QVariantMap &arguments)
{
    if (m_arguments == arguments)
        return;
    m_arguments = arguments;
    // Without an "index" the tab is -1, which isInFront() rejects when there is no home page to
    // ask.
    m_tabIndex = arguments.value(QStringLiteral("index"), -1).toInt();
    emit argumentsChanged();
}

void HomeFeedController::setHomePage(ImagePageController *page)
{
    if (m_homePage == page)
        return;
    m_homePage = page;
    emit homePageChanged();
}

bool HomeFeedController::isInFront() const
{
    // The QPointer turns null when the page is destroyed; the global tab index then decides.
    if (m_homePage)
        return m_homePage->isInFront(m_tabIndex);
    return m_tabIndex >= 0 && AppGlobal::instance()->homeTabIndex() == m_tabIndex;
}

void HomeFeedController::onState(const MainState &state)
{
    if (!isInFront())
        return;
    if (state.kind == MainBloc::RefreshState)
        onRefreshState();
    else if (state.kind == MainBloc::GoToTopState)
        onGoToTopState();
}
