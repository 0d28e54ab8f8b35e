#pragma once
// The message board: loads the notes, posts notes and replies with the two length rules.

#include "message_list_model.h"

#include <QObject>
#include <qqmlintegration.h>

class MessageBoardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MessageListModel *notes READ notes CONSTANT)
    // The last load that completed brought the notes (stays true while a reload runs).
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    // The last load that completed brought no answer; cleared when the next one starts.
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    // Some load has brought the notes since the board opened.
    Q_PROPERTY(bool everLoaded READ everLoaded NOTIFY everLoadedChanged)
    Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY noteTextChanged)
    Q_PROPERTY(QString replyText READ replyText WRITE setReplyText NOTIFY replyTextChanged)
    Q_PROPERTY(QString senderName READ senderName NOTIFY senderNameChanged)
    Q_PROPERTY(QString replyHint READ replyHint NOTIFY replyPageRequested)

public:
    explicit MessageBoardController(QObject *parent = nullptr);

    MessageListModel *notes() { return &m_notes; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return m_failed; }
    bool everLoaded() const { return m_everLoaded; }
    QString noteText() const { return m_noteText; }
    void setNoteText(const QString &text);
    QString replyText() const { return m_replyText; }
    void setReplyText(const QString &text);
    QString senderName() const { return m_senderName; }
    QString replyHint() const { return m_replyHint; }

    // Loads the notes; the list shown so far stays while it runs.
    Q_INVOKABLE void getImageDataFromServerAsync();
    // Opens the reply page for note `index` with an empty reply. The page then holds on to
    // that note by its identity, wherever reloads move it.
    Q_INVOKABLE void popReplyDialog(int index);
    Q_INVOKABLE void sendText();
    Q_INVOKABLE void sendReplyText(int index);
    // Sends the reply to the note the open reply page was opened for.
    Q_INVOKABLE void sendReply();
    // The reply page has closed: it no longer holds a note.
    Q_INVOKABLE void replyPageClosed();
    QString replyTarget() const { return m_replyTarget; }

signals:
    void loadedChanged();
    void failedChanged();
    void everLoadedChanged();
    void noteTextChanged();
    void replyTextChanged();
    void senderNameChanged();
    void replyPageRequested(int index);
    // The reply attempt is over; `close` tells whether the reply page should close.
    void replyFinished(bool close);
    // The note the reply page was opened for is no longer on the board: the page closes.
    void replyTargetVanished();

private:
    enum class Outcome { Rejected, Sent, Refused, NoAnswer };
    void submit(const QString &path, const QString &text, const QString &emptyMessage,
                const QString &shortMessage, const QString &successMessage, const QJsonValue &index,
                std::function<void(Outcome)> done);
    void setLoaded(bool loaded);
    void setFailed(bool failed);
    // Tells the reply page when its note has left the board.
    bool checkReplyTarget();

    MessageListModel m_notes;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_everLoaded = false;
    QString m_replyTarget;
    QString m_noteText;
    QString m_replyText;
    QString m_senderName = QStringLiteral("游客");
    QString m_replyHint;
};
