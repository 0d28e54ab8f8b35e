// Toasts in the whole application: a toast raised from an open drawer is drawn above the
// drawer and its dimming (what the window shows at the toast is the toast's own colour), and a
// long toast wraps inside the window instead of running past both edges.
#include "qml_warning_guard.h"
#include "app_harness.h"
#include "fotarium_server.h"
#include "route_manager.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "toast.h"
#include "user_manager.h"

#include <QImage>
#include <QtTest>

class TestToastOverlay : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;

    QQuickItem *item(const QString &objectName)
    {
        QObject *found = nullptr;
        QTest::qWaitFor([&] { return (found = m_app.find(objectName)) != nullptr; }, 5000);
        return qobject_cast<QQuickItem *>(found);
    }

    bool click(QQuickItem *target) const { return m_app.click(target); }

    void setDark(bool dark)
    {
        SettingUtil::instance()->setBrightness(dark ? 2 : 1);
        ThemeProvider::instance()->notify();
        QTest::qWait(ThemeProvider::instance()->transitionMs() + 100);
    }

    // The toast, once it has faded in completely.
    QQuickItem *shownToast()
    {
        QQuickItem *background = item(QStringLiteral("toastBackground"));
        QQuickItem *popupItem = background ? background->parentItem() : nullptr;
        if (!popupItem || !QTest::qWaitFor([&] { return popupItem->isVisible() && popupItem->opacity() == 1.0; }, 3000))
            return nullptr;
        return background;
    }

    // The colour the window shows a little inside the left end of the toast, clear of its text.
    QColor drawnBeside(QQuickItem *background)
    {
        const QPointF at = background->mapToScene(QPointF(10, background->height() / 2));
        const QImage image = m_app.window()->grabWindow();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(qRound(at.x() * ratio), qRound(at.y() * ratio));
    }

    static bool near(const QColor &a, const QColor &b)
    {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage")));
    }

    void cleanup()
    {
        Toast::instance()->hide();
        m_app.resize(1800, 960);
    }

    void toastFromTheDrawerIsDrawnAboveIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Tall: the drawer covers 80 % of the width, the toast's middle included.
        QTest::addRow("tall, dark") << 500 << true;
        QTest::addRow("tall, light") << 500 << false;
        // Wide: the drawer leaves the toast's place free, but dims it.
        QTest::addRow("wide, dark") << 1800 << true;
    }

    void toastFromTheDrawerIsDrawnAboveIt()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        setDark(dark);
        m_app.resize(width, 960);
        UserManager::instance()->resetUser();
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QQuickItem *frame = m_app.waitForScreen(QStringLiteral("/"));
        QVERIFY(frame);
        // The drawer of this main frame (the one of an earlier frame may not be gone yet).
        QObject *drawer = frame->findChild<QObject *>(QStringLiteral("customDrawer"));
        QVERIFY(drawer);
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_COMPARE(drawer->property("position").toReal(), 1.0);

        // "绑定邮箱" without a signed-in user.
        QSignalSpy raised(Toast::instance(), &Toast::changed);
        auto *entry = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("drawerEntry_2"), drawer));
        QVERIFY(click(entry));
        QTRY_VERIFY(Toast::instance()->showing() && !raised.isEmpty());
        QCOMPARE(Toast::instance()->text(), QStringLiteral("请先登录"));
        QQuickItem *toast = shownToast();
        QVERIFY(toast);
        const QColor own = toast->property("color").value<QColor>();
        QVERIFY(own.alpha() == 255);
        // Neither the drawer nor its dimming lies over the toast.
        QTRY_VERIFY2(near(drawnBeside(toast), own),
                     qPrintable(QStringLiteral("drawn %1, toast %2").arg(drawnBeside(toast).name(), own.name())));
        // It sits in the window's overlay with the popups, above all of them.
        QQuickItem *popupItem = toast->parentItem();
        QQuickItem *overlay = popupItem->parentItem();
        QVERIFY(overlay && overlay->inherits("QQuickOverlay"));
        const auto siblings = overlay->childItems();
        for (QQuickItem *sibling : siblings) {
            if (sibling != popupItem)
                QVERIFY(sibling->z() < popupItem->z());
        }
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_COMPARE(drawer->property("position").toReal(), 0.0);
    }

    void longToastWrapsInsideTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        const QString path = QStringLiteral("下载成功, 路径:/home/someone/Downloads/fotarium/"
                                            "a_rather_long_album_title_2024_spring_collection_0001_original.jpg");
        QTest::addRow("save message, tall window") << 500 << path;
        QTest::addRow("save message, wide window") << 1800 << path + path + path;
        QTest::addRow("Chinese sentence, tall window")
            << 500 << QStringLiteral("与上一次登录的设备不同, 自动登录失败, 请重新登录或联系管理员处理此问题, 谢谢");
    }

    void longToastWrapsInsideTheWindow()
    {
        QFETCH(int, width);
        QFETCH(QString, text);
        m_app.resize(width, 960);
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/LoginPage"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/LoginPage")));
        Toast::instance()->show(text, 3000);
        QQuickItem *toast = shownToast();
        QVERIFY(toast);
        QQuickItem *label = item(QStringLiteral("toastText"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), text);

        const QRectF box = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        QVERIFY2(box.left() >= 16 && box.right() <= width - 16,
                 qPrintable(QStringLiteral("toast from %1 to %2 in %3").arg(box.left()).arg(box.right()).arg(width)));
        QVERIFY(label->property("lineCount").toInt() > 1);
        QVERIFY(!label->property("truncated").toBool());
        QVERIFY(label->property("contentWidth").toReal() <= label->width() + 0.5);
        // All lines are inside the toast's box.
        const QRectF lines = label->mapRectToScene(QRectF(0, 0, label->width(), label->property("contentHeight").toReal()));
        QVERIFY(box.contains(lines));

        // A short toast stays a small pill in the middle.
        Toast::instance()->show(QStringLiteral("请先登录"));
        QTRY_COMPARE(label->property("lineCount").toInt(), 1);
        QTRY_VERIFY(toast->width() < 200);
        const QRectF pill = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        QVERIFY(qAbs(pill.center().x() - width / 2.0) <= 1);
    }
};

FOTARIUM_QML_TEST_MAIN(TestToastOverlay)
#include "tst_toast_overlay.moc"
