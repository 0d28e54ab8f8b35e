#pragma once
// Pictures from local files decoded for the box they are shown in (ScaledImageReader), for
// QML Images:
//
//   Image { source: ScaledImage.source(localUrl, Image.PreserveAspectFit); sourceSize: Qt.size(width, height) }
//   Image { source: ScaledImage.coverSource(localUrl); sourceSize: Qt.size(width, height) }
//   Image { source: ScaledImage.coverSource(localUrl, pageColor, scrimShare, cornerShare); ... }
//
// Qt hands the provider `sourceSize` times the window's device pixel ratio and shows the
// result at its size divided by that ratio, so a picture is as sharp as the screen allows.
// The pictures are decoded on a small pool of threads of the provider's own: Qt's engine
// decodes everything else on its one image thread, one picture after another, and a grid
// that meets a screenful of covers at once would wait on it.
// The provider is added to an engine when its QML first uses ScaledImage.

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>
#include <QUrl>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

class ScaledImageProvider : public QQuickAsyncImageProvider
{
public:
    // The host part of the provider's addresses.
    static constexpr const char *name = "scaled";

    ScaledImageProvider();
    ~ScaledImageProvider() override;
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    QThreadPool m_pool;
};

class ScaledImage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default constructor: Qt 6.4 would prefer it to create() and skip the provider.
    explicit ScaledImage(QQmlEngine *engine);
    static ScaledImage *create(QQmlEngine *engine, QJSEngine *);

    // The provider's address of a local file for an Image of this fill mode (Image.FillMode);
    // empty for an empty or non-local address.
    // Not static: the call makes the engine create the singleton, which adds the provider.
    Q_INVOKABLE QUrl source(const QUrl &file, int fillMode) const;
    // The same for a grid's cover: the tile filled, decoded at exactly its size so that it is
    // drawn 1:1.
    Q_INVOKABLE QUrl coverSource(const QUrl &file) const;
    // The part `share` of the upright picture (shares of its width and height), decoded for
    // the Image's sourceSize: the zoom view's sharper copy of what it shows.
    Q_INVOKABLE QUrl regionSource(const QUrl &file, const QRectF &share) const;
    // The same with the tile's look painted into the picture (CoverLook): the page colour,
    // the title's scrim as a share of the tile's height, the corners' radius as a share of
    // its width.
    Q_INVOKABLE QUrl coverSource(const QUrl &file, const QColor &pageColor, qreal scrimShare, qreal cornerShare) const;
    // The same for a banner card: with its dark shade under the title, as a share of the
    // card's height (0: none), and the corners once more over it.
    Q_INVOKABLE QUrl coverSource(const QUrl &file, const QColor &pageColor, qreal scrimShare, qreal cornerShare,
                                 qreal shadeShare) const;
};
