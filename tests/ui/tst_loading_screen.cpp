// The loading screen end to end against fotarium-server: the status sequence, the notice,
// the forced update, an unreachable server, a failed model directory and the image-server
// choice, with what a screen reader reads of the status line and the cards.
#include "qml_warning_guard.h"
#include "accessible_reading.h"
#include "app_harness.h"
#include "build_config.h"
#include "classify_guide_data.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "load_data_page_controller.h"
#include "model_data.h"
#include "route_manager.h"
#include "server_info.h"
#include "upgrade.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QTcpServer>
#include "toast.h"

#include <QtTest>

// Drives the loading screen through one application and one shared server, case after case. A case
// picks the server to ask, has runLoadingScreen() build the screen anew and wait for its sequence,
// then compares the controller's state with the items on the screen. The HTTP client, the upgrade
// state, the server info, the model lists and the router are singletons, so whatever
// runLoadingScreen() does not reset carries over from one case to the next. Cases that need other
// answers start a second server with its own configuration, and it lives only as long as the case.
class TestLoadingScreen : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase() and kept for the whole run, so window size and route stack
    // pass from case to case.
    AppHarness m_app;
    FotariumServer m_server;

    // Runs the loading screen afresh against `baseUrl` and waits until its sequence ends.
    LoadDataPageController *runLoadingScreen(const QString &baseUrl, QStringList *statuses = nullptr)
    {
        // The address has to be set before the route is pushed, because the new screen begins its
        // sequence without being told to. The two resets drop the version and the server list of
        // the previous case, which could otherwise pass for results of this run.
        HttpRequest::instance()->setBaseUrl(QUrl(baseUrl));
        Upgrade::instance()->reset();
        ServerInfo::instance()->clear();
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/AsyncLoadInitDataPage"));
        QQuickItem *screen = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        // QVERIFY expands to a plain return and cannot be used in a function that returns a value.
        // A missing screen or controller is therefore reported as null, and the callers check for
        // it.
        if (!screen)
            return nullptr;
        auto *controller = m_app.findController<LoadDataPageController>(screen);
        if (!controller)
            return nullptr;
        // The status already showing is recorded first, since its change signal may have come
        // before this connection. The lambda keeps the caller's pointer, so the list has to stay
        // alive for as long as the status can still change.
        if (statuses) {
            statuses->append(controller->statusText());
            connect(controller, &LoadDataPageController::statusTextChanged, this,
                    [controller, statuses] { statuses->append(controller->statusText()); });
        }
        // Waits for the start first: if running() were still false, the second wait would end at
        // once and the caller would look at an unfinished sequence. Neither result is checked. A
        // run too short to be seen costs two seconds here, and one that never ends shows up in the
        // caller's own checks.
        QTest::qWaitFor([&] { return controller->running(); }, 2000);
        QTest::qWaitFor([&] { return !controller->running(); }, 15000);
        return controller;
    }

    // What a screen reader reads of the status line (painted on a canvas, so only its
    // accessible name carries the text).
    QString statusLineReading() const
    {
        // Searches below the current screen, so the line read is the one of the screen on top.
        return AccessibleReading::name(m_app.find(QStringLiteral("statusLine"), m_app.currentScreen()));
    }

private slots:
    void initTestCase()
    {
        // Both calls come before m_app.start(), so they are in force when the application's QML is
        // loaded.
        QmlWarningGuard::install();
        AccessibleReading::activate();
        // A skip in initTestCase() skips the whole class, so a build without the server reports
        // skipped cases instead of failures.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        // The server is started first because the application is given its address.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
    }

    void runsTheSequenceAndOffersTheImageServers()
    {
        QStringList statuses;
        LoadDataPageController *controller = runLoadingScreen(m_server.baseUrl(), &statuses);
        QVERIFY(controller);
        // The whole list is compared, so a step left out, repeated or out of order fails here. The
        // first entry is the status runLoadingScreen() found on arrival, the others came by
        // signal.
        QCOMPARE(statuses, (QStringList{"正在加载数据", "检查版本信息", "获取用户信息", "选择图片服务器"}));
        QCOMPARE(controller->errorText(), QString());
        QVERIFY(controller->showServerList());
        QCOMPARE(statusLineReading(), QStringLiteral("选择图片服务器"));
        QCOMPARE(AccessibleReading::role(m_app.find(QStringLiteral("statusLine"))), QAccessible::StaticText);
        QCOMPARE(AccessibleReading::name(m_app.find(QStringLiteral("siteChip"))), QString::fromUtf8(BuildConfig::siteAddress));
        QCOMPARE(AccessibleReading::name(m_app.find(QStringLiteral("panelCloseButton"))), QStringLiteral("关闭"));
        // The demo server has a notice: its panel shows the text.
        QVERIFY(controller->noticeOpen());
        auto *notice = m_app.find(QStringLiteral("noticeText"));
        QVERIFY(notice);
        QCOMPARE(notice->property("text").toString(), ServerInfo::instance()->notice());
        // Further down a card is clicked at its position in the window, so the panel must not lie
        // over it.
        controller->setNoticeOpen(false);

        const QVariantList servers = ServerInfo::instance()->imageServers();
        QVERIFY(servers.size() >= 2);
        int disabled = -1;
        int enabled = -1;
        // The conditional picks the variable that is assigned to, so each ends up with the last
        // index of its kind. With servers enabled, disabled, enabled the loop leaves enabled at 2
        // and disabled at 1. A kind that does not occur stays at -1 and fails the check below.
        for (int i = 0; i < servers.size(); ++i)
            (servers[i].toMap().value(QStringLiteral("enable")).toBool() ? enabled : disabled) = i;
        QVERIFY(disabled >= 0 && enabled >= 0);
        // A card's object name carries its index in imageServers(), the same index
        // chooseImageServer() takes.
        QTRY_VERIFY(m_app.find(QStringLiteral("imageServer_%1").arg(enabled)));
        QTRY_VERIFY(m_app.find(QStringLiteral("imageServer_%1").arg(disabled)));
        QCOMPARE(m_app.find(QStringLiteral("imageServer_%1").arg(enabled))->property("usable").toBool(), true);
        QCOMPARE(m_app.find(QStringLiteral("imageServer_%1").arg(disabled))->property("usable").toBool(), false);
        // A server out of service takes no hover and, clicked, says why (its "tip").
        {
            auto *card = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("imageServer_%1").arg(disabled)));
            QVERIFY(card);
            QVERIFY(!card->property("hoverEnabled").toBool());
            QTest::qWait(300); // the notice's closing transition
            // Hidden first, so that a toast showing afterwards can only come from this click.
            Toast::instance()->hide();
            const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
            // A real click at the card's centre, not an invoked signal, so the way from the mouse
            // press to the card is tested too.
            QTest::mouseClick(m_app.window(), Qt::LeftButton, {}, centre);
            QTRY_VERIFY(Toast::instance()->showing());
            QCOMPARE(Toast::instance()->text(), servers[disabled].toMap().value("tip").toString());
            // Checked once the toast has appeared, when the click has certainly been handled: the
            // loading screen must still be the only route.
            QCOMPARE(RouteManager::instance()->routeNames(), QStringList{QStringLiteral("/AsyncLoadInitDataPage")});
            Toast::instance()->hide();
        }
        // A card out of service keeps its name and its list-item role, so both kinds are read.
        for (int i : {enabled, disabled}) {
            QObject *card = m_app.find(QStringLiteral("imageServer_%1").arg(i));
            QCOMPARE(AccessibleReading::name(card), servers[i].toMap().value("name").toString());
            QCOMPARE(AccessibleReading::role(card), QAccessible::ListItem);
        }

        // Asks the controller directly, so the refusal does not rest on the card alone. The cover
        // base is read next to show that the refused choice stored nothing.
        QVERIFY2(!controller->chooseImageServer(disabled), "a disabled server must not be chosen");
        QCOMPARE(ServerInfo::instance()->imageCoverBase(), QString());

        QVERIFY(controller->chooseImageServer(enabled));
        // All three bases must come from the chosen entry, so a mix of two servers would fail.
        const QVariantMap chosen = servers[enabled].toMap();
        QCOMPARE(ServerInfo::instance()->imageCoverBase(), chosen.value("image_cover_base").toString());
        QCOMPARE(ServerInfo::instance()->imageBigBase(), chosen.value("image_big_base").toString());
        QCOMPARE(ServerInfo::instance()->imageThumbnailBase(), chosen.value("image_thumbnail_base").toString());
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{QStringLiteral("/")});
        // Retried, unlike the route names, because the stack of screens may still be finishing its
        // change when the routes are already final.
        QTRY_COMPARE(m_app.stackDepth(), 1);
    }

    // Two activations of an image-server card in quick succession (a second tap or Enter before
    // the main frame has come) open one main frame.
    void secondActivationOfACardOpensNoSecondMainFrame_data()
    {
        // The first row goes in through the card's signal, the second calls the controller itself,
        // where the return value of the repeated call can be checked as well.
        QTest::addColumn<bool>("byCard");
        QTest::addRow("the card activated twice") << true;
        QTest::addRow("the choice asked for twice") << false;
    }

    void secondActivationOfACardOpensNoSecondMainFrame()
    {
        QFETCH(bool, byCard);
        LoadDataPageController *controller = runLoadingScreen(m_server.baseUrl());
        QVERIFY(controller);
        controller->setNoticeOpen(false);
        // A panel that does not exist counts as closed, just like a hidden one.
        QTRY_VERIFY(!m_app.find(QStringLiteral("noticePanel"))
                    || !m_app.find(QStringLiteral("noticePanel"))->property("visible").toBool());
        const QVariantList servers = ServerInfo::instance()->imageServers();
        int enabled = -1;
        // Stops at the first enabled server, since the loop runs only while none is found. With a
        // disabled server at 0 and an enabled one at 1, the first pass leaves -1 and the second
        // ends the loop with 1.
        for (int i = 0; i < servers.size() && enabled < 0; ++i)
            enabled = servers[i].toMap().value(QStringLiteral("enable")).toBool() ? i : -1;
        QVERIFY(enabled >= 0);
        QQuickItem *card = nullptr;
        // The extra parentheses mark the assignment as intended: each try stores what it found,
        // and the last one leaves the card in the variable for the steps below.
        QTRY_VERIFY((card = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("imageServer_%1").arg(enabled)))));
        QTRY_VERIFY(AppHarness::isShown(card));
        // Created after runLoadingScreen(), whose own pushAndRemoveAll() would otherwise be
        // counted too.
        QSignalSpy replaced(RouteManager::instance(), &RouteManager::pushAndRemoveAllRequested);
        if (byCard) {
            // As a card emits it for each tap or Enter on it.
            QVERIFY(QMetaObject::invokeMethod(card, "clicked"));
            // No event is processed between the two calls, so the second arrives while the loading
            // screen is still in place.
            QVERIFY(QMetaObject::invokeMethod(card, "clicked"));
        } else {
            QVERIFY(controller->chooseImageServer(enabled));
            QVERIFY(!controller->chooseImageServer(enabled));
        }
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
        // Gives a late second request time to arrive; without the pause the count could be read
        // too early.
        QTest::qWait(300);
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(RouteManager::instance()->routeNames(), QStringList{QStringLiteral("/")});
        QTRY_COMPARE(m_app.stackDepth(), 1);
        QCOMPARE(ServerInfo::instance()->imageCoverBase(), servers[enabled].toMap().value("image_cover_base").toString());
    }

    void unreachableServerStopsWithAnError()
    {
        // Listening once makes the system hand out a free port, and closing again leaves an
        // address where nothing answers. The port is read before close(), because serverPort() is
        // 0 afterwards.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        LoadDataPageController *controller = runLoadingScreen(address);
        QVERIFY(controller);
        QCOMPARE(controller->statusText(), QStringLiteral("服务器连接失败, 请稍后再试"));
        QCOMPARE(statusLineReading(), QStringLiteral("服务器连接失败, 请稍后再试"));
        // Only the prefix is fixed here; the rest of the line is left open.
        QVERIFY2(controller->errorText().startsWith(QStringLiteral("Error: ")), qPrintable(controller->errorText()));
        QVERIFY(!controller->showServerList());
        // The list is part of the screen even when it is not offered, so the check is for a hidden
        // item and not for a missing one.
        auto *list = m_app.find(QStringLiteral("imageServerList"));
        QVERIFY(list);
        QCOMPARE(list->property("visible").toBool(), false);
        // A screen reader reads the failure and the slogan, though the screen is made of
        // plain items.
        QObject *errorLine = m_app.find(QStringLiteral("errorLine"));
        QCOMPARE(AccessibleReading::name(errorLine), controller->errorText());
        QCOMPARE(AccessibleReading::role(errorLine), QAccessible::StaticText);
        QObject *slogan = m_app.find(QStringLiteral("sloganLine"));
        QCOMPARE(AccessibleReading::name(slogan), slogan->property("text").toString());
        QCOMPARE(AccessibleReading::role(slogan), QAccessible::StaticText);
        QCOMPARE(AccessibleReading::name(m_app.find(QStringLiteral("productName"))), QStringLiteral("Fotarium"));
    }

    // The long update notice with the site's address wraps in a narrow window instead of
    // running past both edges; in a wide one it stays on one line.
    void statusLineWrapsWhereTheWindowIsNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wraps");
        QTest::addRow("narrowest") << 500 << true;
        QTest::addRow("600 wide") << 600 << true;
        QTest::addRow("wide") << 1800 << false;
    }

    void statusLineWrapsWhereTheWindowIsNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, wraps);
        // Runs on each way out, a failed check included, since those return early. Otherwise the
        // next case would start in a narrow window.
        const auto restore = qScopeGuard([this] {
            m_app.resize(1800, 960);
            Upgrade::instance()->reset();
        });
        // Resized before the screen is opened, so the screen is laid out at this width from the
        // beginning.
        m_app.resize(width, 960);
        FotariumServer newer;
        // A server version of 2.0.0 forces the update and so brings up the long status text, while
        // the empty notice keeps the panel from opening.
        newer.setConfig(QJsonObject{{"server_info", QJsonObject{{"version", "2.0.0"}, {"notice", ""}}}});
        QVERIFY2(newer.start(), qPrintable(newer.error()));
        LoadDataPageController *controller = runLoadingScreen(newer.baseUrl());
        QVERIFY(controller);
        QVERIFY(controller->statusText().startsWith(QStringLiteral("需要更新版本才能继续使用")));
        auto *line = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("statusLine")));
        QVERIFY(line);
        // Spaces are removed on both sides because a line break may swallow one. What remains must
        // match character for character, so no text is lost between the lines.
        QTRY_COMPARE(line->property("lines").toStringList().join(QString()).remove(QLatin1Char(' ')),
                     controller->statusText().remove(QLatin1Char(' ')));
        const QStringList lines = line->property("lines").toStringList();
        QCOMPARE(lines.size() > 1, wraps);
        QVERIFY2(line->property("widestLine").toReal() <= line->width(),
                 qPrintable(QStringLiteral("%1 px of text in %2").arg(line->property("widestLine").toReal()).arg(line->width())));
        // The line takes the height of all its lines, and stays inside the window.
        QTRY_VERIFY(line->height() >= lines.size() * line->property("lineHeight").toReal());
        // Measured in window coordinates. At a width of 500, a line from 10 to 490 passes and one
        // from -20 to 520 fails at both edges.
        const QRectF box = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
        QVERIFY(box.left() >= 0 && box.right() <= width);
        // A screen reader reads it whole.
        QCOMPARE(AccessibleReading::name(line), controller->statusText());
    }

    // The image-server cards scale with the window height, as the rest of the screen does.
    void imageServerCardsScaleWithTheWindow_data()
    {
        QTest::addColumn<int>("height");
        QTest::addRow("960 high") << 960;
        QTest::addRow("1200 high") << 1200;
    }

    void imageServerCardsScaleWithTheWindow()
    {
        QFETCH(int, height);
        const auto restore = qScopeGuard([this] { m_app.resize(1800, 960); });
        m_app.resize(1800, height);
        // The expected sizes below are worked out from this height, so the window must really have
        // it first.
        QTRY_COMPARE(m_app.window()->height(), height);
        LoadDataPageController *controller = runLoadingScreen(m_server.baseUrl());
        QVERIFY(controller);
        controller->setNoticeOpen(false);
        QTRY_VERIFY(m_app.find(QStringLiteral("imageServer_0")));
        QObject *card = m_app.find(QStringLiteral("imageServer_0"));
        // Searched inside the card, because the other cards hold items of the same name.
        QObject *name = m_app.find(QStringLiteral("imageServerName"), card);
        QObject *tip = m_app.find(QStringLiteral("imageServerTip"), card);
        QVERIFY(name && tip);
        // Pixel sizes are whole numbers, hence the tolerance of less than one. At 960 the name
        // should be 19.2, so 19 or 20 passes; at 1200 it should be 24, so a font stuck at 19
        // fails.
        QVERIFY(qAbs(name->property("font").value<QFont>().pixelSize() - height * 0.02) < 1);
        QVERIFY(qAbs(tip->property("font").value<QFont>().pixelSize() - height * 0.016) < 1);
    }

    void forcedUpdateStopsAtTheUpdateDialog()
    {
        FotariumServer newer;
        newer.setConfig(QJsonObject{{"server_info", QJsonObject{{"version", "2.0.0"}, {"notice", ""},
                                                               {"update_info", "新版本修复了若干问题"}}}});
        QVERIFY2(newer.start(), qPrintable(newer.error()));
        LoadDataPageController *controller = runLoadingScreen(newer.baseUrl());
        QVERIFY(controller);
        QCOMPARE(controller->statusText(),
                 QStringLiteral("需要更新版本才能继续使用, 下载网址:") + QString::fromUtf8(BuildConfig::siteAddress));
        // The accessible name must hold the full text, address included, as it does for the short
        // statuses.
        QCOMPARE(statusLineReading(), controller->statusText());
        QVERIFY(!controller->showServerList());
        QVERIFY2(!controller->noticeOpen(), "an empty notice opens no panel");
        QVERIFY(Upgrade::instance()->updateDialogOpen());
        auto *dialog = m_app.find(QStringLiteral("updateDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(m_app.find(QStringLiteral("updateInfo"))->property("text").toString(), QStringLiteral("新版本修复了若干问题"));

        // "升级" leads to the download page; the dialog hides there and returns with the screen.
        QMetaObject::invokeMethod(m_app.find(QStringLiteral("upgradeButton")), "clicked");
        QVERIFY(m_app.waitForScreen(QStringLiteral("/DownloadPage")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage")));
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Clears the pending update, so the dialog is not left open for the next case.
        Upgrade::instance()->reset();
    }

    // A server that names no image server: the screen says so instead of offering nothing,
    // and its retry asks again, here of a server that names them now.
    void noImageServerSaysSoAndRetries()
    {
        FotariumServer bare;
        bare.setConfig(QJsonObject{{"server_info", QJsonObject{{"image_server_list", QJsonArray{}}, {"notice", ""}}}});
        QVERIFY2(bare.start(), qPrintable(bare.error()));
        LoadDataPageController *controller = runLoadingScreen(bare.baseUrl());
        QVERIFY(controller);
        QCOMPARE(controller->statusText(), QStringLiteral("选择图片服务器"));
        // An empty list is no failure of the sequence: the choice is reached as usual, and
        // noImageServer() reports the emptiness separately.
        QVERIFY(controller->showServerList());
        QVERIFY(controller->noImageServer());
        QObject *notice = m_app.find(QStringLiteral("noImageServer"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->property("visible").toBool());
        QCOMPARE(m_app.find(QStringLiteral("noImageServerText"))->property("text").toString(),
                 QStringLiteral("没有可用的图片服务器, 请稍后重试"));
        QObject *retry = m_app.find(QStringLiteral("retryImageServersButton"));
        QVERIFY(retry);
        QCOMPARE(retry->property("text").toString(), QStringLiteral("重试"));

        // Still none: the retry stays.
        QMetaObject::invokeMethod(retry, "clicked");
        QTRY_VERIFY(!controller->running());
        // One request came from the sequence and one from the retry. The count is what proves the
        // retry went out, as the screen looks the same before and after.
        QTRY_COMPARE(bare.log().count("/ServerInfo"), 2);
        QVERIFY(controller->noImageServer());
        QVERIFY(notice->property("visible").toBool());

        // Only the address changes; screen and controller stay. The retry passes only if it uses
        // the address in force when it is clicked.
        HttpRequest::instance()->setBaseUrl(QUrl(m_server.baseUrl()));
        QMetaObject::invokeMethod(retry, "clicked");
        QTRY_VERIFY(!controller->noImageServer());
        QTRY_VERIFY(!controller->running());
        QTRY_VERIFY(m_app.find(QStringLiteral("imageServerList"))->property("visible").toBool());
        QVERIFY(!notice->property("visible").toBool());
        QCOMPARE(controller->statusText(), QStringLiteral("选择图片服务器"));
        QVERIFY(controller->errorText().isEmpty());
    }

    // The model directory is not needed to go on: whatever way "/GetModelList" fails, the
    // sequence reaches the image-server choice without an error line, its lists empty.
    void failedModelDirectoryDoesNotStopStartUp_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addRow("status 500") << QJsonObject{{"status", 500}};
        QTest::addRow("malformed answer") << QJsonObject{{"malformed", true}};
        QTest::addRow("undecryptable data") << QJsonObject{{"bad_cipher", true}};
    }

    void failedModelDirectoryDoesNotStopStartUp()
    {
        QFETCH(QJsonObject, fault);
        FotariumServer faulty;
        // The fault is tied to one path, so the other steps of the sequence get normal answers.
        faulty.setConfig(QJsonObject{{"faults", QJsonObject{{"/GetModelList", fault}}}});
        QVERIFY2(faulty.start(), qPrintable(faulty.error()));
        // Earlier cases may have filled the lists, and models left from them would make the
        // emptiness check below fail.
        ModelData::instance()->clear();
        QStringList statuses;
        LoadDataPageController *controller = runLoadingScreen(faulty.baseUrl(), &statuses);
        QVERIFY(controller);
        QCOMPARE(statuses, (QStringList{"正在加载数据", "检查版本信息", "获取用户信息", "选择图片服务器"}));
        QCOMPARE(controller->errorText(), QString());
        QVERIFY(controller->showServerList());
        // Proves the faulty path was really asked; without this the case could pass with the fault
        // never met.
        QVERIFY(faulty.log().contains("/GetModelList"));
        const QVariantList tabs = ModelData::instance()->tabs();
        // The tabs are there even without models. The fixed count also keeps the loop below from
        // passing on an empty list.
        QCOMPARE(tabs.size(), 7);
        for (const QVariant &tab : tabs)
            QVERIFY(ModelData::instance()->models(tab.toMap().value("member").toString()).isEmpty());
        QVERIFY(!ClassifyGuideData::instance()->categories(QStringLiteral("XiuRen")).isEmpty());
        controller->setNoticeOpen(false);
        QTRY_VERIFY(m_app.find(QStringLiteral("imageServerList"))->property("visible").toBool());
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated moc code is included in this same file,
// after the class.
FOTARIUM_QML_TEST_MAIN(TestLoadingScreen)
#include "tst_loading_screen.moc"
