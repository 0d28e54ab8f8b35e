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
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY noteTextChanged)
    Q_PROPERTY(QString replyText READ replyText WRITE setReplyText NOTIFY replyTextChanged)
    Q_PROPERTY(QString senderName READ senderName NOTIFY senderNameChanged)
    Q_PROPERTY(QString replyHint READ replyHint NOTIFY replyPageRequested)

public:
    explicit MessageBoardController(QObject *parent = nullptr);

    MessageListModel *notes() { return &m_notes; }
    bool loaded() const { return m_loaded; }
    QString noteText() const { return m_noteText; }
    void setNoteText(const QString &text);
    QString replyText() const { return m_replyText; }
    void setReplyText(const QString &text);
    QString senderName() const { return m_senderName; }
    QString replyHint() const { return m_replyHint; }

    // Loads the notes; the list shown so far stays while it runs.
    Q_INVOKABLE void getImageDataFromServerAsync();
    // Opens the reply page for note `index` with an empty reply.
    Q_INVOKABLE void popReplyDialog(int index);
    Q_INVOKABLE void sendText();
    Q_INVOKABLE void sendReplyText(int index);

signals:
    void loadedChanged();
    void noteTextChanged();
    void replyTextChanged();
    void senderNameChanged();
    void replyPageRequested(int index);
    // The reply attempt is over; `close` tells whether the reply page should close.
    void replyFinished(bool close);

private:
    enum class Outcome { Rejected, Sent, Refused, NoAnswer };
    void submit(const QString &path, const QString &text, const QString &emptyMessage,
                const QString &shortMessage, const QString &successMessage, const QJsonValue &index,
                std::function<void(Outcome)> done);
    void setLoaded(bool loaded);

    MessageListModel m_notes;
    bool m_loaded = false;
    QString m_noteText;
    QString m_replyText;
    QString m_senderName = QStringLiteral("游客");
    QString m_replyHint;
};
