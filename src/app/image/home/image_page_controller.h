#pragma once
// The home page: the tab row over the feeds, the running notice of the first 10 seconds and
// the two floating buttons (refresh, go to top) that talk to MainBloc. Each home page keeps its
// own tab index, so a main frame pushed over another and left again does not move the lower
// one's tabs; AppGlobal::homeTabIndex follows the active page.

#include <QObject>
#include <QTimer>
#include <qqmlintegration.h>

#include "home_tab_list_model.h"

class MainState;

class ImagePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HomeTabListModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool noticeFlag READ noticeFlag NOTIFY showNoticeChanged)
    Q_PROPERTY(bool showNotice READ showNotice NOTIFY showNoticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY showNoticeChanged)
    Q_PROPERTY(bool refreshButtonVisible READ refreshButtonVisible NOTIFY buttonsChanged)
    Q_PROPERTY(bool goTopButtonVisible READ goTopButtonVisible NOTIFY buttonsChanged)
    // Whether this home page is the one the person sees: a main frame pushed over another
    // leaves the lower one inactive until it is on top again.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    static constexpr int kNoticeMs = 10000;

    explicit ImagePageController(QObject *parent = nullptr);

    HomeTabListModel *tabs() const { return m_tabs; }
    int currentIndex() const { return m_currentIndex; }
    // True for the first 10 seconds of the page.
    bool noticeFlag() const { return m_noticeFlag; }
    // The notice is drawn while the flag holds and the server sent a running text.
    bool showNotice() const;
    QString noticeText() const;
    bool refreshButtonVisible() const { return m_refreshVisible; }
    bool goTopButtonVisible() const { return m_goTopVisible; }
    bool active() const { return m_active; }
    void setActive(bool active);
    // Whether the feed of tab `tabIndex` is in front: this page is active and shows that tab.
    bool isInFront(int tabIndex) const { return m_active && tabIndex >= 0 && tabIndex == m_currentIndex; }

    // The tab selection reported a new index.
    Q_INVOKABLE void onTabChanged(int index);
    // The floating buttons.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void goToTop();

signals:
    void currentIndexChanged();
    void showNoticeChanged();
    void buttonsChanged();
    void activeChanged();

private:
    void onState(const MainState &state);
    void updateButtons();

    HomeTabListModel *m_tabs;
    int m_currentIndex = 0;
    bool m_noticeFlag = true;
    bool m_refreshVisible = true;
    bool m_goTopVisible = false;
    bool m_active = true;
    QTimer m_noticeTimer;
};
