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

class TestMessageBoard : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_fixture;

    static QStringList rows(MessageListModel *model)
    {
        QStringList list;
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i);
            list << QStringLiteral("%1%2:%3").arg(index.data(MessageListModel::IsReplyRole).toBool() ? "  " : "",
                                                  index.data(MessageListModel::NameRole).toString(),
                                                  index.data(MessageListModel::TextRole).toString());
        }
        return list;
    }

private slots:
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

    void failedLoadShowsTheIndicatorAgain()
    {
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":[]})"));
        MessageBoardController board;
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(500, "{}"));
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(!board.loaded());
        // An answer without a list is an empty board, not a failure.
        m_fixture.on("/GetNotes", LoopbackHttpServer::Response::json(200, R"({"data":"nope"})"));
        board.getImageDataFromServerAsync();
        QTRY_VERIFY(board.loaded());
        QCOMPARE(board.notes()->rowCount(), 0);
    }

    void lengthRulesAndAnswers_data()
    {
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("sent");
        QTest::addRow("empty note") << false << "" << 200 << "发送内容不能为空" << false;
        QTest::addRow("one character note") << false << "好" << 200 << "发送字符不能小于2" << false;
        QTest::addRow("one astral character is two units") << false << "😀" << 200 << "留言提交成功" << true;
        QTest::addRow("two characters") << false << "你好" << 200 << "留言提交成功" << true;
        QTest::addRow("refused") << false << "你好" << 500 << "提交失败! 原因:服务器未响应" << true;
        QTest::addRow("empty reply") << true << "" << 200 << "回复内容不能为空" << false;
        QTest::addRow("one character reply") << true << "x" << 200 << "回复字符不能小于2" << false;
        QTest::addRow("reply") << true << "ok" << 200 << "回复成功" << true;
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
            QCOMPARE(body.value("account").toString(), QString());
            QCOMPARE(body.value("name").toString(), QStringLiteral("游客"));
            QCOMPARE(body.value("text").toString(), text);
            if (reply)
                QCOMPARE(body.value("index"), QJsonValue("7")); // sent back unchanged
        }
    }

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
        const QString note = QStringLiteral("端到端留言 %1").arg(QDateTime::currentMSecsSinceEpoch());
        board.setNoteText(note);
        board.sendText();
        QTRY_COMPARE_WITH_TIMEOUT(Toast::instance()->text(), QStringLiteral("留言提交成功"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rows(board.notes()).contains(QStringLiteral("游客:") + note), 10000);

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
