#pragma once
// The message board's list: each note followed by its replies, one row each.

#include <QAbstractListModel>
#include <QJsonArray>
#include <qqmlintegration.h>

class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MessageBoardController")

public:
    enum Role { IsReplyRole = Qt::UserRole + 1, NoteRole, NameRole, TimeRole, TextRole };

    explicit MessageListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the list with `notes` as the server sent them. A note whose "replyList" is not
    // a JSON array of replies is shown without replies (and logged).
    void setNotes(const QJsonArray &notes);
    int noteCount() const { return int(m_notes.size()); }
    QJsonObject note(int index) const;

    // A note's or reply's text as shown: text as it is, anything else in its JSON form.
    static QString shownText(const QJsonValue &value);

private:
    struct Row {
        bool isReply = false;
        int note = 0;
        QString name;
        QString time;
        QString text;
    };
    QJsonArray m_notes;
    QList<Row> m_rows;
};
