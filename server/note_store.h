#pragma once

#include <QJsonArray>
#include <QString>

#include <cstdint>

// The message board: notes and their replies.
namespace NoteStore {

// The newest notes first, each {"userName", "userNoteTime", "userNoteText", "replyList",
// "index"}; "replyList" is "" or the JSON text of the replies in the order they came.
QJsonArray notes();

void addNote(const QString &account, const QString &name, const QString &text);
// False when there is no note with this index.
bool addReply(std::int64_t noteIndex, const QString &account, const QString &name,
              const QString &text);

} // namespace NoteStore
