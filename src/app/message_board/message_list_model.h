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
    // a JSON array of replies is shown without replies (and logged). Rows that stay are kept
    // (only the changed stretch is removed and inserted), so a view keeps its place.
    void setNotes(const QJsonArray &notes);
    int noteCount() const { return int(m_notes.size()); }
    QJsonObject note(int index) const;

    // What identifies a note across reloads: its "index" as the server sent it, or, for a note
    // without one, its author, time and text.
    static QString noteKey(const QJsonObject &note);
    // The position of the note with this key in the current list, -1 when it is gone.
    int findNote(const QString &key) const;

    // A note's or reply's text as shown: text as it is, a number in plain digits (no exponent,
    // a whole number without decimals), anything else in its JSON form.
    static QString shownText(const QJsonValue &value);

private:
    struct Row {
        bool isReply = false;
        int note = 0;
        QString name;
        QString time;
        QString text;
        QString noteKey;
        // The same entry line, wherever the note now stands.
        bool sameLine(const Row &other) const
        {
            return isReply == other.isReply && noteKey == other.noteKey && name == other.name
                && time == other.time && text == other.text;
        }
    };
    static QList<Row> rowsOf(const QJsonArray &notes);
    QJsonArray m_notes;
    QList<Row> m_rows;
};
