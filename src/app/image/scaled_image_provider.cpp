#include "scaled_image_provider.h"

#include "scaled_image_reader.h"

#include <QQmlEngine>
#include <QQuickImageProvider>

namespace {

// The Image fill mode that crops (Image.PreserveAspectCrop); any other is fitted.
constexpr int preserveAspectCrop = 2;

const QString fitTag = QStringLiteral("fit");
const QString cropTag = QStringLiteral("crop");

} // namespace

ScaledImageProvider::ScaledImageProvider()
    // Decoded off the UI thread even by an Image that is not asynchronous.
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

// `id` is "<fit|crop>/<percent-encoded path>".
QImage ScaledImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    const auto fill = QStringView(id).left(slash) == cropTag ? ScaledImageReader::Fill::Crop
                                                             : ScaledImageReader::Fill::Fit;
    const QString path = QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    return ScaledImageReader::read(path, requestedSize, fill, size);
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
    if (!file.isLocalFile())
        return {};
    const QString tag = fillMode == preserveAspectCrop ? cropTag : fitTag;
    return QUrl(QStringLiteral("image://%1/%2/%3")
                    .arg(QLatin1String(ScaledImageProvider::name), tag,
                         QString::fromLatin1(QUrl::toPercentEncoding(file.toLocalFile()))));
}
