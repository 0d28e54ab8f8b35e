#pragma once
// What the home feeds share: the page arguments ("index": the feed's tab; "type": the album
// type of a type feed) and the reaction to the home page's refresh and go-to-top states,
// which a feed obeys only while its tab is in front: the selected tab of its own home page
// (`homePage`) while that page is active; without a page, AppGlobal::homeTabIndex.

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <qqmlintegration.h>

#include "image_page_controller.h"

class MainState;

class HomeFeedController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the home feed controllers")
    Q_PROPERTY(QVariantMap arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY argumentsChanged)
    Q_PROPERTY(ImagePageController *homePage READ homePage WRITE setHomePage NOTIFY homePageChanged)

public:
    explicit HomeFeedController(QObject *parent = nullptr);

    QVariantMap arguments() const { return m_arguments; }
    void setArguments(const QVariantMap &arguments);
    int tabIndex() const { return m_tabIndex; }
    ImagePageController *homePage() const { return m_homePage; }
    void setHomePage(ImagePageController *page);
    // Whether this feed's tab is the selected home tab.
    bool isInFront() const;

signals:
    void argumentsChanged();
    void homePageChanged();
    // The view should scroll to the top (offset 0, 1 ms, ease-out).
    void goToTopRequested();

protected:
    virtual void onRefreshState() {}
    virtual void onGoToTopState() {}

private:
    void onState(const MainState &state);

    QVariantMap m_arguments;
    int m_tabIndex = -1;
    QPointer<ImagePageController> m_homePage;
};
