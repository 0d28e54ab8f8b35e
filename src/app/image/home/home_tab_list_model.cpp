/*
 * Builds the home page's tabs as plain records and serves them to QML as a flat, read-only list.
 * The static tabsFor() turns the server's entries into records, and the constructor stores them in
 * m_tabs, which no method here changes afterwards, so no row signals are needed. A tab's "index"
 * argument equals its row, which lets a feed compare itself with the selected tab.
 */
#include "home_tab_list_model.h"

#include "display_text.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// A title that is not a text shows its JSON text form (a number as "12", null as "null").
QString titleText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isDouble()) {
        // JSON numbers are held as doubles here: 12.0 passes the whole-number test and shows "12",
        // while 2.5 keeps its fraction.
        const double number = json.toDouble();
        return number == qint64(number) ? QString::number(qint64(number)) : QString::number(number, 'g', 15);
    }
    if (json.isBool())
        return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (json.isNull() || json.isUndefined())
        return QStringLiteral("null");
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    return value.toString();
}

} // namespace

QList<HomeTabListModel::Tab> HomeTabListModel::tabsFor(const QVariantList &homeShowTypeList)
{
    QList<Tab> tabs{
        {QStringLiteral("推荐"), CommendFeed, {{QStringLiteral("index"), 0}}},
        {QStringLiteral("最新"), NewestFeed, {{QStringLiteral("index"), 1}}},
    };
    for (const QVariant &value : homeShowTypeList) {
        // An entry that is not a map becomes an empty one. It still gets a tab, titled "null" with
        // type 0, so the tabs stay in step with the server's list.
        const QVariantMap entry = value.toMap();
        // Taken before the append, so it is the new tab's own row: 2 for the first entry, after
        // the two fixed tabs.
        const int index = int(tabs.size());
        tabs.append({DisplayText::bounded(titleText(entry.value(QStringLiteral("title"))), DisplayText::kNameChars), TypeFeed,
                     {{QStringLiteral("type"), entry.value(QStringLiteral("type")).toInt()},
                      {QStringLiteral("index"), index}}});
    }
    return tabs;
}

HomeTabListModel::HomeTabListModel(const QList<Tab> &tabs, QObject *parent)
    : QAbstractListModel(parent), m_tabs(tabs)
{
}

int HomeTabListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant HomeTabListModel::data(const QModelIndex &index, int role) const
{
    // An index from another model or past the last row yields an empty value, so at() below stays
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tab &tab = m_tabs.at(index.row());
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return tab.title;
    case FeedRole:
        return int(tab.feed);
    case ArgumentsRole:
        return tab.arguments;
    case KeepAliveRole:
        // The recommendation and newest feeds keep their albums and position across switches;
        // a type feed is made anew each time its tab comes back.
        return tab.feed != TypeFeed;
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeTabListModel::roleNames() const
{
    return {{TitleRole, "title"}, {FeedRole, "feed"}, {ArgumentsRole, "feedArguments"}, {KeepAliveRole, "keepAlive"}};
}

QString HomeTabListModel::title(int index) const
{
    return index >= 0 && index < count() ? m_tabs.at(index).title : QString();
}
