/*
 * Keeps the message board in two tables, notes and replies, and reads it back as JSON. notes()
 * collects the replies by note id first, then walks the notes and attaches each group. The row id
 * it hands out as "index" is what addReply() expects back.
 */
#include "note_store.h"

#include "database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

namespace NoteStore {
namespace {

// Both queries in notes() must use this same limit, or listed notes could appear without their
// replies.
constexpr int kShownNotes = 200;

QString currentTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QJsonArray notes()
{
    std::map<std::int64_t, QJsonArray> replies;
    // One query fetches the replies of all listed notes, instead of one query per note. Ordering
    // by reply id makes each array grow in the order of insertion.
    Statement replyQuery("SELECT r.note_id, r.name, r.created, r.text FROM replies r "
                         "WHERE r.note_id IN (SELECT id FROM notes ORDER BY id DESC LIMIT ?1) "
                         "ORDER BY r.id");
    replyQuery.bindAll(kShownNotes);
    while (replyQuery.next()) {
        replies[replyQuery.int64(0)].append(QJsonObject{{"replyName", replyQuery.text(1)},
                                                        {"replyNoteTime", replyQuery.text(2)},
                                                        {"replyNoteText", replyQuery.text(3)}});
    }

    Statement noteQuery("SELECT id, name, created, text FROM notes ORDER BY id DESC LIMIT ?");
    noteQuery.bindAll(kShownNotes);
    QJsonArray list;
    while (noteQuery.next()) {
        const std::int64_t id = noteQuery.int64(0);
        const auto found = replies.find(id);
        // The replies travel as JSON text inside a string, not as a nested array, so a reader has
        // to parse them a second time.
        const QString replyList = found == replies.end()
            ? QString()
            : QString::fromUtf8(QJsonDocument(found->second).toJson(QJsonDocument::Compact));
        // The cast picks the 64-bit QJsonValue constructor; where std::int64_t is a plain long the
        // call would be ambiguous.
        list.append(QJsonObject{{"userName", noteQuery.text(1)},
                                {"userNoteTime", noteQuery.text(2)},
                                {"userNoteText", noteQuery.text(3)},
                                {"replyList", replyList},
                                {"index", static_cast<qint64>(id)}});
    }
    return list;
}

void addNote(const QString &account, const QString &name, const QString &text)
{
    Statement("INSERT INTO notes(account, name, text, created) VALUES(?, ?, ?, ?)")
        .bindAll(account, name, text, currentTime())
        .run();
}

bool addReply(std::int64_t noteIndex, const QString &account, const QString &name,
              const QString &text)
{
    // The check and the insert share one transaction. The early return leaves it without a commit,
    // when nothing has been written yet.
    Transaction transaction;
    Statement exists("SELECT 1 FROM notes WHERE id = ?");
    exists.bindAll(noteIndex);
    if (!exists.next())
        return false;
    Statement("INSERT INTO replies(note_id, account, name, text, created) VALUES(?, ?, ?, ?, ?)")
        .bindAll(noteIndex, account, name, text, currentTime())
        .run();
    transaction.commit();
    return true;
}

} // namespace NoteStore
