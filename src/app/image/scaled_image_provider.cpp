#include "scaled_image_provider.h"

#include "cover_look.h"
#include "memory_tuning.h"
#include "scaled_image_reader.h"

#include <QFutureWatcher>
#include <QQmlEngine>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>

namespace {

// The Image fill mode that crops (Image.PreserveAspectCrop); any other is fitted.
constexpr int preserveAspectCrop = 2;

const QString fitTag = QStringLiteral("fit");
const QString cropTag = QStringLiteral("crop");
const QString coverTag = QStringLiteral("cover");
const QString regionTag = QStringLiteral("region");

// "region,<x>,<y>,<w>,<h>": the part of the picture, as shares of its sides.
std::optional<QRectF> regionOf(QStringView head)
{
    const QList<QStringView> parts = head.split(QLatin1Char(','));
    if (parts.size() != 5 || parts.first() != regionTag)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i + 1).toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

ScaledImageReader::Fill fillOf(QStringView tag)
{
    if (tag == cropTag)
        return ScaledImageReader::Fill::Crop;
    if (tag == coverTag)
        return ScaledImageReader::Fill::Cover;
    return ScaledImageReader::Fill::Fit;
}

QUrl providerUrl(const QString &tag, const QUrl &file)
{
    if (!file.isLocalFile())
        return {};
    return QUrl(QStringLiteral("image://%1/%2/%3")
                    .arg(QLatin1String(ScaledImageProvider::name), tag,
                         QString::fromLatin1(QUrl::toPercentEncoding(file.toLocalFile()))));
}

// One picture's decoding on the provider's pool. The response lives on Qt's image thread and
// hears of the result there through its watcher, so the pool's thread never touches an object
// that Qt may already have dropped (a cancelled ask is deleted at once).
class ScaledImageResponse : public QQuickImageResponse
{
public:
    explicit ScaledImageResponse(QFuture<QImage> decoding)
    {
        connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
            const QFuture<QImage> done = m_watcher.future();
            if (!done.isCanceled() && done.resultCount() > 0)
                m_image = done.result();
            emit finished();
            // What the picture's decoding and the screen that asked for it freed goes back
            // once the pictures stop coming.
            MemoryTuning::giveBackFreedMemorySoon(MemoryTuning::Pictures::Keep, MemoryTuning::kAfterPictureDelayMs);
        });
        m_watcher.setFuture(decoding);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override
    {
        return m_image.isNull() ? QStringLiteral("the picture could not be read") : QString();
    }

    // A decoding not yet begun is dropped; one under way runs to its end unheard.
    void cancel() override { m_watcher.cancel(); }

private:
    QFutureWatcher<QImage> m_watcher;
    QImage m_image;
};

} // namespace

ScaledImageProvider::ScaledImageProvider()
{
    // Enough threads for a screenful of covers at once, while leaving a core to the frames.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 8));
    m_pool.setObjectName(QStringLiteral("ScaledImages"));
}

ScaledImageProvider::~ScaledImageProvider()
{
    m_pool.clear();
    m_pool.waitForDone();
}

// `id` is "<fit|crop|cover>/<percent-encoded path>", "cover,<look>/<path>" for a cover
// with its tile's look painted in (CoverLook), or "region,<x>,<y>,<w>,<h>/<path>" for a part.
QQuickImageResponse *ScaledImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QStringView head = QStringView(id).left(std::max<qsizetype>(slash, 0));
    const qsizetype comma = head.indexOf(QLatin1Char(','));
    const auto fill = fillOf(head.left(comma < 0 ? head.size() : comma));
    const std::optional<CoverLook> look =
        fill == ScaledImageReader::Fill::Cover && comma >= 0 ? CoverLook::fromTag(head.mid(comma + 1)) : std::nullopt;
    const QString path = slash < 0 ? QString() : QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    if (head.startsWith(regionTag)) {
        const std::optional<QRectF> region = regionOf(head);
        return new ScaledImageResponse(QtConcurrent::run(&m_pool, [path, requestedSize, region] {
            return path.isEmpty() || !region ? QImage() : ScaledImageReader::readRegion(path, *region, requestedSize);
        }));
    }
    return new ScaledImageResponse(QtConcurrent::run(&m_pool, [path, requestedSize, fill, look] {
        if (path.isEmpty())
            return QImage();
        QImage image = ScaledImageReader::read(path, requestedSize, fill);
        return look ? look->finish(std::move(image), requestedSize) : image;
    }));
}

ScaledImage::ScaledImage(QQmlEngine *engine)
{
    if (!engine->imageProvider(QString::fromLatin1(ScaledImageProvider::name)))
        engine->addImageProvider(QString::fromLatin1(ScaledImageProvider::name), new ScaledImageProvider);
}

ScaledImage *ScaledImage::create(QQmlEngine *engine, QJSEngine *)
{
    return new ScaledImage(engine);
}

QUrl ScaledImage::source(const QUrl &file, int fillMode) const
{
    return providerUrl(fillMode == preserveAspectCrop ? cropTag : fitTag, file);
}

QUrl ScaledImage::regionSource(const QUrl &file, const QRectF &share) const
{
    if (share.isEmpty())
        return {};
    return providerUrl(QStringLiteral("%1,%2,%3,%4,%5")
                           .arg(regionTag)
                           .arg(share.x(), 0, 'f', 6)
                           .arg(share.y(), 0, 'f', 6)
                           .arg(share.width(), 0, 'f', 6)
                           .arg(share.height(), 0, 'f', 6),
                       file);
}

QUrl ScaledImage::coverSource(const QUrl &file) const
{
    return providerUrl(coverTag, file);
}

QUrl ScaledImage::coverSource(const QUrl &file, const QColor &pageColor, qreal scrimShare, qreal cornerShare) const
{
    return coverSource(file, pageColor, scrimShare, cornerShare, 0);
}

QUrl ScaledImage::coverSource(const QUrl &file, const QColor &pageColor, qreal scrimShare, qreal cornerShare,
                              qreal shadeShare) const
{
    const CoverLook look{pageColor.rgb(), scrimShare, cornerShare, shadeShare};
    return providerUrl(coverTag + QLatin1Char(',') + look.tag(), file);
}
