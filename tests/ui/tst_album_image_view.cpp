// One album image on screen against a loopback server: the thumbnail shows at once under the
// progress ring and gives way to the full image; a failed image and a failed cover offer a
// tap that fetches them again; pages, thumbnails and covers are decoded for the screen's
// device pixel ratio.
#include "qml_warning_guard.h"
#include "album_list_model.h"
#include "app_global.h"
#include "contrast_audit.h"
#include "custom_cache_manager.h"
#include "loopback_http_server.h"
#include "route_manager.h"
#include "server_info.h"
#include "setting_util.h"
#include "test_images.h"
#include "theme_provider.h"
#include "zoom_image_controller.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QProcess>
#include <QSGTexture>
#include <QSGTextureProvider>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

extern void qml_register_types_Fotarium();

using Response = LoopbackHttpServer::Response;

namespace {

// Relative luminance and contrast ratio as the WCAG defines them.
double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// A picture of one colour, as PNG bytes.
QByteArray solidPng(const QColor &colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// How many pixels of `area` in `shot` stand apart from `colour` by at least 3:1.
int pixelsApartFrom(const QImage &shot, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += contrast(shot.pixelColor(x, y), colour) >= 3.0 ? 1 : 0;
    }
    return count;
}

} // namespace

class TestAlbumImageView : public QObject
{
    Q_OBJECT

public slots:
    // What a tile's state part came to hold, by name, each time it changed.
    void notePartMade()
    {
        const auto *item = sender()->property("item").value<QQuickItem *>();
        if (!item)
            m_partsMade << QStringLiteral("none");
        else if (item->findChild<QQuickItem *>(QStringLiteral("coverError")))
            m_partsMade << QStringLiteral("coverError");
        else
            m_partsMade << item->objectName();
    }

private:
    QStringList m_partsMade;
    LoopbackHttpServer m_server;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Every item below `root` with this objectName, in the item tree.
    static void findAll(QQuickItem *root, const QString &name, QList<QQuickItem *> *out)
    {
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name)
                out->append(child);
            findAll(child, name, out);
        }
    }

    // Items declared in a Window are children of the window; their own parts hang below them.
    QQuickItem *find(const char *name) const
    {
        auto *item = m_window->findChild<QQuickItem *>(QLatin1String(name));
        return item ? item : m_window->contentItem()->findChild<QQuickItem *>(QLatin1String(name));
    }

    void show(const QByteArray &body)
    {
        QQmlComponent component(m_engine.get());
        component.setData(QByteArray("import QtQuick\nimport Fotarium\nWindow { width: 600; height: 400; visible: true\n")
                              + body + "\n}",
                          QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // An item anywhere in the window's item tree (popups included).
    QQuickItem *findItem(const QString &name) const
    {
        const std::function<QQuickItem *(QQuickItem *)> below = [&](QQuickItem *root) -> QQuickItem * {
            for (QQuickItem *child : root->childItems()) {
                if (child->objectName() == name)
                    return child;
                if (QQuickItem *found = below(child))
                    return found;
            }
            return nullptr;
        };
        QQuickItem *root = m_window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return below(root);
    }

    // Why the window does not show the quarters of TestImages at `centres` (window points of
    // the quarters' middles, in their order); "" when it does.
    QString quartersFault(const QList<QPointF> &centres) const
    {
        const QImage shot = m_window->grabWindow();
        for (int quarter = 0; quarter < 4; ++quarter) {
            const QColor got = shot.pixelColor(centres.at(quarter).toPoint());
            const QColor want = TestImages::quarterColour(quarter);
            if (std::abs(got.red() - want.red()) > 40 || std::abs(got.green() - want.green()) > 40
                || std::abs(got.blue() - want.blue()) > 40)
                return QStringLiteral("quarter %1 at (%2, %3) shows %4 instead of %5")
                    .arg(quarter)
                    .arg(centres.at(quarter).x())
                    .arg(centres.at(quarter).y())
                    .arg(got.name(), want.name());
        }
        return QString();
    }

    // The size in pixels of what an Image holds (the texture the scene graph draws from).
    static QSize decodedSize(QQuickItem *image)
    {
        QSGTextureProvider *provider = image ? image->textureProvider() : nullptr;
        return provider && provider->texture() ? provider->texture()->textureSize() : QSize();
    }

    // The theme in force from now on; its colours then glide there over ThemeProvider's
    // transition.
    static void switchTheme(bool dark)
    {
        SettingUtil::instance()->setBrightness(dark ? SettingUtil::AlwaysDark : SettingUtil::AlwaysLight);
        ThemeProvider::instance()->notify();
    }

    // Rows for a test run in the light and in the dark theme (a "dark" column).
    static void addThemeRows()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }

    void clickCentreOf(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        qml_register_types_Fotarium();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void init()
    {
        CustomCacheManager::instance()->emptyCache();
        m_server.resetRecords();
    }

    void cleanup() { m_window.reset(); }

    void thumbnailShowsAtOnceThenTheFullImage()
    {
        m_server.on(QStringLiteral("/thumb/1.jpg"), Response::bytes(TestImages::jpeg(QSize(60, 40), 3), "image/jpeg"));
        m_server.on(QStringLiteral("/big/1.jpg"),
                    Response::bytes(TestImages::jpeg(QSize(900, 600), 3), "image/jpeg").withDelay(1500));
        show(QStringLiteral("AlbumImageView { objectName: \"view\"; anchors.fill: parent; url: \"%1\"; previewUrl: \"%2\" }")
                 .arg(m_server.url(QStringLiteral("/big/1.jpg")).toString(),
                      m_server.url(QStringLiteral("/thumb/1.jpg")).toString())
                 .toUtf8());
        QQuickItem *view = find("view");
        QQuickItem *preview = find("imagePreview");
        QQuickItem *ring = find("imageProgress");
        QVERIFY(view && preview && ring);

        QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), 1400);
        QVERIFY(!view->property("ready").toBool());
        QVERIFY(ring->isVisible()); // the ring stays over the preview
        QCOMPARE(preview->width(), view->width()); // scaled up to the view

        QTRY_VERIFY_WITH_TIMEOUT(view->property("ready").toBool(), 5000);
        QVERIFY(!preview->isVisible());
        QVERIFY(!ring->isVisible());
    }

    // The ring's arc starts at the top and runs clockwise over a faint full circle; while the
    // amount is unknown a three-quarter arc turns and comes back upright when it stops.
    void progressRingDrawsItsShare()
    {
        show("Rectangle { anchors.fill: parent; color: 'white' }\n"
             "ProgressRing { objectName: 'ring'; x: 100; y: 100; width: 100; height: 100; strokeWidth: 10;"
             " color: 'blue'; indeterminate: false; value: 0.25 }");
        QQuickItem *ring = find("ring");
        QVERIFY(ring);
        // On the circle's line (radius 45 from the centre at 150, 150).
        const auto blueAt = [&](int x, int y) {
            const QColor colour = m_window->grabWindow().pixelColor(x, y);
            return colour.blue() - colour.red();
        };
        QTRY_VERIFY(blueAt(150, 105) > 200); // twelve o'clock: the arc's start
        QVERIFY(blueAt(195, 150) > 200);     // three o'clock: its end, a quarter on
        const int track = blueAt(105, 150);  // nine o'clock: the faint circle alone
        QVERIFY2(track > 20 && track < 120, qPrintable(QString::number(track)));
        QCOMPARE(blueAt(150, 150), 0);       // nothing inside

        ring->setProperty("indeterminate", true);
        QTRY_VERIFY(!qFuzzyIsNull(ring->rotation()));
        ring->setProperty("indeterminate", false);
        QCOMPARE(ring->rotation(), 0.0);
    }

    // Pages (fitted), thumbnails (cropped) and covers are decoded for the screen: a page at
    // the cheapest DCT scale that covers its view in device pixels, a cover at its tile's size
    // in device pixels; either way the picture takes the same place on screen.
    void decodedForTheDevicePixelRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("imageName");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("shown");
        QTest::addColumn<QSize>("decoded");
        const QString page = QStringLiteral("AlbumImageView { objectName: \"view\"; width: 500; height: 960; url: \"%1\" }");
        const QString thumbnail = QStringLiteral(
            "AlbumImageView { objectName: \"view\"; width: 110; height: 165; fillMode: Image.PreserveAspectCrop; url: \"%1\" }");
        const QString cover = QStringLiteral(
            "ImageCoverItem { objectName: \"view\"; width: 200; height: 300; showTitle: false; baseUrl: \"\"; coverUrl: \"%1\" }");
        QTest::addRow("page, ratio 1") << 1.0 << page << "albumImage" << QSize(1050, 1400) << QSizeF(500, 500 * 4.0 / 3)
                                       << QSize(525, 700);
        QTest::addRow("page, ratio 2") << 2.0 << page << "albumImage" << QSize(1050, 1400) << QSizeF(500, 500 * 4.0 / 3)
                                       << QSize(1050, 1400);
        QTest::addRow("thumbnail, ratio 1") << 1.0 << thumbnail << "albumImage" << QSize(1000, 1500) << QSizeF(110, 165)
                                            << QSize(125, 187);
        QTest::addRow("thumbnail, ratio 2") << 2.0 << thumbnail << "albumImage" << QSize(1000, 1500) << QSizeF(110, 165)
                                            << QSize(250, 375);
        QTest::addRow("cover, ratio 1") << 1.0 << cover << "coverImage" << QSize(400, 600) << QSizeF(200, 300) << QSize(200, 300);
        QTest::addRow("cover, ratio 2") << 2.0 << cover << "coverImage" << QSize(400, 600) << QSizeF(200, 300) << QSize(400, 600);
    }

    void decodedForTheDevicePixelRatio()
    {
        QFETCH(qreal, ratio);
        QFETCH(QString, element);
        QFETCH(QString, imageName);
        QFETCH(QSize, picture);
        QFETCH(QSizeF, shown);
        QFETCH(QSize, decoded);
        if (!qFuzzyCompare(qGuiApp->devicePixelRatio(), ratio)) {
            // The ratio belongs to the process: this row runs again in one started at it.
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("decodedForTheDevicePixelRatio:") + QString::fromUtf8(QTest::currentDataTag())});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TestAlbumImageView::decodedForTheDevicePixelRatio"), output.constData());
            return;
        }
        const QString path = QStringLiteral("/pixel-ratio/%1.jpg").arg(QString::fromUtf8(QTest::currentDataTag()).replace(' ', '_'));
        m_server.on(path, Response::bytes(TestImages::jpeg(picture, 5), "image/jpeg"));
        show(element.arg(m_server.url(path).toString()).toUtf8());
        QQuickItem *image = find(imageName.toLatin1().constData());
        QVERIFY(image);
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, 5000); // Image.Ready
        QCOMPARE(m_window->effectiveDevicePixelRatio(), ratio);
        QTRY_COMPARE(decodedSize(image), decoded);
        // Where it shows does not depend on the ratio.
        QCOMPARE(QSizeF(image->property("paintedWidth").toReal(), image->property("paintedHeight").toReal()).toSize(),
                 shown.toSize());
    }

    // A photograph shows upright by its EXIF orientation wherever an album picture is drawn,
    // with the upright shape: a grid's cover (the tile's look painted in), a viewer's page
    // (fitted: a picture on its side would be laid out tall) and the zoom view at 2x. WebP
    // decodes through Qt's plug-in in the same places.
    void uprightInEveryPlace_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QByteArray>("format");
        for (const char *place : {"tile", "page", "zoom"}) {
            for (int orientation = 1; orientation <= 8; ++orientation)
                QTest::addRow("%s, %d", place, orientation) << QString::fromLatin1(place) << orientation << QByteArray("JPEG");
            QTest::addRow("%s, webp", place) << QString::fromLatin1(place) << 1 << QByteArray("webp");
        }
    }

    void uprightInEveryPlace()
    {
        QFETCH(QString, place);
        QFETCH(int, orientation);
        QFETCH(QByteArray, format);
        // Upright 300 x 200, the shape of the 600 x 400 window.
        const QString path = QStringLiteral("/photo/%1-%2.%3").arg(place).arg(orientation).arg(QString::fromLatin1(format));
        m_server.on(path, Response::bytes(TestImages::orientedJpeg(QSize(300, 200), orientation, format.constData()),
                                          format == "webp" ? "image/webp" : "image/jpeg"));
        const QString url = m_server.url(path).toString();
        QList<QPointF> centres;
        QQuickItem *image = nullptr;
        if (place == QLatin1String("tile")) {
            show(QStringLiteral("ImageCoverItem { width: 150; height: 100; showTitle: false; baseUrl: \"\"; coverUrl: \"%1\" }")
                     .arg(url)
                     .toUtf8());
            QTRY_VERIFY_WITH_TIMEOUT((image = find("coverImage")) && image->property("status").toInt() == 1, 5000);
            centres = {{37, 25}, {112, 25}, {37, 75}, {112, 75}};
        } else if (place == QLatin1String("page")) {
            show(QStringLiteral("AlbumImageView { width: 300; height: 300; url: \"%1\" }").arg(url).toUtf8());
            QTRY_VERIFY_WITH_TIMEOUT((image = find("albumImage")) && image->property("status").toInt() == 1, 5000);
            // Fitted: 300 x 200, 50 from the top.
            QCOMPARE(QSizeF(image->property("paintedWidth").toReal(), image->property("paintedHeight").toReal()),
                     QSizeF(300, 200));
            centres = {{75, 100}, {225, 100}, {75, 200}, {225, 200}};
        } else {
            show(QStringLiteral("ZoomImage { objectName: \"zoom\"; imageUrl: \"%1\"; Component.onCompleted: open() }")
                     .arg(url)
                     .toUtf8());
            QQuickItem *layer = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((image = findItem(QStringLiteral("albumImage"))) && image->property("status").toInt() == 1,
                                     5000);
            QVERIFY((layer = findItem(QStringLiteral("zoomLayer"))));
            QTRY_COMPARE(layer->scale(), 2.0);
            QObject *popup = m_window->findChild<QObject *>(QStringLiteral("zoom"));
            QVERIFY(popup);
            QTRY_COMPARE(popup->property("opened").toBool(), true);
            // At 2x and centred, the quarters meet in the middle of the window.
            centres = {{150, 100}, {450, 100}, {150, 300}, {450, 300}};
        }
        QTRY_VERIFY2(quartersFault(centres).isEmpty(), qPrintable(quartersFault(centres)));
    }

    // The zoom view holds the whole picture at its fitted size and, once it rests, the part in
    // view decoded for the zoom in force: a camera's photograph on its side (2400 x 1600
    // upright) in the 600 x 400 window is decoded whole at 600 x 400, and at 2x and at 3x the
    // part in view at the window's size, drawn where it lies; back at 1x the part goes.
    void zoomViewSharpensThePartInView()
    {
        const QString path = QStringLiteral("/photo/zoom-detail.jpg");
        m_server.on(path, Response::bytes(TestImages::orientedJpeg(QSize(2400, 1600), 6), "image/jpeg"));
        show(QStringLiteral("ZoomImage { objectName: \"zoom\"; imageUrl: \"%1\"; Component.onCompleted: open() }")
                 .arg(m_server.url(path).toString())
                 .toUtf8());
        QObject *popup = m_window->findChild<QObject *>(QStringLiteral("zoom"));
        QVERIFY(popup);
        auto *controller = qobject_cast<ZoomImageController *>(popup->property("controller").value<QObject *>());
        QVERIFY(controller);
        QQuickItem *whole = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((whole = findItem(QStringLiteral("albumImage"))) && whole->property("status").toInt() == 1, 5000);
        QTRY_COMPARE(decodedSize(whole), QSize(600, 400));
        QQuickItem *detail = findItem(QStringLiteral("zoomDetail"));
        QVERIFY(detail);
        const QList<QPointF> centres{{150, 100}, {450, 100}, {150, 300}, {450, 300}};

        struct Step {
            qreal scale;
            QRectF share;
        };
        for (const Step &step : {Step{2.0, QRectF(0.25, 0.25, 0.5, 0.5)}, Step{3.0, QRectF(1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3)}}) {
            if (!qFuzzyCompare(controller->scale(), step.scale))
                controller->zoomBy(QPointF(300, 200), step.scale / controller->scale());
            QCOMPARE(controller->scale(), step.scale);
            QTRY_VERIFY_WITH_TIMEOUT(detail->isVisible() && detail->property("share").toRectF().width() < step.share.width() + 0.01
                                         && detail->property("share").toRectF().width() > step.share.width() - 0.01,
                                     5000);
            const QRectF share = detail->property("share").toRectF();
            QVERIFY2(std::abs(share.x() - step.share.x()) < 0.01 && std::abs(share.y() - step.share.y()) < 0.01,
                     qPrintable(QStringLiteral("%1 %2").arg(share.x()).arg(share.y())));
            // The window's worth of pixels, not the picture's.
            QTRY_COMPARE(decodedSize(detail), QSize(600, 400));
            // Laid where that part lies in the layer.
            QCOMPARE(detail->x(), 600 * share.x());
            QCOMPARE(detail->width(), 600 * share.width());
            QTRY_VERIFY2(quartersFault(centres).isEmpty(), qPrintable(quartersFault(centres)));
        }

        controller->onDoubleTap(); // to 1x: the whole picture is sharp enough
        QCOMPARE(controller->scale(), 1.0);
        QTRY_VERIFY(!detail->isVisible());
        QTRY_VERIFY2(quartersFault({{150, 100}, {450, 100}, {150, 300}, {450, 300}}).isEmpty(),
                     qPrintable(quartersFault(centres)));
    }

    // An answer that is no picture (an empty body, a page of text, a JPEG whose picture data
    // never starts) is asked for once: the page or tile made again for it (come back into view)
    // shows the broken-image sign at once, without a request; only its retry asks again.
    void undecodableAnswerIsAskedForOnce_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decoderRefuses");
        const QByteArray good = TestImages::jpeg(QSize(300, 200));
        const QByteArray header = good.left(good.indexOf("\xFF\xDA"));
        // The scan names a component the frame does not have: only the decoder finds out.
        QByteArray strayScan = good;
        strayScan[good.indexOf("\xFF\xDA") + 5] = char(9);
        for (const char *place : {"page", "tile"}) {
            QTest::addRow("%s, 0 bytes", place) << QString::fromLatin1(place) << QByteArray() << false;
            QTest::addRow("%s, HTML", place) << QString::fromLatin1(place)
                                             << QByteArray("<html><body>502 Bad Gateway</body></html>") << false;
            QTest::addRow("%s, headers only", place) << QString::fromLatin1(place) << header + QByteArray("\xFF\xD9", 2)
                                                     << false;
            QTest::addRow("%s, refused by the decoder", place) << QString::fromLatin1(place) << strayScan << true;
        }
    }

    void undecodableAnswerIsAskedForOnce()
    {
        QFETCH(QString, place);
        QFETCH(QByteArray, body);
        QFETCH(bool, decoderRefuses);
        // The Image says once that its picture could not be read.
        if (decoderRefuses)
            QmlWarningGuard::expect(QRegularExpression(QStringLiteral("the picture could not be read")));
        const QString path = QStringLiteral("/bad/%1.jpg").arg(QString::fromUtf8(QTest::currentDataTag()).replace(' ', '_').remove(','));
        m_server.on(path, Response::bytes(body, "image/jpeg"));
        const QString url = m_server.url(path).toString();
        const QByteArray qml = place == QLatin1String("page")
            ? QStringLiteral("AlbumImageView { objectName: \"view\"; anchors.fill: parent; url: \"%1\" }").arg(url).toUtf8()
            : QStringLiteral("ImageCoverItem { objectName: \"view\"; width: 150; height: 225; baseUrl: \"\"; coverUrl: \"%1\" }")
                  .arg(url)
                  .toUtf8();
        const char *failed = place == QLatin1String("page") ? "failed" : "showsError";
        show(qml);
        QTRY_VERIFY_WITH_TIMEOUT(find("view")->property(failed).toBool(), 5000);
        QCOMPARE(m_server.requestCount(path), 1);

        for (int again = 0; again < 2; ++again) {
            show(qml);
            QVERIFY(find("view")->property(failed).toBool()); // at once
            QTest::qWait(200);
            QCOMPARE(m_server.requestCount(path), 1);
        }

        // The retry asks once more and shows what comes.
        m_server.on(path, Response::bytes(TestImages::jpeg(QSize(300, 200)), "image/jpeg"));
        QQuickItem *retry = find(place == QLatin1String("page") ? "imageRetry" : "coverRetry");
        if (!retry)
            retry = findItem(QStringLiteral("coverRetry"));
        QVERIFY(retry && retry->isVisible());
        clickCentreOf(retry);
        QTRY_VERIFY_WITH_TIMEOUT(find("view")->property(place == QLatin1String("page") ? "ready" : "showsCover").toBool(), 5000);
        QVERIFY(!find("view")->property(failed).toBool());
        QCOMPARE(m_server.requestCount(path), 2);
    }

    // A JPEG cut short shows the part that arrived with a small broken-image sign in the corner
    // of the picture (the big sign stays away); the file is not asked for again when the page
    // comes back, and the sign's tap fetches it anew. A cover cut short shows its own small sign.
    void truncatedJpegShowsWhatArrived()
    {
        const QByteArray whole = TestImages::orientedJpeg(QSize(300, 200), 1);
        const QString path = QStringLiteral("/cut/page.jpg");
        m_server.on(path, Response::bytes(whole.left(whole.size() * 3 / 5), "image/jpeg"));
        const QString url = m_server.url(path).toString();
        const QByteArray qml = QStringLiteral("AlbumImageView { objectName: \"view\"; width: 300; height: 300; url: \"%1\" }")
                                   .arg(url)
                                   .toUtf8();
        show(qml);
        QQuickItem *view = find("view");
        QTRY_VERIFY_WITH_TIMEOUT(view->property("ready").toBool(), 5000);
        QVERIFY(view->property("incomplete").toBool());
        QVERIFY(!view->property("failed").toBool());
        QVERIFY(!find("brokenImage")->isVisible());
        QQuickItem *sign = nullptr;
        QTRY_VERIFY((sign = findItem(QStringLiteral("incompleteImage"))));
        // Small, inside the bottom right corner of the picture (300 x 200 from y 50).
        const QRectF signRect = sign->mapRectToScene(QRectF(0, 0, sign->width(), sign->height()));
        QVERIFY2(signRect.width() <= 32 && signRect.right() <= 300 && signRect.bottom() <= 250
                     && signRect.left() > 200 && signRect.top() > 150,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(signRect.x()).arg(signRect.y()).arg(signRect.width()).arg(signRect.height())));
        // The top half arrived.
        QTRY_VERIFY2(quartersFault({{75, 100}, {225, 100}, {75, 100}, {225, 100}}).contains(QLatin1String("quarter 2")),
                     "the top quarters should show");
        QCOMPARE(m_server.requestCount(path), 1);

        show(qml);
        QTRY_VERIFY_WITH_TIMEOUT(find("view")->property("incomplete").toBool(), 5000);
        QCOMPARE(m_server.requestCount(path), 1);

        m_server.on(path, Response::bytes(whole, "image/jpeg"));
        QTRY_VERIFY((sign = findItem(QStringLiteral("incompleteRetry"))));
        clickCentreOf(sign);
        QTRY_VERIFY_WITH_TIMEOUT(find("view")->property("ready").toBool() && !find("view")->property("incomplete").toBool(), 5000);
        QCOMPARE(m_server.requestCount(path), 2);
        QTRY_VERIFY2(quartersFault({{75, 100}, {225, 100}, {75, 200}, {225, 200}}).isEmpty(),
                     qPrintable(quartersFault({{75, 100}, {225, 100}, {75, 200}, {225, 200}})));

        const QString coverPath = QStringLiteral("/cut/cover.jpg");
        m_server.on(coverPath, Response::bytes(whole.left(whole.size() * 3 / 5), "image/jpeg"));
        show(QStringLiteral("ImageCoverItem { objectName: \"tile\"; width: 150; height: 100; showTitle: false; baseUrl: \"\"; coverUrl: \"%1\" }")
                 .arg(m_server.url(coverPath).toString())
                 .toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(find("tile")->property("showsIncomplete").toBool(), 5000);
        QTRY_VERIFY(findItem(QStringLiteral("coverIncomplete")));
        QVERIFY(!find("tile")->property("showsError").toBool());
    }

    void failedImageIsFetchedAgainOnATap()
    {
        m_server.on(QStringLiteral("/big/2.jpg"), Response::json(503, "{}"));
        show(QStringLiteral("AlbumImageView { objectName: \"view\"; anchors.fill: parent; url: \"%1\" }")
                 .arg(m_server.url(QStringLiteral("/big/2.jpg")).toString())
                 .toUtf8());
        QQuickItem *view = find("view");
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("failed").toBool(), 5000);
        QQuickItem *retry = find("imageRetry");
        QVERIFY(retry && retry->isVisible());

        m_server.on(QStringLiteral("/big/2.jpg"), Response::bytes(TestImages::jpeg(QSize(300, 200)), "image/jpeg"));
        clickCentreOf(retry);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("ready").toBool(), 5000);
        QCOMPARE(m_server.requestCount(QStringLiteral("/big/2.jpg")), 2);
    }

    void failedCoverIsFetchedAgainOnATap()
    {
        m_server.on(QStringLiteral("/cover/3.jpg"), Response::bytes("<html>busy</html>", "image/jpeg"));
        show(QStringLiteral("ImageCoverItem { objectName: \"tile\"; width: 200; height: 300; baseUrl: \"%1\"; coverUrl: \"/cover/3.jpg\" }")
                 .arg(m_server.baseUrl().toString())
                 .toUtf8());
        QQuickItem *tile = find("tile");
        QVERIFY(tile);
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsError").toBool(), 5000);
        QCOMPARE(CustomCacheManager::instance()->fileCount(), 0);

        m_server.on(QStringLiteral("/cover/3.jpg"), Response::bytes(TestImages::jpeg(QSize(100, 150)), "image/jpeg"));
        QVERIFY(find("coverRetry"));
        clickCentreOf(find("coverRetry"));
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool(), 5000);
        QVERIFY(!tile->property("showsError").toBool());
    }

    // While the cover comes over the network the tile shows a ring in its middle, and neither
    // the broken-image sign nor the retry button; the ring goes once the cover shows.
    void coverShowsARingOnlyWhileItDownloads()
    {
        m_server.on(QStringLiteral("/cover/slow.jpg"),
                    Response::bytes(TestImages::jpeg(QSize(100, 150)), "image/jpeg").withDelay(1500));
        show(QStringLiteral("ImageCoverItem { objectName: \"tile\"; x: 20; y: 30; width: 200; height: 300;"
                            " baseUrl: \"%1\"; coverUrl: \"/cover/slow.jpg\" }")
                 .arg(m_server.baseUrl().toString())
                 .toUtf8());
        QQuickItem *tile = find("tile");
        QVERIFY(tile);
        QQuickItem *ring = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ring = find("coverProgress")) && ring->isVisible(), 1000);
        QCOMPARE(ring->width(), 80.0); // 0.4 of the tile's shorter side
        const QPointF ringCentre = ring->mapToScene(QPointF(ring->width() / 2, ring->height() / 2));
        QCOMPARE(ringCentre, tile->mapToScene(QPointF(100, 150)));
        QVERIFY(!find("coverError"));
        QVERIFY(!find("coverRetry"));

        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool(), 5000);
        QTRY_VERIFY(!find("coverProgress"));
        QVERIFY(!tile->property("showsError").toBool());
    }

    // While its cover downloads, a tile's title sits on its scrim over the grid's placeholder
    // and reads as well as on the page, in both themes.
    void titleReadsWhileItsCoverDownloads_data()
    {
        addThemeRows();
    }

    void titleReadsWhileItsCoverDownloads()
    {
        QFETCH(bool, dark);
        switchTheme(dark);
        QTRY_VERIFY(!ThemeProvider::instance()->gliding());
        m_server.on(QStringLiteral("/cover/titled-slow.jpg"),
                    Response::bytes(TestImages::jpeg(QSize(100, 150)), "image/jpeg").withDelay(1500));
        show(QStringLiteral(R"(
            Rectangle {
                anchors.fill: parent
                color: ThemeProvider.background
                // The grid's placeholder under a tile whose cover is not shown yet.
                Rectangle {
                    x: 20; y: 30; width: 200; height: 300; radius: 4
                    color: ThemeProvider.dark ? "#1AFFFFFF" : "#0F000000"
                }
                ImageCoverItem {
                    objectName: "tile"
                    x: 20; y: 30; width: 200; height: 300
                    title: "秀人网 第一千二百期 海边的午后 高清写真全集"
                    baseUrl: "%1"
                    coverUrl: "/cover/titled-slow.jpg"
                }
            })")
                 .arg(m_server.baseUrl().toString())
                 .toUtf8());
        QQuickItem *tile = find("tile");
        QVERIFY(tile);
        QTRY_VERIFY_WITH_TIMEOUT(find("coverProgress"), 2000);
        QQuickItem *scrim = tile->findChild<QQuickItem *>(QStringLiteral("coverTitleScrim"));
        QVERIFY(scrim && scrim->isVisible());
        QCOMPARE(scrim->width(), tile->width());
        QCOMPARE(scrim->height(), tile->property("scrimHeight").toReal());
        int checked = 0;
        const auto faint = ContrastAudit::audit(m_window.get(), ContrastAudit::kMinimumRatio, &checked);
        QVERIFY(checked > 0);
        QVERIFY2(faint.isEmpty(), qPrintable(ContrastAudit::describe(faint)));
        // Done before the next test, which counts the cache's free download slots.
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool(), 6000);
    }

    // A tile is built in slices (a grid defers its tiles): at no step of its building does its
    // title show without what keeps it readable over the placeholder.
    void titleNeverShowsWithoutItsScrimWhileTheTileIsBuilt()
    {
        struct StepByStep : QQmlIncubationController {
            void step() { incubateFor(0); }
        } controller;
        QQmlIncubationController *previous = m_engine->incubationController();
        m_engine->setIncubationController(&controller);
        auto restore = qScopeGuard([&] { m_engine->setIncubationController(previous); });
        m_server.on(QStringLiteral("/cover/built-slowly.jpg"),
                    Response::bytes(TestImages::jpeg(QSize(100, 150)), "image/jpeg").withDelay(1500));
        show(QStringLiteral(R"(
            Loader {
                objectName: "slot"
                x: 20; y: 30; width: 200; height: 300
                asynchronous: true
                sourceComponent: ImageCoverItem {
                    title: "秀人网 第一千二百期 海边的午后 高清写真全集"
                    baseUrl: "%1"
                    coverUrl: "/cover/built-slowly.jpg"
                }
            })")
                 .arg(m_server.baseUrl().toString())
                 .toUtf8());
        QQuickItem *slot = find("slot");
        QVERIFY(slot);
        int steps = 0;
        while (slot->property("status").toInt() != 1 /* Loader.Ready */ && steps < 10000) {
            controller.step();
            ++steps;
            auto *title = slot->findChild<QQuickItem *>(QStringLiteral("coverTitle"));
            if (!title || !title->isVisible() || title->property("text").toString().isEmpty())
                continue;
            auto *scrim = slot->findChild<QQuickItem *>(QStringLiteral("coverTitleScrim"));
            QVERIFY2(scrim && scrim->isVisible() && scrim->height() > 0,
                     qPrintable(QStringLiteral("step %1: the title shows without its scrim").arg(steps)));
        }
        QCOMPARE(slot->property("status").toInt(), 1);
        QVERIFY(steps > 1); // built in more than one step
        // Done before the next test, which counts the cache's free download slots.
        auto *tile = slot->property("item").value<QQuickItem *>();
        QVERIFY(tile);
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool(), 6000);
    }

    // A cover that waits for a free download slot shows the ring, indeterminate, from the
    // start (the person sees something on its way), keeps that one ring through its download
    // and at no moment shows the broken-image sign: the tile's parts are made only when shown,
    // so a part made by mistake and dropped at once is never seen on screen but costs a tile
    // a Material button and an icon each time.
    void waitingCoverShowsTheRingAndNeverTheFailedParts()
    {
        const int downloadSlots = 10; // the cache's downloads at once
        QByteArray row = "Row {\n";
        for (int i = 0; i <= downloadSlots; ++i) {
            const QString path = QStringLiteral("/cover/queue/%1.jpg").arg(i);
            m_server.on(path, Response::bytes(TestImages::jpeg(QSize(100, 150)), "image/jpeg").withDelay(600));
            row += QStringLiteral("ImageCoverItem { objectName: \"tile%1\"; width: 40; height: 60; baseUrl: \"%2\"; coverUrl: \"%3\" }\n")
                         .arg(i)
                         .arg(m_server.baseUrl().toString(), path)
                         .toUtf8();
        }
        show(row + "}");
        QList<QQuickItem *> tiles;
        for (int i = 0; i <= downloadSlots; ++i) {
            tiles << find(QStringLiteral("tile%1").arg(i).toLatin1().constData());
            QVERIFY(tiles.last());
        }
        const auto onTheNetwork = [](QQuickItem *t) {
            auto *download = t->property("download").value<QObject *>();
            return download && download->property("downloading").toBool();
        };
        QTRY_COMPARE(std::count_if(tiles.cbegin(), tiles.cend(), onTheNetwork), downloadSlots);
        // The one tile whose download waits shows the ring too.
        QQuickItem *last = *std::find_if(tiles.cbegin(), tiles.cend(), [&](QQuickItem *t) { return !onTheNetwork(t); });
        QVERIFY(last->property("busy").toBool());
        auto *part = last->findChild<QObject *>(QStringLiteral("coverStatePart"));
        QVERIFY(part);
        auto *ring = part->property("item").value<QQuickItem *>();
        QVERIFY(ring && ring->objectName() == QStringLiteral("coverProgress") && ring->isVisible());
        QVERIFY(ring->property("indeterminate").toBool());
        m_partsMade.clear();
        QVERIFY(connect(part, SIGNAL(itemChanged()), this, SLOT(notePartMade())));
        QVERIFY(!last->property("showsError").toBool());

        QTRY_VERIFY_WITH_TIMEOUT(last->property("showsCover").toBool(), 10000);
        QCOMPARE(m_partsMade, QStringList({QStringLiteral("none")}));
    }

    // A grid with covers slower than the cache's download slots: every tile in view shows a
    // ring, those whose download waits for a slot as well as those on the network (the last
    // tiles of a row used to show nothing while they waited).
    void everyTileInViewShowsARingWhileItsCoverComes()
    {
        const int albums = 40;
        QList<AlbumEntry> entries;
        for (int i = 0; i < albums; ++i) {
            const QString path = QStringLiteral("/late/%1.jpg").arg(i);
            m_server.on(path, Response::bytes(TestImages::jpeg(QSize(40, 60), i), "image/jpeg").withDelay(1500));
            entries << AlbumEntry{1, 21000 + i, QStringLiteral("图集 %1").arg(i).toUtf8(), path.toUtf8()};
        }
        const QString base = m_server.baseUrl().toString();
        ServerInfo::instance()->setImageBases(base, base, base);
        show("AlbumGrid { objectName: \"grid\"; anchors.fill: parent; preparedAhead: 0 }");
        QQuickItem *grid = find("grid");
        QVERIFY(grid);
        auto *model = new AlbumListModel(m_window.get());
        model->setEntries(entries);
        model->setStatus(AlbumListModel::Ready);
        grid->setProperty("albumModel", QVariant::fromValue<QObject *>(model));
        auto *view = qobject_cast<QQuickItem *>(grid->property("view").value<QObject *>());
        QVERIFY(view);
        QList<QQuickItem *> tiles;
        const auto tilesInView = [&] {
            tiles.clear();
            findAll(view, QStringLiteral("coverTile"), &tiles);
            tiles.erase(std::remove_if(tiles.begin(), tiles.end(), [&](QQuickItem *t) {
                            const QPointF top = t->mapToItem(view, QPointF(0, 0));
                            return top.y() >= view->height();
                        }),
                        tiles.end());
            return tiles.size();
        };
        // More tiles in view than downloads at once.
        QTRY_VERIFY(tilesInView() > 10);
        QTRY_VERIFY(std::all_of(tiles.cbegin(), tiles.cend(), [](QQuickItem *t) {
            auto *ring = t->findChild<QQuickItem *>(QStringLiteral("coverProgress"));
            return ring && ring->isVisible() && ring->width() > 0;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(tiles.cbegin(), tiles.cend(), [](QQuickItem *t) {
            return t->property("showsCover").toBool();
        }), 20000);
    }

    // Until a tile is built, its cell shows the placeholder: a ring centred in a box of the
    // grid's placeholder height (200 pixels, or a quarter of the window height in the
    // recommendation grid), centred on the tile.
    void placeholderStandsInWhileTheTileIsBuilt_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<qreal>("boxHeight");
        QTest::addRow("200-pixel box") << QByteArray() << 200.0;
        QTest::addRow("a quarter of the window height") << QByteArray("placeholderHeight: 0.25 * 400") << 100.0;
    }

    void placeholderStandsInWhileTheTileIsBuilt()
    {
        QFETCH(QByteArray, settings);
        QFETCH(qreal, boxHeight);
        struct Held : QQmlIncubationController {
            void step() { incubateFor(5); }
        } controller;
        QQmlIncubationController *previous = m_engine->incubationController();
        m_engine->setIncubationController(&controller);
        auto restore = qScopeGuard([&] { m_engine->setIncubationController(previous); });
        m_server.on(QStringLiteral("/p.jpg"), Response::bytes(TestImages::jpeg(QSize(40, 60)), "image/jpeg"));
        QList<AlbumEntry> entries;
        for (int i = 0; i < 12; ++i)
            entries << AlbumEntry{1, 22000 + i, QStringLiteral("图集 %1").arg(i).toUtf8(), "/p.jpg"};
        const QString base = m_server.baseUrl().toString();
        ServerInfo::instance()->setImageBases(base, base, base);
        show("AlbumGrid { objectName: \"grid\"; anchors.fill: parent; " + settings + " }");
        QQuickItem *grid = find("grid");
        QVERIFY(grid);
        auto *model = new AlbumListModel(m_window.get());
        model->setEntries(entries);
        model->setStatus(AlbumListModel::Ready);
        grid->setProperty("albumModel", QVariant::fromValue<QObject *>(model));
        auto *view = qobject_cast<QQuickItem *>(grid->property("view").value<QObject *>());
        QTRY_COMPARE(view->property("count").toInt(), 12);

        QList<QQuickItem *> rings;
        QTRY_VERIFY((rings.clear(), findAll(view, QStringLiteral("tilePlaceholderRing"), &rings), rings.size() == 12));
        const qreal tileWidth = grid->property("tileWidth").toReal();
        const qreal tileHeight = grid->property("tileHeight").toReal();
        for (QQuickItem *ring : std::as_const(rings)) {
            QQuickItem *box = ring->parentItem();
            QCOMPARE(box->objectName(), QStringLiteral("tilePlaceholder"));
            QCOMPARE(box->height(), boxHeight);
            QCOMPARE(box->width(), tileWidth);
            QCOMPARE(box->y() + box->height() / 2, tileHeight / 2);
            QVERIFY(ring->isVisible());
            QVERIFY(ring->property("indeterminate").toBool());
            QVERIFY(qAbs(ring->x() + ring->width() / 2 - box->width() / 2) <= 1);
            QVERIFY(qAbs(ring->y() + ring->height() / 2 - box->height() / 2) <= 1);
            QVERIFY(ring->width() > 0);
        }
        QList<QQuickItem *> built;
        findAll(view, QStringLiteral("albumTile"), &built);
        QCOMPARE(built.size(), 0);

        // Built, the tiles replace their placeholders.
        for (int i = 0; i < 10000; ++i) {
            controller.step();
            built.clear();
            findAll(view, QStringLiteral("albumTile"), &built);
            if (built.size() == 12)
                break;
        }
        QCOMPARE(built.size(), 12);
        QTRY_VERIFY((rings.clear(), findAll(view, QStringLiteral("tilePlaceholderRing"), &rings), rings.isEmpty()));
    }

    // Tile builds waiting their turn are capped at twice a screenful of covers: a grid that
    // prepares far more cells than that builds them in turns, and every one gets built.
    void waitingTileBuildsAreCapped()
    {
        struct Held : QQmlIncubationController {
            void step() { incubateFor(2); }
        } controller;
        QQmlIncubationController *previous = m_engine->incubationController();
        m_engine->setIncubationController(&controller);
        auto restore = qScopeGuard([&] { m_engine->setIncubationController(previous); });
        m_server.on(QStringLiteral("/q.jpg"), Response::bytes(TestImages::jpeg(QSize(40, 60)), "image/jpeg"));
        const int albums = 300;
        QList<AlbumEntry> entries;
        for (int i = 0; i < albums; ++i)
            entries << AlbumEntry{1, 23000 + i, QStringLiteral("图集 %1").arg(i).toUtf8(), "/q.jpg"};
        const QString base = m_server.baseUrl().toString();
        ServerInfo::instance()->setImageBases(base, base, base);
        // Cells prepared twenty window heights ahead: far more cells than the cap.
        show("AlbumGrid { objectName: \"grid\"; anchors.fill: parent; preparedAhead: 20 * 400 }");
        QQuickItem *grid = find("grid");
        QVERIFY(grid);
        const int limit = grid->property("buildLimit").toInt();
        QCOMPARE(limit, 2 * AppGlobal::instance()->coverCountWholeScreen());
        auto *model = new AlbumListModel(m_window.get());
        model->setEntries(entries);
        model->setStatus(AlbumListModel::Ready);
        grid->setProperty("albumModel", QVariant::fromValue<QObject *>(model));
        auto *view = qobject_cast<QQuickItem *>(grid->property("view").value<QObject *>());
        QTRY_COMPARE(view->property("count").toInt(), albums);
        // The view makes the cells it prepares ahead through the same slices as the tiles.
        auto *content = view->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        int most = 0;
        bool queued = false;
        QList<QQuickItem *> built;
        for (int i = 0; i < 20000; ++i) {
            controller.step();
            most = qMax(most, grid->property("buildsWaiting").toInt());
            if (i % 10 != 0)
                continue;
            QTest::qWait(1); // the view lays out and makes cells as frames come
            int cells = 0;
            int waitingTheirTurn = 0;
            for (QQuickItem *cell : content->childItems()) {
                if (!cell->property("buildGranted").isValid())
                    continue;
                ++cells;
                waitingTheirTurn += cell->property("buildGranted").toBool() ? 0 : 1;
            }
            // Cells wait for a turn only while every turn is taken.
            if (waitingTheirTurn > 0) {
                queued = true;
                QCOMPARE(grid->property("buildsWaiting").toInt(), limit);
            }
            built.clear();
            findAll(view, QStringLiteral("albumTile"), &built);
            if (cells == albums && built.size() == albums)
                break;
        }
        QVERIFY(queued);
        QCOMPARE(most, limit);
        QCOMPARE(built.size(), albums);
        QCOMPARE(grid->property("buildsWaiting").toInt(), 0);
    }

    // Pressing a tile shows at once that it was pressed; letting go takes the feedback away.
    void pressedTileGivesFeedback()
    {
        m_server.on(QStringLiteral("/r.jpg"), Response::bytes(TestImages::jpeg(QSize(40, 60)), "image/jpeg"));
        const QString base = m_server.baseUrl().toString();
        ServerInfo::instance()->setImageBases(base, base, base);
        show("AlbumGrid { objectName: \"grid\"; anchors.fill: parent; deferTiles: false }");
        QQuickItem *grid = find("grid");
        auto *model = new AlbumListModel(m_window.get());
        model->setEntries({AlbumEntry{1, 24000, "按下", "/r.jpg"}});
        model->setStatus(AlbumListModel::Ready);
        grid->setProperty("albumModel", QVariant::fromValue<QObject *>(model));
        auto *view = qobject_cast<QQuickItem *>(grid->property("view").value<QObject *>());
        QList<QQuickItem *> tiles;
        QTRY_VERIFY((tiles.clear(), findAll(view, QStringLiteral("albumTile"), &tiles), tiles.size() == 1));
        QQuickItem *tile = tiles.first();
        // The feedback is made at the press and dropped once it has faded.
        const auto shownFeedback = [tile]() -> QQuickItem * {
            auto *feedback = tile->findChild<QQuickItem *>(QStringLiteral("tilePressFeedback"));
            return feedback && feedback->isVisible() ? feedback : nullptr;
        };
        QVERIFY(!shownFeedback());
        QSignalSpy pushed(RouteManager::instance(), &RouteManager::pushRequested);
        const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
        // Every press shows it, the first and those after it.
        for (int press = 1; press <= 2; ++press) {
            QTest::mousePress(m_window.get(), Qt::LeftButton, {}, centre);
            QTRY_VERIFY(shownFeedback() && shownFeedback()->opacity() > 0.1);
            QCOMPARE(shownFeedback()->width(), tile->width());
            QCOMPARE(shownFeedback()->height(), tile->height());
            QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, centre);
            QTRY_VERIFY(!shownFeedback());
            QTRY_VERIFY(!tile->findChild<QQuickItem *>(QStringLiteral("tilePressFeedback")));
            QCOMPARE(pushed.count(), press);
        }
    }

    // A built tile without its cover stands on the grid's faint backdrop: while the cover
    // downloads, and for good once it failed; a shown cover leaves none under it.
    void backdropStandsUnderATileWithoutItsCover_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addRow("cover arriving") << false;
        QTest::addRow("cover failed") << true;
    }

    void backdropStandsUnderATileWithoutItsCover()
    {
        QFETCH(bool, fails);
        const QString path = fails ? QStringLiteral("/cover/backdrop-broken.jpg") : QStringLiteral("/cover/backdrop-slow.jpg");
        m_server.on(path, fails ? Response::json(404, "{}")
                                : Response::bytes(TestImages::jpeg(QSize(40, 60)), "image/jpeg").withDelay(800));
        const QString base = m_server.baseUrl().toString();
        ServerInfo::instance()->setImageBases(base, base, base);
        show("AlbumGrid { objectName: \"grid\"; anchors.fill: parent; deferTiles: false }");
        QQuickItem *grid = find("grid");
        auto *model = new AlbumListModel(m_window.get());
        model->setEntries({AlbumEntry{1, 24100 + int(fails), "底色", path.toUtf8()}});
        model->setStatus(AlbumListModel::Ready);
        grid->setProperty("albumModel", QVariant::fromValue<QObject *>(model));
        auto *view = qobject_cast<QQuickItem *>(grid->property("view").value<QObject *>());
        QList<QQuickItem *> found;
        const auto backdrop = [&]() -> QQuickItem * {
            found.clear();
            findAll(view, QStringLiteral("tileBackdrop"), &found);
            return found.size() == 1 && found.first()->isVisible() ? found.first() : nullptr;
        };
        QTRY_VERIFY(backdrop());
        QCOMPARE(backdrop()->width(), grid->property("tileWidth").toReal());
        QCOMPARE(backdrop()->height(), grid->property("tileHeight").toReal());
        QList<QQuickItem *> tiles;
        QTRY_VERIFY((tiles.clear(), findAll(view, QStringLiteral("coverTile"), &tiles), tiles.size() == 1));
        QQuickItem *tile = tiles.first();
        // In the tile's place.
        QVERIFY(backdrop()->mapToScene(QPointF()) == tile->mapToScene(QPointF()));
        if (fails) {
            QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsError").toBool(), 5000);
            QTest::qWait(50);
            QVERIFY(backdrop());
        } else {
            QVERIFY(!tile->property("showsCover").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool(), 5000);
            QTRY_VERIFY((found.clear(), findAll(view, QStringLiteral("tileBackdrop"), &found), found.isEmpty()));
        }
    }

    // A tile whose cover failed still opens its album wherever it is tapped, the broken-image
    // sign included; only the small corner button fetches the cover again.
    void failedTileOpensItsAlbum_data()
    {
        QTest::addColumn<QPointF>("where"); // share of the tile's width and height
        QTest::addRow("on the broken-image sign") << QPointF(0.5, 0.5);
        QTest::addRow("near the top") << QPointF(0.3, 0.1);
        QTest::addRow("over the title") << QPointF(0.5, 0.95);
    }

    void failedTileOpensItsAlbum()
    {
        QFETCH(QPointF, where);
        m_server.on(QStringLiteral("/cover/broken.jpg"), Response::json(404, "{}"));
        const QString base = m_server.baseUrl().toString();
        ServerInfo::instance()->setImageBases(base, base, base);
        show("AlbumGrid { objectName: \"grid\"; anchors.fill: parent; deferTiles: false }");
        QQuickItem *grid = find("grid");
        QVERIFY(grid);
        auto *model = new AlbumListModel(m_window.get());
        model->setEntries({AlbumEntry{3, 40001, "坏封面", "/cover/broken.jpg"}});
        model->setStatus(AlbumListModel::Ready);
        grid->setProperty("albumModel", QVariant::fromValue<QObject *>(model));

        const std::function<QQuickItem *(QQuickItem *, const QString &)> below = [&](QQuickItem *root, const QString &name) -> QQuickItem * {
            for (QQuickItem *child : root->childItems()) {
                if (child->objectName() == name)
                    return child;
                if (QQuickItem *found = below(child, name))
                    return found;
            }
            return nullptr;
        };
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = below(grid, QStringLiteral("coverTile"))));
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsError").toBool(), 5000);
        QQuickItem *retry = below(tile, QStringLiteral("coverRetry"));
        QVERIFY(retry && retry->isVisible());
        // The retry button is a small corner of the tile.
        QVERIFY(retry->width() * retry->height() < tile->width() * tile->height() / 8);
        const int coverRequests = m_server.requestCount(QStringLiteral("/cover/broken.jpg"));

        QSignalSpy pushed(RouteManager::instance(), &RouteManager::pushRequested);
        const QPointF point = tile->mapToScene(QPointF(where.x() * tile->width(), where.y() * tile->height()));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, point.toPoint());
        QTRY_COMPARE(pushed.count(), 1);
        const QVariantMap route = pushed.first().first().toMap();
        QCOMPARE(route.value(QStringLiteral("arguments")).toMap().value(QStringLiteral("imageId")).toInt(), 40001);
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount(QStringLiteral("/cover/broken.jpg")), coverRequests);

        // The corner button fetches the cover again and opens nothing.
        pushed.clear();
        clickCentreOf(retry);
        QTRY_COMPARE(m_server.requestCount(QStringLiteral("/cover/broken.jpg")), coverRequests + 1);
        QCOMPARE(pushed.count(), 0);
    }

    // A slow image server and more covers than may download at once: the covers in view
    // reach the server first, the top ones first, and those prepared below the view after them.
    void coversInViewAreFetchedFirst()
    {
        const int albums = 120;
        QList<AlbumEntry> entries;
        for (int i = 0; i < albums; ++i) {
            const QString path = QStringLiteral("/slow/%1.jpg").arg(i);
            m_server.on(path, Response::bytes(TestImages::jpeg(QSize(40, 60), i), "image/jpeg").withDelay(400));
            entries << AlbumEntry{1, 20000 + i, QStringLiteral("图集 %1").arg(i).toUtf8(), path.toUtf8()};
        }
        QList<int> arrived;
        QObject listening; // the recording ends with this function
        connect(&m_server, &LoopbackHttpServer::requestReceived, &listening, [&](const QString &path) {
            if (path.startsWith(QLatin1String("/slow/")))
                arrived << path.section(QLatin1Char('/'), 2).section(QLatin1Char('.'), 0, 0).toInt();
        });
        const QString base = m_server.baseUrl().toString();
        ServerInfo::instance()->setImageBases(base, base, base);
        show("AlbumGrid { objectName: \"grid\"; anchors.fill: parent }");
        QQuickItem *grid = find("grid");
        QVERIFY(grid);
        auto *model = new AlbumListModel(m_window.get()); // goes with the window
        model->setEntries(entries);
        grid->setProperty("albumModel", QVariant::fromValue<QObject *>(model));
        auto *view = qobject_cast<QQuickItem *>(grid->property("view").value<QObject *>());
        QVERIFY(view);
        QTRY_VERIFY(view->property("count").toInt() == albums);

        // The rows that show (a row cut by the bottom edge shows too).
        const int columns = int((view->width() + 0.5) / view->property("cellWidth").toReal());
        const int rowsInView = int(std::ceil(view->height() / view->property("cellHeight").toReal()));
        const int inView = qMin(albums, rowsInView * columns);
        QVERIFY(inView > 10 && inView < albums);
        QTRY_VERIFY_WITH_TIMEOUT(arrived.size() > inView, 30000);
        const QList<int> order = arrived;

        // The first downloads are the first covers in reading order (they run side by side, so
        // they may reach the server in any order among themselves).
        QList<int> first = order.mid(0, 10);
        std::sort(first.begin(), first.end());
        QCOMPARE(first, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        for (int k = 0; k < inView; ++k)
            QVERIFY2(order.at(k) < inView, qPrintable(QStringLiteral("request %1 was for cover %2, below the view")
                                                           .arg(k).arg(order.at(k))));
    }

    // The keyboard's frame goes round the current album of a grid and never round the end
    // cell ("到底了"), also when the list is empty and that cell is all there is.
    void focusFrameNeverOnTheEndCell_data()
    {
        QTest::addColumn<int>("albums");
        QTest::addRow("empty list") << 0;
        QTest::addRow("end cell in the first row") << 4;
        QTest::addRow("end cell below") << 12;
    }

    void focusFrameNeverOnTheEndCell()
    {
        QFETCH(int, albums);
        m_server.on(QStringLiteral("/f.jpg"), Response::bytes(TestImages::jpeg(QSize(40, 60)), "image/jpeg"));
        QList<AlbumEntry> entries;
        for (int i = 0; i < albums; ++i)
            entries << AlbumEntry{1, 30000 + i, QStringLiteral("图集 %1").arg(i).toUtf8(), "/f.jpg"};
        const QString base = m_server.baseUrl().toString();
        ServerInfo::instance()->setImageBases(base, base, base);
        show("AlbumGrid { objectName: \"grid\"; anchors.fill: parent; deferTiles: false }");
        QQuickItem *grid = find("grid");
        QVERIFY(grid);
        auto *model = new AlbumListModel(m_window.get());
        model->setHasFooter(true);
        model->setFixedFooterText(QStringLiteral("到底了"));
        model->setEntries(entries);
        model->setStatus(AlbumListModel::Ready);
        grid->setProperty("albumModel", QVariant::fromValue<QObject *>(model));
        auto *view = qobject_cast<QQuickItem *>(grid->property("view").value<QObject *>());
        QVERIFY(view);
        QTRY_COMPARE(view->property("count").toInt(), albums + 1);
        view->forceActiveFocus();
        QTRY_VERIFY(view->hasActiveFocus());

        const auto frameShown = [&] {
            auto *frame = view->property("highlightItem").value<QQuickItem *>();
            if (!frame || !frame->isVisible() || frame->opacity() <= 0)
                return false;
            QObject *border = frame->property("border").value<QObject *>();
            return border && border->property("width").toReal() > 0;
        };
        const Qt::Key keys[] = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                                Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                                Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up};
        for (Qt::Key key : keys) {
            QTest::keyClick(m_window.get(), key);
            QTest::qWait(20);
            const int current = view->property("currentIndex").toInt();
            if (albums == 0) {
                QVERIFY2(!frameShown(), "a frame round the end cell of an empty list");
                continue;
            }
            QVERIFY2(current >= 0 && current < albums, qPrintable(QStringLiteral("current cell %1 of %2 albums").arg(current).arg(albums)));
            QVERIFY(frameShown());
            // The frame sits on the current album's cell.
            auto *frame = view->property("highlightItem").value<QQuickItem *>();
            auto *cell = view->property("currentItem").value<QQuickItem *>();
            QVERIFY(cell);
            QTRY_COMPARE(frame->position(), cell->position());
        }
        // Without the keyboard focus no frame is drawn.
        grid->setFocus(false);
        view->setFocus(false);
        m_window->contentItem()->forceActiveFocus();
        QTRY_VERIFY(!view->hasActiveFocus());
        QVERIFY(!frameShown());
    }

    // A tile whose album has no cover path asks nothing of the image server (the bare cover
    // address could only answer 404) and shows the broken-image sign at once.
    void emptyCoverPathAsksNothing()
    {
        m_server.on(QStringLiteral("/covers"), Response::json(404, "{}"));
        show(QStringLiteral("ImageCoverItem { objectName: \"tile\"; width: 200; height: 300; baseUrl: \"%1\"; coverUrl: \"\" }")
                 .arg(m_server.url(QStringLiteral("/covers")).toString())
                 .toUtf8());
        QQuickItem *tile = find("tile");
        QVERIFY(tile);
        QTRY_VERIFY(tile->property("showsError").toBool());
        QTest::qWait(300);
        QCOMPARE(m_server.totalRequestCount(), 0);
        QCOMPARE(CustomCacheManager::instance()->downloadsInFlight(), 0);
    }

    // The broken-image sign of a failed cover stands out from the page (at least 3:1, as a
    // sign that is not text needs) in the light and in the dark theme, so a failed cover does
    // not look like an empty tile.
    void brokenCoverSignStandsOutOnThePage_data()
    {
        addThemeRows();
    }

    void brokenCoverSignStandsOutOnThePage()
    {
        QFETCH(bool, dark);
        switchTheme(dark);
        QCOMPARE(ThemeProvider::instance()->dark(), dark);
        m_server.on(QStringLiteral("/cover/gone.jpg"), Response::json(404, "{}"));
        show(QStringLiteral("Rectangle { anchors.fill: parent; color: ThemeProvider.background\n"
                            "ImageCoverItem { objectName: \"tile\"; x: 20; y: 20; width: 200; height: 300; showTitle: false;"
                            " baseUrl: \"%1\"; coverUrl: \"/cover/gone.jpg\" } }")
                 .arg(m_server.baseUrl().toString())
                 .toUtf8());
        QQuickItem *tile = find("tile");
        QVERIFY(tile);
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsError").toBool(), 5000);
        QQuickItem *sign = find("coverError");
        QVERIFY(sign && sign->isVisible());
        QTest::qWait(100);

        const QImage shot = m_window->grabWindow();
        const QRect area = sign->mapRectToScene(QRectF(0, 0, sign->width(), sign->height())).toAlignedRect() & shot.rect();
        QVERIFY(!area.isEmpty());
        const QColor page = ThemeProvider::instance()->background();
        int standingOut = 0;
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const double ratio = contrast(shot.pixelColor(x, y), page);
                best = qMax(best, ratio);
                standingOut += ratio >= 3.0 ? 1 : 0;
            }
        }
        // The sign's strokes, not a few stray pixels, stand out.
        QVERIFY2(standingOut >= area.width() * area.height() / 50,
                 qPrintable(QStringLiteral("%1 of %2 pixels at 3:1 or more; best %3:1")
                                .arg(standingOut).arg(area.width() * area.height()).arg(best, 0, 'f', 2)));
    }

    // A shown cover has the scrim and the rounded corners painted in, and looks as the items
    // that draw them would: side by side with a cover of the same colour under those items, in
    // the light theme, then in the dark one after the glide.
    void finishedCoverLooksAsTheDrawnLook()
    {
        switchTheme(false);
        QTRY_VERIFY(!ThemeProvider::instance()->gliding());
        const QColor coverColour(90, 110, 70);
        m_server.on(QStringLiteral("/cover/look.png"), Response::bytes(solidPng(coverColour, QSize(200, 300)), "image/png"));
        show(QStringLiteral(R"(
            Rectangle {
                anchors.fill: parent
                color: ThemeProvider.background
                ImageCoverItem {
                    id: tile
                    objectName: "tile"
                    x: 20; y: 20; width: 200; height: 300
                    cornerRadius: 12
                    title: "秀人网 第一千二百期 海边的午后 高清写真全集 第二辑"
                    baseUrl: "%1"
                    coverUrl: "/cover/look.png"
                }
                Item {
                    objectName: "drawn"
                    x: 260; y: 20; width: 200; height: 300
                    clip: true
                    Rectangle { anchors.fill: parent; color: "%2" }
                    TitleScrim {
                        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                        height: tile.scrimHeight
                    }
                    Text {
                        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                        text: tile.title
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font.weight: 800
                        font.pixelSize: Math.max(1, 0.014 * tile.windowHeight)
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.2
                        color: ThemeProvider.primaryText
                    }
                    CornerMask { radius_: 12 }
                }
            })")
                 .arg(m_server.baseUrl().toString(), coverColour.name())
                 .toUtf8());
        QQuickItem *tile = find("tile");
        QQuickItem *drawn = find("drawn");
        QVERIFY(tile && drawn);
        QQuickItem *cover = tile->findChild<QQuickItem *>(QStringLiteral("coverImage"));
        QVERIFY(cover);
        // The items that draw the look exist only while they stand in.
        const auto shown = [tile](const char *name) {
            auto *item = tile->findChild<QQuickItem *>(QLatin1String(name));
            return item && item->isVisible();
        };

        const auto compareSides = [&] {
            const QImage shot = m_window->grabWindow();
            const QRect left = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height())).toAlignedRect();
            int apart = 0;
            for (int y = 0; y < left.height(); ++y) {
                for (int x = 0; x < left.width(); ++x) {
                    const QColor a = shot.pixelColor(left.x() + x, left.y() + y);
                    const QColor b = shot.pixelColor(left.x() + 240 + x, left.y() + y);
                    apart += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())}) > 10;
                }
            }
            // A corner's edge may be smoothed a shade apart; no more than that (square corners
            // would leave over a hundred pixels apart, a missing scrim thousands).
            return apart <= 24 ? QString() : QStringLiteral("%1 pixels apart").arg(apart);
        };

        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool(), 5000);
        // The look comes from the picture alone.
        QVERIFY(!shown("coverTitleScrim"));
        QVERIFY(!shown("coverCornerMask"));
        QTest::qWait(50);
        QString fault = compareSides();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        switchTheme(true);
        // The cover is decoded again in the new colours (as for a new size); while the page
        // glides, the items draw the look in the colours of the moment over it.
        QVERIFY(ThemeProvider::instance()->gliding());
        QVERIFY(shown("coverTitleScrim"));
        QTRY_VERIFY(tile->property("showsCover").toBool() || !ThemeProvider::instance()->gliding());
        if (ThemeProvider::instance()->gliding()) {
            QVERIFY(shown("coverTitleScrim"));
            QVERIFY(shown("coverCornerMask"));
        }
        QTRY_VERIFY(!ThemeProvider::instance()->gliding());
        const QString dark = ThemeProvider::instance()->background().name().mid(1);
        QTRY_VERIFY(tile->property("showsCover").toBool());
        QVERIFY2(cover->property("source").toString().contains(dark), qPrintable(cover->property("source").toString()));
        QVERIFY(!shown("coverTitleScrim"));
        QVERIFY(!shown("coverCornerMask"));
        QTest::qWait(50);
        fault = compareSides();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A banner card's cover has its dark shade and its rounded corners painted in, and looks as
    // the card did with the items that drew them over its rounded cover, in the light and in the
    // dark theme; the cover here is smaller than the card, which enlarges it.
    void bannerCoverLooksAsTheDrawnShade_data()
    {
        addThemeRows();
    }

    void bannerCoverLooksAsTheDrawnShade()
    {
        QFETCH(bool, dark);
        switchTheme(dark);
        QTRY_VERIFY(!ThemeProvider::instance()->gliding());
        const QColor coverColour(200, 150, 90);
        m_server.on(QStringLiteral("/cover/banner.png"), Response::bytes(solidPng(coverColour, QSize(120, 180)), "image/png"));
        show(QStringLiteral(R"(
            Rectangle {
                anchors.fill: parent
                color: ThemeProvider.background
                ImageCoverItem {
                    id: tile
                    objectName: "tile"
                    x: 20; y: 20; width: 300; height: 160
                    showTitle: false
                    cornerRadius: 20
                    shadeShare: 0.3
                    baseUrl: "%1"
                    coverUrl: "/cover/banner.png"
                }
                Item {
                    objectName: "drawn"
                    x: 20; y: 200; width: 300; height: 160
                    clip: true
                    ImageCoverItem {
                        objectName: "drawnTile"
                        anchors.fill: parent
                        showTitle: false
                        cornerRadius: 20
                        baseUrl: "%1"
                        coverUrl: "/cover/banner.png"
                    }
                    Rectangle {
                        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                        height: parent.height * 0.3
                        gradient: Gradient {
                            GradientStop { position: 0; color: "transparent" }
                            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.45) }
                            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.65) }
                        }
                    }
                    CornerMask { radius_: 20 }
                }
            })")
                 .arg(m_server.baseUrl().toString())
                 .toUtf8());
        QQuickItem *tile = find("tile");
        QQuickItem *drawnTile = find("drawnTile");
        QVERIFY(tile && drawnTile);
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool() && drawnTile->property("showsCover").toBool(), 5000);
        QQuickItem *cover = tile->findChild<QQuickItem *>(QStringLiteral("coverImage"));
        QVERIFY(cover && cover->property("source").toString().contains(QStringLiteral(",0.3000/")));
        QTest::qWait(50);

        const QImage shot = m_window->grabWindow();
        int apart = 0;
        int shaded = 0;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 300; ++x) {
                const QColor a = shot.pixelColor(20 + x, 20 + y);
                const QColor b = shot.pixelColor(20 + x, 200 + y);
                apart += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                   std::abs(a.blue() - b.blue())}) > 2;
                shaded += y > 120 && a.red() < coverColour.red() - 40;
            }
        }
        // The shade is there; no pixel is more than a rounding apart (a missing shade would
        // leave thousands, square corners or corner pieces a pixel off some hundred).
        QVERIFY2(shaded > 300 * 30, qPrintable(QString::number(shaded)));
        QVERIFY2(apart == 0, qPrintable(QStringLiteral("%1 pixels apart").arg(apart)));
    }

    // Texts drawn over pictures keep their colours and stay readable: a tile's title in the
    // primary colour over a cover of that very colour, and the running notice over a tile of
    // its own text colour. Most of what lies under them stands apart from their colour (3:1 or
    // more); without a scrim nothing would.
    void textsOverPicturesStayReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("notice");
        QTest::addRow("title, light") << false << false;
        QTest::addRow("title, dark") << true << false;
        QTest::addRow("notice, light") << false << true;
        QTest::addRow("notice, dark") << true << true;
    }

    void textsOverPicturesStayReadable()
    {
        QFETCH(bool, dark);
        QFETCH(bool, notice);
        switchTheme(dark);
        QColor textColour;
        QQuickItem *text = nullptr;
        if (notice) {
            textColour = ThemeProvider::instance()->onSurface();
            show("Rectangle { anchors.fill: parent; color: ThemeProvider.onSurface\n"
                 "Marquee { objectName: \"notice\"; x: 5; y: 100; width: 590; height: 30;"
                 " text: \"欢迎使用 Fotarium：每日更新高清写真\" } }");
            text = find("notice");
            QVERIFY(text);
            QTRY_VERIFY(text->property("controller").value<QObject *>()->property("running").toBool());
        } else {
            textColour = ThemeProvider::instance()->primaryText();
            m_server.on(QStringLiteral("/cover/plain.png"), Response::bytes(solidPng(textColour, QSize(200, 300)), "image/png"));
            show(QStringLiteral("Rectangle { anchors.fill: parent; color: ThemeProvider.background\n"
                                "ImageCoverItem { objectName: \"tile\"; x: 20; y: 20; width: 200; height: 300;"
                                " title: \"秀人网 第一千二百期 海边的午后 高清写真全集\"; baseUrl: \"%1\"; coverUrl: \"/cover/plain.png\" } }")
                     .arg(m_server.baseUrl().toString())
                     .toUtf8());
            QQuickItem *tile = find("tile");
            QVERIFY(tile);
            QTRY_VERIFY_WITH_TIMEOUT(tile->property("showsCover").toBool(), 5000);
            text = find("coverTitle");
            QVERIFY(text);
            QTRY_COMPARE(text->property("color").value<QColor>().rgba(), textColour.rgba()); // the colour is kept (after the theme's glide)
        }
        QTest::qWait(200);
        const QImage shot = m_window->grabWindow();
        const QRect area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toAlignedRect() & shot.rect();
        QVERIFY(area.height() > 5);
        const int apart = pixelsApartFrom(shot, area, textColour);
        QVERIFY2(apart >= area.width() * area.height() / 2,
                 qPrintable(QStringLiteral("%1 of %2 pixels stand apart from the text colour").arg(apart).arg(area.width() * area.height())));
    }
};

FOTARIUM_QML_TEST_MAIN(TestAlbumImageView)
#include "tst_album_image_view.moc"
