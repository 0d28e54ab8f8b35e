// The message board screen in the whole application: what shows before the first load and
// after a failed one (and that its retry works), the dividers between entries, the avatar, a
// reply that stays with its note while the board reloads underneath, a note that vanished
// while its reply page was open, and a post that leaves the list where the reader had it.
// Against fotarium-server, and a loopback fixture where an answer must be slow or made up.
// With FOTARIUM_SCREENSHOT_DIR=<folder> the tests also write screenshots there.
#include "qml_warning_guard.h"
#include "app_harness.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "load_data_page_controller.h"
#include "loopback_http_server.h"
#include "message_board_controller.h"
#include "route_manager.h"
#include "screenshots.h"
#include "setting_util.h"
#include "theme_provider.h"
#include "toast.h"
#include "user.h"
#include "user_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QtTest>

using Response = LoopbackHttpServer::Response;

namespace {


QJsonObject fixtureNote(int index, const QString &name, const QString &text)
{
    return {{"userName", name}, {"userNoteTime", "2026-01-01 10:00:00"}, {"userNoteText", text},
            {"replyList", ""}, {"index", index}};
}

QByteArray notesAnswer(const QJsonArray &notes)
{
    return QJsonDocument(QJsonObject{{"data", notes}}).toJson(QJsonDocument::Compact);
}

} // namespace

class TestMessageBoardScreen : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    LoopbackHttpServer m_fixture;

    static QJsonObject post(const QString &path, const QJsonObject &body) { return AppHarness::post(path, body); }

    QQuickItem *item(const QString &name, QObject *root = nullptr) const
    {
        return qobject_cast<QQuickItem *>(m_app.find(name, root));
    }

    bool click(QQuickItem *target) const
    {
        if (!AppHarness::isShown(target))
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    void typeInto(QQuickItem *input, const QString &text)
    {
        QVERIFY(input);
        QMetaObject::invokeMethod(input, "forceInputFocus");
        QTRY_VERIFY(m_app.window()->activeFocusItem() && input->isAncestorOf(m_app.window()->activeFocusItem()));
        m_app.typeText(text);
    }

    QQuickItem *openBoard()
    {
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/MessageBoardPage"));
        return m_app.waitForScreen(QStringLiteral("/MessageBoardPage"));
    }

    // The delegates of the note list, in row order.
    static QList<QQuickItem *> tiles(QQuickItem *list)
    {
        auto *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
        QList<QQuickItem *> found;
        if (!content)
            return found;
        for (QQuickItem *child : content->childItems()) {
            const QString name = child->objectName();
            if (child->isVisible() && (name.startsWith(QLatin1String("note_")) || name.startsWith(QLatin1String("reply_"))))
                found << child;
        }
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return found;
    }

    // The row of the model that shows the note with this text, -1 when none.
    static int noteRow(MessageListModel *notes, const QString &text)
    {
        for (int row = 0; row < notes->rowCount(); ++row) {
            const QModelIndex index = notes->index(row);
            if (!index.data(MessageListModel::IsReplyRole).toBool() && index.data(MessageListModel::TextRole).toString() == text)
                return row;
        }
        return -1;
    }

    // The replies the server holds for the note with this text.
    static QStringList serverReplies(const QString &noteText)
    {
        const QJsonArray notes = post(QStringLiteral("/GetNotes"), {}).value("data").toArray();
        for (const QJsonValue &value : notes) {
            const QJsonObject note = value.toObject();
            if (note.value("userNoteText").toString() != noteText)
                continue;
            QStringList texts;
            const QJsonArray replies = QJsonDocument::fromJson(note.value("replyList").toString().toUtf8()).array();
            for (const QJsonValue &reply : replies)
                texts << reply.toObject().value("replyNoteText").toString();
            return texts;
        }
        return {QStringLiteral("<no such note>")};
    }

    void useServer() { HttpRequest::instance()->setBaseUrl(QUrl(m_server.baseUrl())); }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QVERIFY(loader);
        QTRY_VERIFY_WITH_TIMEOUT(!loader->running(), 15000);
        m_app.resize(1800, 960);
    }

    void init()
    {
        useServer();
        UserManager::instance()->user()->setAccount(QString());
        UserManager::instance()->user()->setNickName(QString());
        m_fixture.resetRecords();
    }

    // Until the notes have come once, the body is the progress indicator alone: no input and
    // no "发送" to write into a board not yet seen.
    void firstLoadFillsTheBodyWithTheIndicator()
    {
        HttpRequest::instance()->setBaseUrl(m_fixture.baseUrl());
        m_fixture.on("/GetNotes", Response::json(200, notesAnswer({fixtureNote(1, "甲", "慢慢来的留言")})).withDelay(1500));
        QQuickItem *board = openBoard();
        QVERIFY(board);
        QQuickItem *spinner = item(QStringLiteral("boardLoading"), board);
        QTRY_VERIFY(AppHarness::isShown(spinner));
        // Centred in the whole body.
        const QPointF centre = spinner->mapToItem(board, QPointF(spinner->width() / 2, spinner->height() / 2));
        QVERIFY(qAbs(centre.x() - board->width() / 2) < 2);
        QVERIFY(!AppHarness::isShown(item(QStringLiteral("noteInput"), board)));
        QVERIFY(!AppHarness::isShown(item(QStringLiteral("sendButton"), board)));
        QVERIFY(!AppHarness::isShown(item(QStringLiteral("boardLoadFailure"), board)));

        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(item(QStringLiteral("noteInput"), board)), 5000);
        QVERIFY(AppHarness::isShown(item(QStringLiteral("sendButton"), board)));
        QVERIFY(!AppHarness::isShown(spinner));
        QTRY_VERIFY(AppHarness::isShown(item(QStringLiteral("note_0"), board)));
    }

    // No answer is said in place, and both a tap and F5 load the board again.
    void failedLoadOffersARetry_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addRow("tap") << false;
        QTest::addRow("F5") << true;
    }

    void failedLoadOffersARetry()
    {
        QFETCH(bool, withKey);
        HttpRequest::instance()->setBaseUrl(m_fixture.baseUrl());
        m_fixture.on("/GetNotes", Response::drop());
        QQuickItem *board = openBoard();
        QVERIFY(board);
        QQuickItem *failure = item(QStringLiteral("boardLoadFailure"), board);
        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(failure), 10000);
        QVERIFY(failure->property("text").toString().contains(QStringLiteral("加载失败")));
        QVERIFY(!AppHarness::isShown(item(QStringLiteral("boardLoading"), board)));
        QVERIFY(!AppHarness::isShown(item(QStringLiteral("noteInput"), board)));
        const int triedBefore = m_fixture.requestCount("/GetNotes");

        m_fixture.on("/GetNotes", Response::json(200, notesAnswer({fixtureNote(5, "乙", "重试后出现")})));
        if (withKey)
            m_app.pressKey(Qt::Key_F5);
        else
            QVERIFY(click(failure));
        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(item(QStringLiteral("noteInput"), board)), 5000);
        QCOMPARE(m_fixture.requestCount("/GetNotes"), triedBefore + 1);
        QVERIFY(!AppHarness::isShown(failure));
        QTRY_VERIFY(AppHarness::isShown(item(QStringLiteral("note_0"), board)));

        // A later reload that fails says so in the list's place; the input stays.
        m_fixture.on("/GetNotes", Response::drop());
        m_app.pressKey(Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(item(QStringLiteral("boardLoadFailure"), board)), 10000);
        QVERIFY(AppHarness::isShown(item(QStringLiteral("noteInput"), board)));
        QVERIFY(!AppHarness::isShown(item(QStringLiteral("noteList"), board)));
        m_fixture.on("/GetNotes", Response::json(200, notesAnswer({fixtureNote(5, "乙", "重试后出现")})));
        QVERIFY(click(item(QStringLiteral("boardLoadFailure"), board)));
        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(item(QStringLiteral("noteList"), board)), 5000);
    }

    // One primary-coloured line between entries (a note with its replies), none between a
    // note and its replies; the avatar's person fills its circle.
    void entriesAreDividedAndAvatarsFull()
    {
        const QString noteA = QStringLiteral("分隔线测试甲 %1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString noteB = QStringLiteral("分隔线测试乙 %1").arg(QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(post("/NoteSubmit", {{"account", ""}, {"name", "甲"}, {"text", noteA}}).value("code").toInt(), 200);
        QCOMPARE(post("/NoteSubmit", {{"account", ""}, {"name", "乙"}, {"text", noteB}}).value("code").toInt(), 200);
        const QJsonArray notes = post("/GetNotes", {}).value("data").toArray();
        QVERIFY(notes.size() >= 2);
        const qint64 indexB = notes.at(0).toObject().value("index").toInteger();
        QCOMPARE(notes.at(0).toObject().value("userNoteText").toString(), noteB);
        for (const QString &reply : {QStringLiteral("第一条回复"), QStringLiteral("第二条回复")})
            QCOMPARE(post("/ReplyNoteSubmit", {{"account", ""}, {"name", "丙"}, {"text", reply}, {"index", indexB}}).value("code").toInt(), 200);

        QQuickItem *board = openBoard();
        QVERIFY(board);
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(list = item(QStringLiteral("noteList"), board)), 10000);
        QList<QQuickItem *> shown;
        QTRY_VERIFY((shown = tiles(list)).size() >= 4);
        // Top down: note B, its two replies, note A.
        QStringList kinds;
        for (QQuickItem *tile : shown.mid(0, 4))
            kinds << tile->objectName();
        QCOMPARE(kinds, (QStringList{"note_0", "reply_0", "reply_0", "note_1"}));

        const QColor primary = ThemeProvider::instance()->primary();
        for (QQuickItem *tile : std::as_const(shown)) {
            auto *divider = item(QStringLiteral("entryDivider"), tile);
            QVERIFY(divider);
            const bool entryStart = tile->objectName().startsWith(QLatin1String("note_")) && tile->objectName() != QLatin1String("note_0");
            QVERIFY2(AppHarness::isShown(divider) == entryStart, qPrintable(tile->objectName()));
            if (entryStart) {
                QCOMPARE(divider->height(), 1.0);
                QCOMPARE(divider->width(), tile->width());
                QCOMPARE(divider->opacity(), 1.0);
                QCOMPARE(divider->property("color").value<QColor>(), primary);
            }
            auto *avatar = item(QStringLiteral("avatarIcon"), tile);
            QVERIFY(avatar);
            QCOMPARE(avatar->width(), 35.0);
            QCOMPARE(avatar->height(), 35.0);
            QCOMPARE(avatar->property("sourceSize").toSize(), QSize(35, 35));
        }
        Screenshots::save(m_app.window(), QStringLiteral("board-entries-wide"));
    }

    // The reply page holds on to its note: a reload while it is open (the window turning
    // tall) with a new note above it must not send the reply to another note.
    void replyStaysWithItsNoteAcrossAReload()
    {
        const QString target = QStringLiteral("回复目标 %1").arg(QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(post("/NoteSubmit", {{"account", ""}, {"name", "丁"}, {"text", target}}).value("code").toInt(), 200);
        QQuickItem *board = openBoard();
        QVERIFY(board);
        auto *controller = board->findChild<MessageBoardController *>();
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), 10000);
        const int row = noteRow(controller->notes(), target);
        QCOMPARE(row, 0);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY(AppHarness::isShown(tile = item(QStringLiteral("note_0"), board)));
        QVERIFY(click(tile));
        QObject *replyPage = m_app.find(QStringLiteral("replyPage"));
        QVERIFY(replyPage);
        QTRY_VERIFY(replyPage->property("opened").toBool());

        // Someone else writes meanwhile; the window turns tall, which reloads the board.
        const QString newer = QStringLiteral("插在前面 %1").arg(QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(post("/NoteSubmit", {{"account", ""}, {"name", "戊"}, {"text", newer}}).value("code").toInt(), 200);
        const auto restore = qScopeGuard([this] { m_app.resize(1800, 960); });
        m_app.resize(600, 960);
        QTRY_VERIFY_WITH_TIMEOUT(noteRow(controller->notes(), newer) == 0, 10000);
        QCOMPARE(noteRow(controller->notes(), target), 1);
        QVERIFY(replyPage->property("opened").toBool());

        typeInto(item(QStringLiteral("replyInput")), QStringLiteral("跟着留言走"));
        QVERIFY(click(item(QStringLiteral("replyButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(Toast::instance()->text(), QStringLiteral("回复成功"), 10000);
        QCOMPARE(serverReplies(target), QStringList{QStringLiteral("跟着留言走")});
        QCOMPARE(serverReplies(newer), QStringList());
        QTRY_VERIFY(!replyPage->property("visible").toBool());
    }

    // The note of an open reply page is gone after a reload: the person is told, the page
    // closes, and nothing is sent.
    void vanishedNoteClosesItsReplyPage()
    {
        HttpRequest::instance()->setBaseUrl(m_fixture.baseUrl());
        m_fixture.on("/GetNotes", Response::json(200, notesAnswer({fixtureNote(31, "甲", "留下的"), fixtureNote(30, "乙", "将被删除")})));
        m_fixture.on("/ReplyNoteSubmit", Response::json(200, R"({"code":200})"));
        QQuickItem *board = openBoard();
        QVERIFY(board);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(AppHarness::isShown(tile = item(QStringLiteral("note_1"), board)), 5000);
        QVERIFY(click(tile));
        QObject *replyPage = m_app.find(QStringLiteral("replyPage"));
        QTRY_VERIFY(replyPage->property("opened").toBool());
        typeInto(item(QStringLiteral("replyInput")), QStringLiteral("来晚了"));

        m_fixture.on("/GetNotes", Response::json(200, notesAnswer({fixtureNote(31, "甲", "留下的")})));
        const int brightness = SettingUtil::instance()->brightness();
        const auto restoreTheme = qScopeGuard([brightness] {
            SettingUtil::instance()->setBrightness(brightness);
            ThemeProvider::instance()->notify();
        });
        SettingUtil::instance()->setBrightness(brightness == SettingUtil::AlwaysLight ? SettingUtil::AlwaysDark : SettingUtil::AlwaysLight);
        ThemeProvider::instance()->notify(); // a theme change redraws the board, which reloads
        QTRY_COMPARE_WITH_TIMEOUT(Toast::instance()->text(), QStringLiteral("该留言已不存在, 无法回复"), 5000);
        QTRY_VERIFY(!replyPage->property("visible").toBool());
        QCOMPARE(m_fixture.requestCount("/ReplyNoteSubmit"), 0);
    }

    // After a post the list stays where the reader had scrolled it, and the new note is there.
    void postKeepsTheListWhereItWas()
    {
        for (int i = 0; i < 30; ++i)
            QCOMPARE(post("/NoteSubmit", {{"account", ""}, {"name", "填充"}, {"text", QStringLiteral("填充留言 %1").arg(i)}}).value("code").toInt(), 200);
        QQuickItem *board = openBoard();
        QVERIFY(board);
        auto *controller = board->findChild<MessageBoardController *>();
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), 10000);
        QQuickItem *list = item(QStringLiteral("noteList"), board);
        QTRY_VERIFY(AppHarness::isShown(list));
        QTRY_VERIFY(list->property("contentHeight").toReal() > 3 * list->height());

        // Scrolled down to the middle of the board.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 15), Q_ARG(int, 1 /* ListView.Beginning */));
        QTRY_VERIFY(list->property("contentY").toReal() - list->property("originY").toReal() > 200);
        const auto textAtTop = [&] {
            int row = -1;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 10.0),
                                      Q_ARG(qreal, list->property("contentY").toReal() + 5));
            return controller->notes()->data(controller->notes()->index(row), MessageListModel::TextRole).toString();
        };
        const QString topBefore = textAtTop();
        QVERIFY(!topBefore.isEmpty());
        const int notesBefore = controller->notes()->noteCount();

        const QString note = QStringLiteral("不跳回顶部 %1").arg(QDateTime::currentMSecsSinceEpoch());
        typeInto(item(QStringLiteral("noteInput"), board), note);
        QVERIFY(click(item(QStringLiteral("sendButton"), board)));
        QTRY_COMPARE_WITH_TIMEOUT(controller->notes()->noteCount(), notesBefore + 1, 10000);
        QCOMPARE(noteRow(controller->notes(), note), 0);
        QTest::qWait(200);
        QCOMPARE(textAtTop(), topBefore);
        // Scrolling back up reaches the new note.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_VERIFY(AppHarness::isShown(item(QStringLiteral("note_0"), board)));
        Screenshots::save(m_app.window(), QStringLiteral("board-wide-dark"));
    }
};

FOTARIUM_QML_TEST_MAIN(TestMessageBoardScreen)
#include "tst_message_board_screen.moc"
