/*
 * Holds the guide's category lists as QVariant maps that QML can read. loadDataAsync() posts the
 * request, decrypts the answer and hands it to apply(), which checks all of it before replacing
 * m_groups and signalling the change. One static table fixes the order, titles and JSON keys of
 * the groups, for the empty state as well as the loaded one.
 */
#include "classify_guide_data.h"

#include "aes_encrypt.h"
#include "display_text.h"
#include "http_request.h"
#include "json_values.h"
#include "log_printer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

using JsonValues::isInteger;
using JsonValues::textOf;

} // namespace

// `member` is both the key looked up in the answer and the name categories() searches for, so
// changing one here changes what the server must send.
const QList<ClassifyGuideData::Group> &ClassifyGuideData::groupTable()
{
    static const QList<Group> table{
        {"秀人系列", "XiuRen"},     {"丝足套图", "SiZhu"},   {"名站套图", "FamousStation"},
        {"日韩专区", "JapanKorea"}, {"欧美专区", "Europe"},  {"微密圈专区", "WeiMiQuan"},
        {"私拍专区", "ShiPai"},     {"街拍专区", "JiePai"},  {"网红专区", "Influencer"},
    };
    return table;
}

// Created at the first call and never deleted, so callbacks that capture it stay valid until the
// process ends.
ClassifyGuideData *ClassifyGuideData::instance()
{
    static ClassifyGuideData *data = new ClassifyGuideData;
    return data;
}

// Gives the groups their titles with empty lists, so they can be shown before a load.
ClassifyGuideData::ClassifyGuideData(QObject *parent) : QObject(parent)
{
    clear();
}

void ClassifyGuideData::clear()
{
    m_groups.clear();
    for (const Group &group : groupTable())
        m_groups.append(QVariantMap{{"title", QString::fromUtf8(group.title)},
                                    {"member", QString::fromLatin1(group.member)},
                                    {"categories", QVariantList()}});
    emit groupsChanged();
}

// An unknown member gives the same empty list as a group without categories.
QVariantList ClassifyGuideData::categories(const QString &member) const
{
    for (const QVariant &group : m_groups) {
        if (group.toMap().value("member").toString() == member)
            return group.toMap().value("categories").toList();
    }
    return {};
}

// Builds a local list and stores it at the end, so a bad entry in the last group cannot leave a
// half-replaced guide. `error` may be null.
bool ClassifyGuideData::apply(const QJsonObject &data, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Required as a sign of a well-formed answer; its content is not kept.
    if (!data.value(QStringLiteral("Limit")).isArray())
        return fail(QStringLiteral("\"Limit\" is missing or not an array"));
    QVariantList groups;
    for (const Group &group : groupTable()) {
        const QString member = QString::fromLatin1(group.member);
        const QJsonValue list = data.value(member);
        if (!list.isArray())
            return fail(QStringLiteral("\"%1\" is missing or not an array").arg(member));
        QVariantList categories;
        for (const QJsonValue &value : list.toArray()) {
            const QJsonObject entry = value.toObject();
            // An entry that is not an object turns into an empty one above, hence the explicit
            // test. One bad entry rejects the whole answer.
            if (!value.isObject() || !isInteger(entry.value("type")))
                return fail(QStringLiteral("\"%1\" holds a category without an integer \"type\"").arg(member));
            // Only the type is essential: an entry with type 3 and a count that is not an integer
            // is kept with count 0.
            categories.append(QVariantMap{{"typeName", DisplayText::bounded(textOf(entry.value("typeName")), DisplayText::kNameChars)},
                                          {"type", entry.value("type").toInt()},
                                          {"count", isInteger(entry.value("count")) ? entry.value("count").toInt() : 0}});
        }
        groups.append(QVariantMap{{"title", QString::fromUtf8(group.title)}, {"member", member}, {"categories", categories}});
    }
    m_groups = groups;
    emit groupsChanged();
    return true;
}

// A null `context` falls back to this object, and an empty `done` is allowed.
void ClassifyGuideData::loadDataAsync(QObject *context, Done done)
{
    HttpRequest::instance()->post(QStringLiteral("/CountTableAllInfo"), {}, context ? context : this,
                                  [this, done](const HttpResult &result) {
                                      QString error = result.error;
                                      bool ok = result.ok;
                                      if (ok) {
                                          // Decryption and apply() write their reason into the
                                          // same `error`; apply() runs only when there is an
                                          // object to read.
                                          const std::optional<QJsonObject> plain = AesEncrypt::decryptDataObject(result.answer, &error);
                                          ok = plain && apply(*plain, &error);
                                      }
                                      if (!ok) {
                                          // Names the request in both the log and the text given
                                          // to `done`.
                                          error = QStringLiteral("/CountTableAllInfo: %1").arg(error);
                                          LogPrinter::log(error);
                                      }
                                      if (done)
                                          done(ok, ok ? QString() : error);
                                  });
}
