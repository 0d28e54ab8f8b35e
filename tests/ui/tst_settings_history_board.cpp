// The settings page, the browsing-history screen and the message board, end to end in the
// whole application against fotarium-server: choices made through the real selectors re-theme
// the open screen, opened albums line up most recent first, and a note and a reply posted
// through the board's own inputs come back in its list.
// With FOTARIUM_SCREENSHOT_DIR=<folder> the tests also write screenshots there.
#include "qml_warning_guard.h"
#include "aes_encrypt.h"
#include "album_list_model.h"
#include "app_harness.h"
#include "fotarium_server.h"
#include "history_image_page_controller.h"
#include "http_request.h"
#include "load_data_page_controller.h"
#include "message_board_controller.h"
#include "route_manager.h"
#include "screenshots.h"
#include "server_info.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "user.h"
#include "user_manager.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Drives the whole application window and checks the result twice, in the items on screen and in
// the singletons and models behind them. initTestCase starts the server, then the client, waits
// for the initial load and fills m_albums, which the history test opens later. Each test replaces
// the route stack through show() and then acts through click(), type() or choose(). Qt Test runs
// the slots in declaration order, and user, settings and window size are shared, so what one slot
// leaves behind reaches the next.
class TestSettingsHistoryBoard : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    // Route arguments for /BigImage, one map per album in the order the server listed them.
    // initTestCase insists on exactly three, so the history test can use indexes 0 to 2 unchecked.
    QList<QVariantMap> m_albums;

    User *user() { return UserManager::instance()->user(); }

    static QJsonObject post(const QString &path, const QJsonObject &body) { return AppHarness::post(path, body); }

    // Replacing the stack gives a newly built screen. The history test depends on this: after
    // pop() the old page still has its old order, while show() brings up one with the new order.
    // Callers check the result for null.
    QQuickItem *show(const QString &route, const QVariantMap &arguments = {})
    {
        RouteManager::instance()->pushAndRemoveAll(route, arguments);
        return m_app.waitForScreen(route);
    }

    // Returns false instead of failing, so a test can wrap it in QVERIFY and choose() can turn it
    // into a message. A null object fails the cast and gives false too, which lets the result of
    // find() be passed unchecked. True means the click was sent, not that anything reacted to it.
    bool click(QObject *object)
    {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item || !item->isVisible())
            return false;
        // The event goes to the window, so the item's centre is converted to scene coordinates. An
        // unscaled item of 100 by 40 at scene position (20, 10) is clicked at (70, 30).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    // typeText() takes no target, so the field must hold the focus before it is called. A failed
    // check here returns from this helper only: the failure is recorded, but the calling test goes
    // on with its next line.
    void type(QObject *object, const QString &text)
    {
        auto *field = qobject_cast<QQuickItem *>(object);
        QVERIFY(field);
        // A field that offers forceInputFocus() decides itself which inner item takes the focus;
        // indexOfMethod() gives -1 for a plain item, which is then focused directly. The lookup
        // needs the signature with parentheses, invokeMethod() the bare name.
        if (field->metaObject()->indexOfMethod("forceInputFocus()") >= 0)
            QMetaObject::invokeMethod(field, "forceInputFocus");
        else
            field->forceActiveFocus();
        QTRY_VERIFY(holdsFocus(field));
        m_app.typeText(text);
    }

    // A focused descendant counts as well, because the object found by name may wrap the item that
    // really takes the keys.
    bool holdsFocus(QQuickItem *field) const
    {
        QQuickItem *focused = m_app.window()->activeFocusItem();
        return focused && (focused == field || field->isAncestorOf(focused));
    }

    // Opens a selector of the settings page and picks its option `index` with the mouse.
    QString choose(QQuickItem *settings, const QString &key, int index)
    {
        // The selectors share the inner names selectMenu and selectButton, so the selector itself
        // is found first, for instance select_theme for the key "theme", and the rest is searched
        // below it.
        QObject *select = m_app.find(QStringLiteral("select_") + key, settings);
        QObject *menu = m_app.find(QStringLiteral("selectMenu"), select);
        if (!menu)
            return QStringLiteral("no menu");
        // Clicks are sent by position, so with another screen in front they would land on that
        // one.
        if (m_app.currentScreen() != settings)
            return QStringLiteral("the settings page is not in front");
        // On a loaded machine the very first click after start-up can be lost; one more is
        // what a user would do, and the choice itself is what is checked here.
        for (int attempt = 0; attempt < 2 && !menu->property("opened").toBool(); ++attempt) {
            if (!click(m_app.find(QStringLiteral("selectButton"), select)))
                return QStringLiteral("no selector button");
            // Running out of time here is not yet a failure: it leads to the second attempt, and
            // the check after the loop decides.
            QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 3000);
        }
        if (!menu->property("opened").toBool())
            return QStringLiteral("the menu did not open");
        // An open popup shows its items in the window's overlay, not below the selector item, so
        // the option is looked up without a root.
        QObject *option = m_app.find(QStringLiteral("selectOption_%1").arg(index));
        if (!click(option))
            return QStringLiteral("no option %1").arg(index);
        // `opened` already turns false when the closing transition begins, while `visible` stays
        // true until it has ended. Waiting for `visible` keeps the closing menu from taking the
        // next click.
        if (!QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000))
            return QStringLiteral("the menu stayed open");
        // Empty means success. Tests compare the result with QString(), so a failure prints the
        // reason returned above.
        return QString();
    }

    // What a screen reader reads for an item.
    static QString accessibleName(QObject *item)
    {
        // An object can lack an accessible interface, so both steps are guarded and the caller
        // compares with an empty name instead of crashing.
        QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    }

    // The first text item below `node`: what a label draws.
    static QQuickItem *firstText(QQuickItem *node)
    {
        if (!node)
            return nullptr;
        // Matched by class name because QQuickText has no public header; inherits() accepts
        // derived types too.
        if (node->inherits("QQuickText"))
            return node;
        // Depth first: one child's whole subtree is searched before the next child.
        for (QQuickItem *child : node->childItems()) {
            if (QQuickItem *found = firstText(child))
                return found;
        }
        return nullptr;
    }

    // Follows header, background and color as properties, since these are QML objects without a
    // C++ type here. A missing link gives an invalid QColor, which differs from every valid
    // colour, so a polling comparison times out. During a transition the result is an intermediate
    // colour.
    static QColor headerColour(QQuickItem *screen)
    {
        auto *header = screen->property("header").value<QObject *>();
        auto *background = header ? header->property("background").value<QObject *>() : nullptr;
        return background ? background->property("color").value<QColor>() : QColor();
    }

    // Reads the model and not the tiles, so rows scrolled out of the grid are included, in model
    // order.
    QList<int> historyImageIds(QQuickItem *screen)
    {
        auto *history = screen->findChild<HistoryImagePageController *>();
        QList<int> ids;
        if (!history)
            return ids;
        AlbumListModel *albums = history->albums();
        for (int row = 0; row < albums->count(); ++row)
            ids << albums->data(albums->index(row), AlbumListModel::ImageIdRole).toInt();
        return ids;
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // QSKIP in initTestCase skips all tests of the class.
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // As with a screen reader running: controls publish their names.
        QAccessible::setActive(true);
        QVERIFY(m_app.start(m_server.baseUrl()));
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(loader);
        QTRY_VERIFY_WITH_TIMEOUT(!loader->running(), 15000);
        const QString base = m_server.baseUrl();
        ServerInfo::instance()->setImageBases(base + "/img/cover", base + "/img/big", base + "/img/thumb");

        const QJsonObject page = post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 3}});
        // The list comes as an encrypted string inside `data`, not as a JSON array. The decrypted
        // value may be absent, so it is tested before it is dereferenced.
        const auto list = AesEncrypt::decryptJson(page.value("data").toObject().value("list").toString());
        QVERIFY(list && list->isArray());
        for (const QJsonValue &entry : list->toArray()) {
            const QJsonObject album = entry.toObject();
            m_albums << QVariantMap{{"type", album.value("type").toInt()}, {"imageId", album.value("imageId").toInt()},
                                    {"title", album.value("title").toString()},
                                    {"coverUrl", album.value("coverUrl").toString()}};
        }
        QCOMPARE(m_albums.size(), 3);
        // The common starting size. Tests that go to 600 wide for a screenshot return to this one.
        m_app.resize(1800, 960);
    }

    // Leaves the dark setting and scheme 3 behind. Later slots build on that: their screenshots
    // carry "dark" in the name.
    void choicesRethemeTheOpenScreenAndStay()
    {
        QQuickItem *settings = show(QStringLiteral("/SettingPage"));
        QVERIFY(settings);
        // The key has to match the object name select_brightnes letter for letter.
        QCOMPARE(choose(settings, QStringLiteral("brightnes"), 1), QString()); // 亮色
        QVERIFY(!ThemeProvider::instance()->dark());
        QCOMPARE(SettingUtil::instance()->brightness(), 1);
        // Taken after the switch to light, so the comparison with `after` measures the change of
        // scheme alone.
        const QColor before = ThemeProvider::instance()->primary();

        // The open screen's app bar follows through the colour transition: it glides through
        // colours between the two instead of jumping once.
        auto *header = settings->property("header").value<QObject *>();
        QVERIFY(header);
        // Attached before the choice, or the first steps of the transition would go uncounted.
        QSignalSpy headerSteps(header->property("background").value<QObject *>(), SIGNAL(colorChanged()));
        QCOMPARE(choose(settings, QStringLiteral("theme"), 3), QString());
        QCOMPARE(SettingUtil::instance()->theme(), 3);
        const QColor after = ThemeProvider::instance()->primary();
        QVERIFY(after != before);
        QTRY_COMPARE_WITH_TIMEOUT(headerColour(settings), after, 2000);
        // The final colour has arrived by now. One change would be a jump; three mean at least two
        // other values came before the last.
        QVERIFY2(headerSteps.count() >= 3, qPrintable(QStringLiteral("the app bar changed colour %1 time(s): it jumped").arg(headerSteps.count())));
        // The selector now shows the chosen scheme.
        QObject *button = m_app.find(QStringLiteral("selectButton"), m_app.find(QStringLiteral("select_theme"), settings));
        QCOMPARE(button->property("text").toString(), SettingUtil::instance()->schemes().at(3));
        Screenshots::save(m_app.window(), QStringLiteral("settings-wide-light"));

        QCOMPARE(choose(settings, QStringLiteral("brightnes"), 2), QString()); // 暗色
        QVERIFY(ThemeProvider::instance()->dark());
        QTRY_COMPARE_WITH_TIMEOUT(headerColour(settings), ThemeProvider::instance()->primary(), 2000);
        m_app.resize(600, 960);
        Screenshots::save(m_app.window(), QStringLiteral("settings-tall-dark"));
        m_app.resize(1800, 960);

        // Read back as the next start reads them.
        SettingUtil::instance()->init();
        QCOMPARE(SettingUtil::instance()->brightness(), 2);
        QCOMPARE(SettingUtil::instance()->theme(), 3);
    }

    // The colour selector shows the scheme names as they are written ("mandyRed", not
    // "MANDYRED"), on its button and in its menu.
    void selectorKeepsTheCaseOfItsOptions()
    {
        QQuickItem *settings = show(QStringLiteral("/SettingPage"));
        QVERIFY(settings);
        QObject *select = m_app.find(QStringLiteral("select_theme"), settings);
        QVERIFY(select);
        auto *button = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("selectButton"), select));
        QVERIFY(button);
        QQuickItem *label = firstText(button->property("contentItem").value<QQuickItem *>());
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), SettingUtil::instance()->schemes().at(SettingUtil::instance()->theme()));
        // The text alone cannot show this: with an upper-case font setting the property still
        // reads "mandyRed" while capitals are drawn.
        QCOMPARE(label->property("font").value<QFont>().capitalization(), QFont::MixedCase);

        QObject *menu = m_app.find(QStringLiteral("selectMenu"), select);
        QVERIFY(menu);
        QMetaObject::invokeMethod(menu, "open");
        QTRY_VERIFY(menu->property("opened").toBool());
        // Position 9 is fixed here, so reordering the schemes means changing this index.
        auto *option = qobject_cast<QQuickItem *>(m_app.find(QStringLiteral("selectOption_9")));
        QVERIFY(option);
        QQuickItem *optionLabel = firstText(option->property("contentItem").value<QQuickItem *>());
        QVERIFY(optionLabel);
        QCOMPARE(optionLabel->property("text").toString(), QStringLiteral("mandyRed"));
        QCOMPARE(optionLabel->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        QCOMPARE(option->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    // With albums A, B and C opened in that order the page lists C, B, A. Opening row 2, which is
    // A, and building the page again gives A, C, B.
    void historyListsOpenedAlbumsMostRecentFirst()
    {
        user()->setAccount(QString()); // the viewers then show the login screen and load nothing
        user()->setHistoryImageList({});
        for (const QVariantMap &album : std::as_const(m_albums)) {
            RouteManager::instance()->push(QStringLiteral("/BigImage"), album);
            // Waiting for each viewer keeps the openings in album order, on which the expected ids
            // rest.
            QVERIFY(m_app.waitForScreen(QStringLiteral("/BigImage")));
        }
        const int first = m_albums.at(0).value("imageId").toInt();
        const int second = m_albums.at(1).value("imageId").toInt();
        const int third = m_albums.at(2).value("imageId").toInt();

        QQuickItem *history = show(QStringLiteral("/HistoryMainPage"));
        QVERIFY(history);
        QCOMPARE(historyImageIds(history), (QList<int>{third, second, first}));
        Screenshots::save(m_app.window(), QStringLiteral("history-wide-dark"), 1500);

        // Opening the oldest from the grid brings it to the front the next time.
        QObject *tile = nullptr;
        // The lookup is repeated on each poll, as tiles may appear later than their screen. The
        // first match is taken to be row 0, the album opened last, hence index 2 below.
        QTRY_VERIFY((tile = m_app.find(QStringLiteral("albumTile"), history)));
        // A screen reader reads a tile by its album's title.
        QCOMPARE(accessibleName(tile), m_albums.at(2).value("title").toString());
        AlbumListModel *albums = history->findChild<HistoryImagePageController *>()->albums();
        QVERIFY(albums->openAlbum(2));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/BigImage")));
        RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/HistoryMainPage")));
        QCOMPARE(historyImageIds(m_app.currentScreen()), (QList<int>{third, second, first})); // as it was built

        history = show(QStringLiteral("/HistoryMainPage"));
        QCOMPARE(historyImageIds(history), (QList<int>{first, third, second}));
        m_app.resize(600, 960);
        Screenshots::save(m_app.window(), QStringLiteral("history-tall-dark"), 1500);
        m_app.resize(1800, 960);
    }

    // The list is cleared before the page opens, because an open page keeps the order and content
    // it was built with.
    void emptyHistoryShowsAnEmptyArea()
    {
        user()->setHistoryImageList({});
        QQuickItem *history = show(QStringLiteral("/HistoryMainPage"));
        QVERIFY(history);
        QVERIFY(historyImageIds(history).isEmpty());
        QVERIFY(!m_app.find(QStringLiteral("gridFooterCell"), history));
    }

    void noteAndReplyPostedThroughTheBoard()
    {
        user()->setAccount(QString()); // a guest writes as "游客"
        QQuickItem *board = show(QStringLiteral("/MessageBoardPage"));
        QVERIFY(board);
        auto *controller = board->findChild<MessageBoardController *>();
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), 10000);
        // Counted only after loading, or the arrival of existing notes could pass for the new one.
        const int notesBefore = controller->notes()->noteCount();

        const QString note = QStringLiteral("界面留言测试");
        type(m_app.find(QStringLiteral("noteInput"), board), note);
        QCOMPARE(controller->noteText(), note);
        QVERIFY(click(m_app.find(QStringLiteral("sendButton"), board)));
        QTRY_COMPARE_WITH_TIMEOUT(controller->notes()->noteCount(), notesBefore + 1, 10000);

        // Find the new note's row and tap it: the reply page slides up with its input focused.
        MessageListModel *notes = controller->notes();
        // Notes and replies share one flat list, so a match needs the reply flag as well as the
        // text. If the text occurs twice, the last row wins.
        int noteNumber = -1;
        for (int row = 0; row < notes->rowCount(); ++row) {
            const QModelIndex index = notes->index(row);
            if (!notes->data(index, MessageListModel::IsReplyRole).toBool()
                && notes->data(index, MessageListModel::TextRole).toString() == note) {
                noteNumber = notes->data(index, MessageListModel::NoteRole).toInt();
                QCOMPARE(notes->data(index, MessageListModel::NameRole).toString(), QStringLiteral("游客"));
            }
        }
        QVERIFY(noteNumber >= 0);
        QObject *tile = nullptr;
        // Tiles are named by note number, not by row: note 7 is note_7 wherever it stands.
        QTRY_VERIFY((tile = m_app.find(QStringLiteral("note_%1").arg(noteNumber), board)));
        Screenshots::save(m_app.window(), QStringLiteral("message-board-wide-dark"));
        QVERIFY(click(tile));
        QObject *replyPage = m_app.find(QStringLiteral("replyPage"));
        QVERIFY(replyPage);
        QTRY_VERIFY(replyPage->property("opened").toBool());
        QObject *replyInput = m_app.find(QStringLiteral("replyInput"));
        // Checked before type() is called, since type() sets the focus itself and would hide a
        // page that does not.
        QTRY_VERIFY(holdsFocus(qobject_cast<QQuickItem *>(replyInput)));

        const QString reply = QStringLiteral("界面回复测试");
        type(replyInput, reply);
        Screenshots::save(m_app.window(), QStringLiteral("message-board-reply-wide-dark"));
        QVERIFY(click(m_app.find(QStringLiteral("replyButton"))));
        // The lambda runs again on each poll. Comparing NoteRole ties the reply to the tapped
        // note, not just to any note.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int row = 0; row < notes->rowCount(); ++row) {
                    const QModelIndex index = notes->index(row);
                    if (notes->data(index, MessageListModel::IsReplyRole).toBool()
                        && notes->data(index, MessageListModel::NoteRole).toInt() == noteNumber
                        && notes->data(index, MessageListModel::TextRole).toString() == reply)
                        return true;
                }
                return false;
            }(),
            10000);
        // Nothing here closes the page; it has to go by itself once the reply is sent.
        QTRY_VERIFY(!replyPage->property("visible").toBool());
        m_app.resize(600, 960);
        Screenshots::save(m_app.window(), QStringLiteral("message-board-tall-dark"));
        m_app.resize(1800, 960);
    }
};

FOTARIUM_QML_TEST_MAIN(TestSettingsHistoryBoard)
#include "tst_settings_history_board.moc"
