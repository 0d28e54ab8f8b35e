// One album image on screen against a loopback server: the thumbnail shows at once under the
// progress ring and gives way to the full image; a failed image and a failed cover offer a
// tap that fetches them again.
#include "qml_warning_guard.h"
#include "custom_cache_manager.h"
#include "loopback_http_server.h"
#include "test_images.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

extern void qml_register_types_Fotarium();

using Response = LoopbackHttpServer::Response;

class TestAlbumImageView : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_server;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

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
};

FOTARIUM_QML_TEST_MAIN(TestAlbumImageView)
#include "tst_album_image_view.moc"
