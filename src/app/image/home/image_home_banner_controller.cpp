/*
 * Runs the home banner: it fills the slide model from ServerInfo, tracks the current card and
 * advances it by timer. Each timeout calls next(), which goes through setCurrentIndex like a move
 * by hand, and that restarts the timer. The current index counts the statistics card as 0, so
 * album positions are one lower.
 */
#include "image_home_banner_controller.h"

#include "album_ref.h"
#include "log_printer.h"
#include "server_info.h"

#include <cmath>

namespace {

// The text form of a number or text member; absent and null read as empty.
QString textForm(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // Whole numbers lose their decimal form: 5000.0 gives "5000". Below 1e15 the cast to
        // qint64 is in range and exact; larger or fractional values keep up to 15 significant
        // digits.
        if (std::isfinite(number) && std::floor(number) == number && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 15);
    }
    return value.toString();
}

} // namespace

ImageHomeBannerController::ImageHomeBannerController(QObject *parent)
    : QObject(parent), m_slides(new BannerSlideModel(this))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kAutoPlayIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ImageHomeBannerController::next);
    // Comes last because it ends in restartTimer(), which needs the interval and the connection in
    // place.
    initData();
}

QStringList ImageHomeBannerController::statisticsLines(const QVariantMap &imageData)
{
    const QVariant size = imageData.value(QStringLiteral("size"));
    bool isNumber = false;
    // The flag tells a real 0 from a value that does not convert: 0 shows "0.0", other text shows
    // nothing before "GB". A size of 12.34 shows "12.3".
    const double sizeValue = size.toDouble(&isNumber);
    const QString sizeText = (size.isValid() && !size.isNull() && isNumber) ? QString::number(sizeValue, 'f', 1) : QString();
    return {
        QStringLiteral("共有") + textForm(imageData.value(QStringLiteral("cover_count"))) + QStringLiteral("套写真"),
        QStringLiteral("8000+位模特"),
        textForm(imageData.value(QStringLiteral("image_count"))) + QStringLiteral("张高清图片"),
        QStringLiteral("全部容量") + sizeText + QStringLiteral("GB"),
        QStringLiteral("更新时间:") + textForm(imageData.value(QStringLiteral("update_time"))),
    };
}

void ImageHomeBannerController::initData()
{
    ServerInfo *info = ServerInfo::instance();
    QList<AlbumEntry> albums;
    const QVariantList banner = info->imageBanner();
    for (const QVariant &value : banner) {
        QString error;
        // A rejected entry takes no card, so the albums after it move up by one.
        if (std::optional<AlbumEntry> album = AlbumEntry::fromVariant(value, &error))
            albums.append(*album);
        else
            LogPrinter::log(QStringLiteral("Banner entry left out: %1").arg(error));
    }
    // The slides are replaced before the index is checked, because both the check and
    // setCurrentIndex use the new count.
    m_slides->setSlides(statisticsLines(info->imageData()), albums);
    // A current card that still exists is kept, though its album may differ. With index 4 and only
    // 3 slides left, the banner returns to the statistics card.
    if (m_currentIndex >= m_slides->count())
        setCurrentIndex(0);
    restartTimer();
}

void ImageHomeBannerController::setCurrentIndex(int index)
{
    // An unchanged index returns early, so it neither signals nor restarts the timer.
    if (index < 0 || index >= m_slides->count() || index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
    restartTimer(); // a card moved by hand gets its full time too
}

void ImageHomeBannerController::setAutoPlay(bool autoPlay)
{
    if (m_autoPlay == autoPlay)
        return;
    m_autoPlay = autoPlay;
    emit autoPlayChanged();
    restartTimer();
}

void ImageHomeBannerController::next()
{
    const int count = m_slides->count();
    if (count <= 1)
        return;
    // With 5 cards, index 3 goes to 4 and index 4 wraps to 0.
    setCurrentIndex((m_currentIndex + 1) % count);
}

bool ImageHomeBannerController::openCard(int k) const
{
    // The upper bound is inclusive because card k shows album k - 1: with 3 albums, card 3 is the
    // last valid one.
    if (k <= 0 || k > m_slides->albums().size())
        return false;
    return AlbumRef::open(m_slides->albums().at(k - 1));
}

void ImageHomeBannerController::restartTimer()
{
    // Starting a running timer begins its interval anew. With the statistics card alone there is
    // nothing to advance to, so it stops.
    if (m_autoPlay && m_slides->count() > 1)
        m_timer.start();
    else
        m_timer.stop();
}
