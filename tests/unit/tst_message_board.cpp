// The message board: the list with replies, the length rules and messages, the sender's
// name, and posting a note and a reply against fotarium-server.
#include "fotarium_server.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "message_board_controller.h"
#include "toast.h"
#include "user.h"
#include "user_manager.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Drives MessageBoardController through its public calls and checks what reaches the list model,
// the toast and the server. A test registers canned answers on the loopback server, starts a load
// or a post, waits in the event loop and then compares the flattened rows or the recorded request.
// The HTTP client, the user and the toast are singletons shared by all tests, so init() puts the
// address, the records and the user back before each one. Only the last test talks to a real
// fotarium-server.
class TestMessageBoard : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_fixture;

    // Flattens the model into one string per row so that a whole list can be compared at once: a
    // note gives "A:no replies", a reply the same form behind two spaces, as in "  乙:42".
    static QStringList rows(MessageListModel *model)
    {
        QStringList list;
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i);
            // All three values go into one arg() call, which replaces the markers in a single
            // pass, so a "%2" inside a note's text stays text.
            list << QStringLiteral("%1%2:%3").arg(index.data(MessageListModel::IsReplyRole).toBool() ? "  " : "",
                                                  index.data(MessageListModel::NameRole).toString(),
                                                  index.data(MessageListModel::TextRole).toString());
        }
        return list;
    }

private slots:
    // Qt Test calls this before each test function and each data row. An empty account and
    // nickname make the sender a guest, which the tests expecting the name 游客 depend on.
    void init()
    {
        HttpRequest::instance()->setBaseUrl(m_fixture.baseUrl());
        m_fixture.resetRecords();
        UserManager::instance()->user()->setAccount(QString());
        UserManager::instance()->user()->setNickName(QString());
    }

    void notesAreFollowedByTheirRepliesInOrder()
    {
        const QJsonArray replies{QJsonObject{{"replyName", "甲"}, {"replyNoteTime", "t1"}, {"replyNoteText", "第一条回复"}},
                                 QJsonObject{{"replyName", "乙"}, {"replyNoteTime", "t2"}, {"replyNoteText", 42}}};
        // On the wire replyList is a string that holds JSON, not a nested array, hence the inner
        // serialisation for B. An empty string means no replies, and the unparsable one of C must
        // cost only the replies, not the note. The markup in C's text has to come out of the model
        // unchanged.
        const QJsonArray notes{
            QJsonObject{{"userName", "A"}, {"userNoteTime", "1"}, {"userNoteText", "no replies"}, {"replyList", ""}, {"index", 1}},
            QJsonObject{{"userName", "B"}, {"userNoteTime", "2"}, {"userNoteText", "two replies"},
                        {"replyList", QString::fromUtf8(QJsonDocument(replies).toJson(QJsonDocument::Compact))}, {"index", 2}},
            QJsonObject{{"userName", "C"}, {"userNoteTime", "3"}, {"userNoteText", "<b>broken</b>"}, {"replyList", "[{oops"}, {"index", 3}},
        };
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, QJsonDocument(QJsonObject{{"data", notes}}).toJson()));
        MessageBoardController board;
        QAbstractItemModelTester tester(board.notes(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        QCOMPARE(rows(board.notes()), (QStringList{"A:no replies", "B:two replies", "  甲:第一条回复", "  乙:42", "C:<b>broken</b>"}));
    }

    // Follows the three flags through success, failure and retry: loaded() and failed() describe
    // the latest load, while everLoaded() stays true once a load has succeeded.
    void failedLoadIsToldAndRetried()
    {
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":[]})"));
        MessageBoardController board;
        QVERIFY(!board.failed());
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        QVERIFY(board.everLoaded());
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(500, "{}"));
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.failed());
        QVERIFY(!board.loaded());
        QVERIFY(board.everLoaded());
        // The retry shows the indicator again (no failure) until it is answered.
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":"nope"})").withDelay(300));
        board.getImageDataFromServerAsync();
        // Checked before the event loop runs again, so the call itself must have cleared the
        // failure.
        QVERIFY(!board.failed());
        QVERIFY(!board.loaded());
        // An answer without a list is an empty board, not a failure.
        QTRY_VERIFY(board.loaded());
        QVERIFY(!board.failed());
        QCOMPARE(board.notes()->rowCount(), 0);
    }

    // Here no load has succeeded before the failure, so everLoaded() must stay false until the
    // retry is answered; above, it was already true when the load failed.
    void firstLoadFailing()
    {
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::drop());
        MessageBoardController board;
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.failed());
        QVERIFY(!board.everLoaded());
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":[]})"));
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.everLoaded());
        QVERIFY(!board.failed());
    }

    // Values of any type are shown as the server wrote them: numbers in plain digits.
    void valuesShownAsSent_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("shown");
        QTest::addRow("eight-digit integer") << QByteArray("12345678") << "12345678";
        QTest::addRow("negative integer") << QByteArray("-42") << "-42";
        QTest::addRow("zero") << QByteArray("0") << "0";
        // This is 2^53 - 1, sixteen digits that must all survive; a double printed with the
        // default six digits would lose them.
        QTest::addRow("large integer") << QByteArray("9007199254740991") << "9007199254740991";
        // Beyond the range of a 64-bit integer (about 9.2e18), so converting through one cannot
        // give these 22 digits.
        QTest::addRow("integer written with exponent") << QByteArray("1e21") << "1000000000000000000000";
        QTest::addRow("fraction") << QByteArray("3.25") << "3.25";
        // General number formatting would switch to an exponent here and show 1e-07.
        QTest::addRow("small fraction") << QByteArray("0.0000001") << "0.0000001";
        QTest::addRow("one tenth") << QByteArray("0.1") << "0.1";
        QTest::addRow("text of digits") << QByteArray("\"1e5\"") << "1e5";
        QTest::addRow("true") << QByteArray("true") << "true";
        QTest::addRow("array") << QByteArray("[1,\"a\"]") << "[1,\"a\"]";
    }

    // Puts the same token into a note and into its reply, since both texts have to be shown alike.
    // The answer is assembled as bytes rather than from QJsonObject, because parsing and writing
    // the token again could change its spelling, for instance 1e21.
    void valuesShownAsSent()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, shown);
        const QByteArray reply = R"([{"replyName":"甲","replyNoteTime":"t","replyNoteText":)" + json + "}]";
        // The reply list has to be embedded as a quoted, escaped JSON string. QJsonDocument writes
        // only arrays and objects, so the text is wrapped in an array and the brackets are cut off
        // again: [{"a":1}] becomes ["[{\"a\":1}]"], and mid(1) with chopped(1) leaves
        // "[{\"a\":1}]".
        const QByteArray answer = R"({"data":[{"userName":"A","userNoteTime":"1","replyList":)"
            + QJsonDocument(QJsonArray{QString::fromUtf8(reply)}).toJson(QJsonDocument::Compact).mid(1).chopped(1)
            + R"(,"index":1,"userNoteText":)" + json + "}]}";
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, answer));
        MessageBoardController board;
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        QCOMPARE(rows(board.notes()), (QStringList{"A:" + shown, "  甲:" + shown}));
    }

    // A reload changes only the rows that changed: a view of the list keeps its place, and
    // the rows that stay learn where their note now stands.
    void reloadKeepsTheRowsThatStay()
    {
        const auto note = [](int index, const QString &text, const QString &replyList = QString()) {
            return QJsonObject{{"userName", "N"}, {"userNoteTime", "t"}, {"userNoteText", text},
                               {"replyList", replyList}, {"index", index}};
        };
        const QString oneReply = R"([{"replyName":"R","replyNoteTime":"t","replyNoteText":"first"}])";
        const QString twoReplies = R"([{"replyName":"R","replyNoteTime":"t","replyNoteText":"first"},{"replyName":"R","replyNoteTime":"t","replyNoteText":"second"}])";
        const auto answer = [](const QJsonArray &notes) {
            return LoopbackHttpServer::Response::json(200, QJsonDocument(QJsonObject{{"data", notes}}).toJson());
        };
        m_fixture.on("/GetNotes", answer({note(3, "c"), note(2, "b", oneReply), note(1, "a")}));
        MessageBoardController board;
        MessageListModel *model = board.notes();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        QCOMPARE(rows(model), (QStringList{"N:c", "N:b", "  R:first", "N:a"}));

        // Created after the first load, so the counts cover only the reloads.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

        // A new note on top and a second reply to "b".
        m_fixture.on("/GetNotes", answer({note(4, "d"), note(3, "c"), note(2, "b", twoReplies), note(1, "a")}));
        board.getImageDataFromServerAsync();
        QTRY_COMPARE(model->rowCount(), 6);
        QCOMPARE(rows(model), (QStringList{"N:d", "N:c", "N:b", "  R:first", "  R:second", "N:a"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 0);
        // Only the new note and the new reply are inserted; the rest stay as they were.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 0);
        // Row 4 is counted with "d" already in place: d, c, b, first, second.
        QCOMPARE(inserted.at(1).at(1).toInt(), 4);
        QCOMPARE(inserted.at(1).at(2).toInt(), 4);
        // The rows that stay are reported as changed because their NoteRole moved: "c" goes from
        // note 0 to 1, "b" from 1 to 2 and "a" from 2 to 3.
        QVERIFY(!changed.isEmpty());
        QList<int> noteOfRow;
        for (int row = 0; row < model->rowCount(); ++row)
            noteOfRow << model->index(row).data(MessageListModel::NoteRole).toInt();
        // A reply row carries the number of the note above it, so "b" and its two replies all give
        // 2.
        QCOMPARE(noteOfRow, (QList<int>{0, 1, 2, 2, 2, 3}));

        // The same answer again changes nothing.
        inserted.clear();
        changed.clear();
        board.getImageDataFromServerAsync();
        QTRY_COMPARE(m_fixture.requestCount("/GetNotes"), 3);
        // The request count rises when the server gets the request, before the answer is handled,
        // so the zero counts need this extra wait.
        QTest::qWait(50);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(resets.count(), 0);

        // A note gone from the middle and one changed at the end: removed rows, not a reset.
        m_fixture.on("/GetNotes", answer({note(4, "d"), note(3, "c"), note(1, "a2")}));
        board.getImageDataFromServerAsync();
        QTRY_COMPARE(model->rowCount(), 3);
        QCOMPARE(rows(model), (QStringList{"N:d", "N:c", "N:a2"}));
        QCOMPARE(resets.count(), 0);
        // "b" took its two replies with it, six rows becoming three, and "a" moved from note 3 to
        // 2.
        QCOMPARE(model->index(2).data(MessageListModel::NoteRole).toInt(), 2);
    }

    // The reply goes to the note its page was opened for, wherever reloads have moved it;
    // a note that has gone closes the page with a message and sends nothing.
    void replyTargetsItsNoteByIdentity_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QJsonValue>("sentIndex"); // Undefined: nothing sent, the page closes
        const QByteArray twoNotes = R"([{"userName":"A","userNoteText":"a","replyList":"","index":10},)"
                                    R"({"userName":"B","userNoteText":"b","replyList":"","index":"11"}])";
        QTest::addRow("unchanged") << twoNotes << twoNotes << QJsonValue("11");
        // B moves from position 1 to 2; sending by position would reply to A instead.
        QTest::addRow("a note added above")
            << twoNotes
            << QByteArray(R"([{"userName":"C","userNoteText":"c","replyList":"","index":12},)"
                          R"({"userName":"A","userNoteText":"a","replyList":"","index":10},)"
                          R"({"userName":"B","userNoteText":"b","replyList":"","index":"11"}])")
            << QJsonValue("11");
        // The string "11" and the number 11 are different identities, so B counts as gone although
        // author and text match.
        QTest::addRow("index of another type is another note")
            << twoNotes
            << QByteArray(R"([{"userName":"A","userNoteText":"a","replyList":"","index":10},)"
                          R"({"userName":"B","userNoteText":"b","replyList":"","index":11}])")
            << QJsonValue(QJsonValue::Undefined);
        QTest::addRow("the note is gone")
            << twoNotes << QByteArray(R"([{"userName":"A","userNoteText":"a","replyList":"","index":10}])")
            << QJsonValue(QJsonValue::Undefined);
        // The two notes trade places, so B has to be found at position 0 by its contents.
        QTest::addRow("without index, by author, time and text")
            << QByteArray(R"([{"userName":"A","userNoteText":"a","replyList":""},{"userName":"B","userNoteText":"b","replyList":""}])")
            << QByteArray(R"([{"userName":"B","userNoteText":"b","replyList":""},{"userName":"A","userNoteText":"a","replyList":""}])")
            << QJsonValue(QJsonValue::Undefined); // nothing to send back: "index" is absent
    }

    void replyTargetsItsNoteByIdentity()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QJsonValue, sentIndex);
        // Undefined in sentIndex covers two cases, a note that vanished and a note that has no
        // index; this flag tells them apart.
        const bool withoutIndex = !before.contains("index");
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":)" + before + "}"));
        m_fixture.on("/ReplyNoteSubmit", LoopbackHttpServer::Response::json(200, R"({"code":200})"));
        MessageBoardController board;
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        QSignalSpy vanished(&board, &MessageBoardController::replyTargetVanished);
        QSignalSpy finished(&board, &MessageBoardController::replyFinished);
        // Fixes the target while B is at position 1; sendReply() takes no position and must look
        // the note up again in the list loaded later.
        board.popReplyDialog(1);
        QCOMPARE(board.replyHint(), QStringLiteral("回复 B"));

        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":)" + after + "}"));
        board.getImageDataFromServerAsync();
        QTRY_COMPARE(m_fixture.requestCount("/GetNotes"), 2);
        QTest::qWait(200); // the answer is applied
        board.setReplyText(QStringLiteral("回复内容"));
        board.sendReply();
        if (withoutIndex) {
            // Found by its author, time and text: sent (with no "index" to send back).
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(vanished.count(), 0);
            QCOMPARE(m_fixture.requestCount("/ReplyNoteSubmit"), 1);
            QCOMPARE(QJsonDocument::fromJson(m_fixture.lastRequest("/ReplyNoteSubmit").body).object().value("text").toString(),
                     QStringLiteral("回复内容"));
            return;
        }
        if (sentIndex.isUndefined()) {
            // No event loop has run since sendReply(), so the signal must come from within that
            // call.
            QCOMPARE(vanished.count(), 1);
            QCOMPARE(Toast::instance()->text(), QStringLiteral("该留言已不存在, 无法回复"));
            QTest::qWait(100);
            QCOMPARE(m_fixture.requestCount("/ReplyNoteSubmit"), 0);
            return;
        }
        QTRY_COMPARE(m_fixture.requestCount("/ReplyNoteSubmit"), 1);
        QCOMPARE(vanished.count(), 0);
        // QJsonValue comparison includes the type, so the index must go back as the string "11"
        // and not as the number 11.
        QCOMPARE(QJsonDocument::fromJson(m_fixture.lastRequest("/ReplyNoteSubmit").body).object().value("index"), sentIndex);
        QTRY_COMPARE(finished.count(), 1);
    }

    void lengthRulesAndAnswers_data()
    {
        // The code column is the number inside the JSON body; the HTTP status is 200 in every row,
        // so a refusal can be seen only in the body.
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("sent");
        QTest::addRow("empty note") << false << "" << 200 << "发送内容不能为空" << false;
        QTest::addRow("one character note") << false << "好" << 200 << "发送字符不能小于2" << false;
        // Length is counted in UTF-16 units as QString::size() does: 好 is one and too short, 😀 is
        // a surrogate pair of two and passes the minimum.
        QTest::addRow("one astral character is two units") << false << "😀" << 200 << "留言提交成功" << true;
        QTest::addRow("two characters") << false << "你好" << 200 << "留言提交成功" << true;
        QTest::addRow("refused") << false << "你好" << 500 << "提交失败! 原因:服务器未响应" << true;
        QTest::addRow("empty reply") << true << "" << 200 << "回复内容不能为空" << false;
        QTest::addRow("one character reply") << true << "x" << 200 << "回复字符不能小于2" << false;
        QTest::addRow("reply") << true << "ok" << 200 << "回复成功" << true;
        // A body code of 201 is refused just like 500, so the check is not for the 2xx range.
        QTest::addRow("reply refused") << true << "ok" << 201 << "提交失败! 原因:服务器未响应" << true;
    }

    void lengthRulesAndAnswers()
    {
        QFETCH(bool, reply);
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(bool, sent);
        QFETCH(QString, toast);
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":[{"userName":"A","userNoteTime":"1","userNoteText":"n","replyList":"","index":"7"}]})"));
        const QByteArray answer = QStringLiteral(R"({"code":%1})").arg(code).toUtf8();
        m_fixture.on("/NoteSubmit", LoopbackHttpServer::Response::json(200, answer));
        m_fixture.on("/ReplyNoteSubmit", LoopbackHttpServer::Response::json(200, answer));
        MessageBoardController board;
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        QSignalSpy finished(&board, &MessageBoardController::replyFinished);
        Toast::instance()->hide();
        if (reply) {
            board.popReplyDialog(0);
            board.setReplyText(text);
            board.sendReplyText(0);
            // Awaited for texts that are too short as well, where no request is made, so the
            // controller must emit it on that path too.
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(finished.first().first().toBool(), true); // the reply page closes in every case
        } else {
            board.setNoteText(text);
            board.sendText();
        }
        QTRY_COMPARE(Toast::instance()->text(), toast);
        const QString path = reply ? QStringLiteral("/ReplyNoteSubmit") : QStringLiteral("/NoteSubmit");
        QTRY_COMPARE(m_fixture.requestCount(path), sent ? 1 : 0);
        if (sent) {
            const QJsonObject body = QJsonDocument::fromJson(m_fixture.lastRequest(path).body).object();
            // init() left the user without account or nickname, so the account goes out empty and
            // the name falls back to 游客.
            QCOMPARE(body.value("account").toString(), QString());
            QCOMPARE(body.value("name").toString(), QStringLiteral("游客"));
            QCOMPARE(body.value("text").toString(), text);
            if (reply)
                QCOMPARE(body.value("index"), QJsonValue("7")); // sent back unchanged
        }
    }

    // Counterpart to the guest rows above: with both fields set, the account and the nickname go
    // out, and senderName() must agree with the name sent.
    void signedInUserPostsUnderTheNickname()
    {
        m_fixture.on("/NoteSubmit", LoopbackHttpServer::Response::json(200, R"({"code":200})"));
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":[]})"));
        UserManager::instance()->user()->setAccount(QStringLiteral("alice"));
        UserManager::instance()->user()->setNickName(QStringLiteral("小爱"));
        MessageBoardController board;
        board.setNoteText(QStringLiteral("建议增加夜间模式"));
        board.sendText();
        QTRY_COMPARE(m_fixture.requestCount("/NoteSubmit"), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_fixture.lastRequest("/NoteSubmit").body).object();
        QCOMPARE(body.value("account").toString(), QStringLiteral("alice"));
        QCOMPARE(body.value("name").toString(), QStringLiteral("小爱"));
        QCOMPARE(board.senderName(), QStringLiteral("小爱"));
    }

    void postAndReplyAppearOnTheRealBoard()
    {
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        FotariumServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        HttpRequest::instance()->setBaseUrl(QUrl(server.baseUrl()));
        MessageBoardController board;
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        // The time in milliseconds makes the text practically unique, so the searches below do not
        // match a note left on the board from earlier.
        const QString note = QStringLiteral("端到端留言 %1").arg(QDateTime::currentMSecsSinceEpoch());
        board.setNoteText(note);
        board.sendText();
        QTRY_COMPARE_WITH_TIMEOUT(Toast::instance()->text(), QStringLiteral("留言提交成功"), 10000);
        // The test asks for no second load, so the controller has to refresh the list by itself
        // after a successful post.
        QTRY_VERIFY_WITH_TIMEOUT(rows(board.notes()).contains(QStringLiteral("游客:") + note), 10000);

        // Counts notes, not model rows: replies take rows of their own, so the two differ as soon
        // as a note above has replies. popReplyDialog() and sendReplyText() take the note number.
        int noteRow = -1;
        for (int i = 0; i < board.notes()->noteCount(); ++i) {
            if (board.notes()->note(i).value("userNoteText").toString() == note)
                noteRow = i;
        }
        QVERIFY(noteRow >= 0);
        board.popReplyDialog(noteRow);
        QCOMPARE(board.replyHint(), QStringLiteral("回复 游客"));
        board.setReplyText(QStringLiteral("收到，谢谢"));
        board.sendReplyText(noteRow);
        QTRY_COMPARE_WITH_TIMEOUT(Toast::instance()->text(), QStringLiteral("回复成功"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rows(board.notes()).contains(QStringLiteral("  游客:收到，谢谢")), 10000);
    }
};

QTEST_MAIN(TestMessageBoard)
#include "tst_message_board.moc"
