/*
 * Flattens the server's notes into rows, a note followed by its replies, and turns the rows on
 * show into those of a newly loaded list while keeping the ones that did not change. setNotes
 * drives this: rowsOf builds the new rows, a comparison finds what stays, and the rest is removed
 * or inserted with the signals views need. m_notes holds the notes as received and m_rows what
 * views see; a row refers to its note by position in m_notes. noteKey gives a note an identity
 * that outlasts such positions, and findNote leads back from it.
 */
#include "message_list_model.h"

#include "display_text.h"
#include "log_printer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index outside the list, so the row access below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case IsReplyRole: return row.isReply;
    case NoteRole: return row.note;
    case NameRole: return row.name;
    case TimeRole: return row.time;
    case TextRole: return row.text;
    default: return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {{IsReplyRole, "isReply"}, {NoteRole, "note"}, {NameRole, "name"}, {TimeRole, "time"}, {TextRole, "text"}};
}

namespace {

// A JSON number in plain digits: whole numbers (within the range a double holds exactly) as
// integers, others in their shortest exact decimal form, never with an exponent.
QString plainNumber(double value)
{
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    // The size is tested before the cast, since casting a double beyond qint64 is undefined. 7.0
    // gives 7; 2.5 and 1e20 go to the line below and give 2.5 and 100000000000000000000.
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) <= exactLimit)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

// A missing member and an explicit null both give an empty text.
QString MessageListModel::shownText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return plainNumber(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

// Takes a position in m_notes, as NoteRole reports it, not a row number; outside the range the
// object is empty.
QJsonObject MessageListModel::note(int index) const
{
    return index >= 0 && index < m_notes.size() ? m_notes.at(index).toObject() : QJsonObject();
}

QString MessageListModel::noteKey(const QJsonObject &note)
{
    const QJsonValue index = note.value(QStringLiteral("index"));
    if (!index.isUndefined()) {
        // The JSON text keeps 7 and "7" apart.
        return QStringLiteral("index:")
            + QString::fromUtf8(QJsonDocument(QJsonArray{index}).toJson(QJsonDocument::Compact));
    }
    // The separator keeps the fields apart: without it, author "ab" with time "c" would give the
    // same key as "a" with "bc".
    return QStringLiteral("note:") + shownText(note.value(QStringLiteral("userName"))) + QChar(0x1f)
        + shownText(note.value(QStringLiteral("userNoteTime"))) + QChar(0x1f)
        + shownText(note.value(QStringLiteral("userNoteText")));
}

// The first match wins, so of several notes with equal keys the uppermost is found.
int MessageListModel::findNote(const QString &key) const
{
    for (int i = 0; i < m_notes.size(); ++i) {
        if (noteKey(m_notes.at(i).toObject()) == key)
            return i;
    }
    return -1;
}

QList<MessageListModel::Row> MessageListModel::rowsOf(const QJsonArray &notes)
{
    QList<Row> rows;
    for (int i = 0; i < notes.size(); ++i) {
        const QJsonObject note = notes.at(i).toObject();
        const QString key = noteKey(note);
        rows.append({false, i, DisplayText::bounded(shownText(note.value(QStringLiteral("userName"))), DisplayText::kNameChars),
                     shownText(note.value(QStringLiteral("userNoteTime"))),
                     DisplayText::bounded(shownText(note.value(QStringLiteral("userNoteText"))), DisplayText::kPassageChars), key});
        // "replyList" is a string that itself holds JSON, hence the second parse below. A missing
        // one reads as empty. Replies get their note's position and key, so they count as part of
        // that note when rows are compared.
        const QString replyList = note.value(QStringLiteral("replyList")).toString();
        if (replyList.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument replies = QJsonDocument::fromJson(replyList.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !replies.isArray()) {
            LogPrinter::log(QStringLiteral("Message board: replies of note %1 are not a list; shown without them").arg(i));
            continue;
        }
        for (const QJsonValue &value : replies.array()) {
            const QJsonObject reply = value.toObject();
            rows.append({true, i, DisplayText::bounded(shownText(reply.value(QStringLiteral("replyName"))), DisplayText::kNameChars),
                         shownText(reply.value(QStringLiteral("replyNoteTime"))),
                         DisplayText::bounded(shownText(reply.value(QStringLiteral("replyNoteText"))), DisplayText::kPassageChars), key});
        }
    }
    return rows;
}

void MessageListModel::setNotes(const QJsonArray &notes)
{
    // m_notes is replaced before any row signal goes out, so a slot calling note() or findNote()
    // already sees the new notes; kept rows get their new positions only in the last loop.
    const QList<Row> fresh = rowsOf(notes);
    m_notes = notes;

    // The rows alike at both ends stay; between them, the longest run of rows common to both
    // lists stays too, and only the rest is removed or inserted.
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = fresh.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && m_rows[head].sameLine(fresh[head]))
        ++head;
    // Stops short of the head so that no row is counted at both ends: from rows A, A to a single
    // A, head is 1 and tail must stay 0, or m would become -1.
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && m_rows[oldCount - 1 - tail].sameLine(fresh[newCount - 1 - tail]))
        ++tail;
    const qsizetype n = oldCount - head - tail;
    const qsizetype m = newCount - head - tail;

    // common[i][j]: length of the longest common run of old rows i.. and new rows j.. . A
    // middle too large to compare row by row is simply replaced.
    constexpr qsizetype largestTable = 4'000'000;
    // The extra row and column stay zero and serve as the end of either list. A middle of 1999 by
    // 1999 rows still fits, as 2000 * 2000 is exactly the limit.
    const bool compare = (n + 1) * (m + 1) <= largestTable;
    QList<int> common(compare ? (n + 1) * (m + 1) : 0, 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int & { return common[i * (m + 1) + j]; };
    // Filled from the end, because a cell needs its neighbours at i + 1 and j + 1. The common rows
    // must be in the same order but need not be adjacent.
    for (qsizetype i = compare ? n - 1 : -1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            at(i, j) = m_rows[head + i].sameLine(fresh[head + j]) ? at(i + 1, j + 1) + 1
                                                                  : std::max(at(i + 1, j), at(i, j + 1));
        }
    }

    // The steps from the old rows to the new, in order.
    enum class Step { Keep, Remove, Insert };
    QList<Step> steps;
    // Follows the larger count, removing first on a tie. From B, C to C, D the steps are Remove B,
    // Keep C, Insert D. Without a table the tests on compare come before at() is read, and all
    // removals precede all insertions.
    for (qsizetype i = 0, j = 0; i < n || j < m;) {
        if (compare && i < n && j < m && m_rows[head + i].sameLine(fresh[head + j])) {
            steps.append(Step::Keep);
            ++i, ++j;
        } else if (j >= m || (i < n && (!compare || at(i + 1, j) >= at(i, j + 1)))) {
            steps.append(Step::Remove);
            ++i;
        } else {
            steps.append(Step::Insert);
            ++j;
        }
    }

    // Applied with runs of the same step told to views in one piece.
    qsizetype position = head; // where the next step applies in m_rows
    qsizetype nextFresh = head;
    for (qsizetype s = 0; s < steps.size();) {
        qsizetype run = 1;
        while (s + run < steps.size() && steps[s + run] == steps[s])
            ++run;
        switch (steps[s]) {
        case Step::Keep:
            position += run;
            nextFresh += run;
            break;
        case Step::Remove:
            // The last row is inclusive. position does not advance afterwards, since the rows
            // behind the removed ones move up to it.
            beginRemoveRows(QModelIndex(), int(position), int(position + run - 1));
            m_rows.remove(position, run);
            endRemoveRows();
            break;
        case Step::Insert:
            beginInsertRows(QModelIndex(), int(position), int(position + run - 1));
            for (qsizetype k = 0; k < run; ++k)
                m_rows.insert(position + k, fresh[nextFresh + k]);
            endInsertRows();
            position += run;
            nextFresh += run;
            break;
        }
        s += run;
    }

    // A kept row whose note moved (a new note above it) learns its new position.
    qsizetype first = -1;
    // m_rows now matches fresh line by line, and only the note positions can differ. The loop goes
    // one past the end so that a changed stretch reaching the last row is reported too.
    for (qsizetype i = 0; i <= m_rows.size(); ++i) {
        const bool moved = i < m_rows.size() && m_rows[i].note != fresh[i].note;
        if (moved) {
            m_rows[i].note = fresh[i].note;
            if (first < 0)
                first = i;
        } else if (first >= 0) {
            emit dataChanged(index(int(first)), index(int(i - 1)), {NoteRole});
            first = -1;
        }
    }
}
