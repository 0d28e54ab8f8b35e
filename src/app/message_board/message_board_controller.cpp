/*
 * Notes are loaded from the server into a list model, and new notes and replies share one
 * submission path that reloads the list after a success. A reply remembers its note by key rather
 * than by row, because any reload can move or remove rows. The key is looked up again after each
 * successful load and before sending, and when the note is gone the reply is abandoned with a
 * toast and a signal.
 */
#include "message_board_controller.h"

#include "http_request.h"
#include "log_printer.h"
#include "toast.h"
#include "user.h"
#include "user_manager.h"

#include <QJsonArray>
#include <QJsonObject>

MessageBoardController::MessageBoardController(QObject *parent) : QObject(parent) {}

void MessageBoardController::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void MessageBoardController::setFailed(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    emit failedChanged();
}

void MessageBoardController::setNoteText(const QString &text)
{
    if (m_noteText == text)
        return;
    m_noteText = text;
    emit noteTextChanged();
}

void MessageBoardController::setReplyText(const QString &text)
{
    if (m_replyText == text)
        return;
    m_replyText = text;
    emit replyTextChanged();
}

void MessageBoardController::getImageDataFromServerAsync()
{
    // A retry after a failure shows the progress indicator again until it is answered.
    setFailed(false);
    HttpRequest::instance()->post(QStringLiteral("/GetNotes"), QJsonObject(), this, [this](const HttpResult &result) {
        if (!result.ok) {
            LogPrinter::log(QStringLiteral("Message board could not load: %1").arg(result.error));
            setLoaded(false);
            setFailed(true);
            return;
        }
        const QJsonValue data = result.answer.value(QStringLiteral("data"));
        // An answer without an array is logged but still counts as a load: toArray() yields an
        // empty array, so the board becomes empty instead of failed.
        if (!data.isArray())
            LogPrinter::log(QStringLiteral("Message board: the answer holds no list of notes"));
        // The model is filled before the flags change, so listeners to loaded already find the new
        // notes.
        m_notes.setNotes(data.toArray());
        setFailed(false);
        setLoaded(true);
        if (!m_everLoaded) {
            m_everLoaded = true;
            emit everLoadedChanged();
        }
        checkReplyTarget();
    });
}

bool MessageBoardController::checkReplyTarget()
{
    // No target counts as valid, so a load with no reply open passes quietly. A lost target is
    // cleared before it is announced, so the same loss is not reported twice.
    if (m_replyTarget.isEmpty() || m_notes.findNote(m_replyTarget) >= 0)
        return true;
    m_replyTarget.clear();
    Toast::instance()->show(QStringLiteral("该留言已不存在, 无法回复"));
    emit replyTargetVanished();
    return false;
}

void MessageBoardController::replyPageClosed()
{
    m_replyTarget.clear();
}

void MessageBoardController::sendReply()
{
    if (!checkReplyTarget())
        return;
    const int index = m_notes.findNote(m_replyTarget);
    // The check above also passes when there is no target, so the row still has to be tested.
    if (index >= 0)
        sendReplyText(index);
}

void MessageBoardController::popReplyDialog(int index)
{
    if (index < 0 || index >= m_notes.noteCount())
        return;
    // The draft, target and hint are all set before the signal, so the page opens with an empty
    // text and the right name.
    setReplyText(QString());
    m_replyTarget = MessageListModel::noteKey(m_notes.note(index));
    m_replyHint = QStringLiteral("回复 ") + MessageListModel::shownText(m_notes.note(index).value(QStringLiteral("userName")));
    emit replyPageRequested(index);
}

void MessageBoardController::submit(const QString &path, const QString &text, const QString &emptyMessage,
                                    const QString &shortMessage, const QString &successMessage,
                                    const QJsonValue &index, std::function<void(Outcome)> done)
{
    // Lengths count UTF-16 code units, as the service does.
    if (text.isEmpty()) {
        Toast::instance()->show(emptyMessage);
        done(Outcome::Rejected);
        return;
    }
    if (text.size() == 1) {
        Toast::instance()->show(shortMessage);
        done(Outcome::Rejected);
        return;
    }
    const User *user = UserManager::instance()->user();
    // An empty nickname leaves the previous sender name in use.
    if (!user->nickName().isEmpty() && m_senderName != user->nickName()) {
        m_senderName = user->nickName();
        emit senderNameChanged();
    }
    QJsonObject body{{QStringLiteral("account"), user->account()},
                     {QStringLiteral("name"), m_senderName},
                     {QStringLiteral("text"), text}};
    // An undefined index marks a new note, whose body carries no "index" field.
    if (!index.isUndefined())
        body.insert(QStringLiteral("index"), index);
    // The message and callback are captured by value because the caller's references may be gone
    // when the answer arrives.
    HttpRequest::instance()->post(path, body, this, [this, successMessage, done](const HttpResult &result) {
        if (!result.ok) {
            LogPrinter::log(QStringLiteral("Message board submission failed: %1").arg(result.error));
            done(Outcome::NoAnswer);
            return;
        }
        const QJsonValue code = result.answer.value(QStringLiteral("code"));
        // The code must be a JSON number: the string "200" is treated as a refusal.
        if (code.isDouble() && code.toDouble() == 200) {
            Toast::instance()->show(successMessage);
            getImageDataFromServerAsync();
            done(Outcome::Sent);
        } else {
            Toast::instance()->show(QStringLiteral("提交失败! 原因:服务器未响应"));
            done(Outcome::Refused);
        }
    });
}

void MessageBoardController::sendText()
{
    submit(QStringLiteral("/NoteSubmit"), m_noteText, QStringLiteral("发送内容不能为空"),
           QStringLiteral("发送字符不能小于2"), QStringLiteral("留言提交成功"), QJsonValue(QJsonValue::Undefined),
           [](Outcome) {});
}

void MessageBoardController::sendReplyText(int index)
{
    if (index < 0 || index >= m_notes.noteCount())
        return;
    // The note's own "index" field is sent, which need not equal its row in the list.
    const QJsonValue noteIndex = m_notes.note(index).value(QStringLiteral("index"));
    submit(QStringLiteral("/ReplyNoteSubmit"), m_replyText, QStringLiteral("回复内容不能为空"),
           QStringLiteral("回复字符不能小于2"), QStringLiteral("回复成功"), noteIndex,
           [this](Outcome outcome) { emit replyFinished(outcome != Outcome::NoAnswer); });
}
