#pragma once
// The home banner: a carousel of the statistics card and the server's banner albums. The
// slides are rebuilt from ServerInfo by initData() each time the banner is drawn. The
// carousel advances by itself every 5000 ms (500 ms transition) and wraps after the last
// card; a tap on a banner album opens it, a tap on the statistics card does nothing.

#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <qqmlintegration.h>

#include "banner_slide_model.h"

class ImageHomeBannerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BannerSlideModel *slides READ slides CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool autoPlay READ autoPlay WRITE setAutoPlay NOTIFY autoPlayChanged)
    Q_PROPERTY(int autoPlayInterval READ autoPlayInterval CONSTANT)
    Q_PROPERTY(int transitionDuration READ transitionDuration CONSTANT)

public:
    static constexpr int kAutoPlayIntervalMs = 5000;
    static constexpr int kTransitionMs = 500;

    explicit ImageHomeBannerController(QObject *parent = nullptr);

    BannerSlideModel *slides() const { return m_slides; }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    bool autoPlay() const { return m_autoPlay; }
    void setAutoPlay(bool autoPlay);
    int autoPlayInterval() const { return kAutoPlayIntervalMs; }
    int transitionDuration() const { return kTransitionMs; }

    // The statistics card's lines for ServerInfo's "image_data".
    static QStringList statisticsLines(const QVariantMap &imageData);

    // Rebuilds the slides from ServerInfo's "image_data" and "image_banner".
    Q_INVOKABLE void initData();
    // Shows the next card, after the last one the first.
    Q_INVOKABLE void next();
    // A tap on card k: nothing for the statistics card, else the album opens.
    Q_INVOKABLE bool openCard(int k) const;

signals:
    void currentIndexChanged();
    void autoPlayChanged();

private:
    void restartTimer();

    BannerSlideModel *m_slides;
    int m_currentIndex = 0;
    bool m_autoPlay = true;
    QTimer m_timer;
};
