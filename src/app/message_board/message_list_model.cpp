#include "message_list_model.h"

#include "log_printer.h"

#include <QJsonDocument>
#include <QJsonObject>

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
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

QString MessageListModel::shownText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return QString::number(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

QJsonObject MessageListModel::note(int index) const
{
    return index >= 0 && index < m_notes.size() ? m_notes.at(index).toObject() : QJsonObject();
}

void MessageListModel::setNotes(const QJsonArray &notes)
{
    beginResetModel();
    m_notes = notes;
    m_rows.clear();
    for (int i = 0; i < notes.size(); ++i) {
        const QJsonObject note = notes.at(i).toObject();
        m_rows.append({false, i, shownText(note.value(QStringLiteral("userName"))),
                       shownText(note.value(QStringLiteral("userNoteTime"))),
                       shownText(note.value(QStringLiteral("userNoteText")))});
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
            m_rows.append({true, i, shownText(reply.value(QStringLiteral("replyName"))),
                           shownText(reply.value(QStringLiteral("replyNoteTime"))),
                           shownText(reply.value(QStringLiteral("replyNoteText")))});
        }
    }
    endResetModel();
}
