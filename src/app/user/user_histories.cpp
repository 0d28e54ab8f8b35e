/*
 * Moves the browsing and search lists between the User record and the preference store. Loading
 * parses the stored JSON, leaves out entries of the wrong shape and sets the rest in the record.
 * An addition goes the other way: it edits a copy of the record's list, sets it back and then
 * writes the record's whole list out, so the setter has to run before the store call. For the same
 * reason a load belongs before the first addition, or the stored entries are replaced by the new
 * one alone.
 */
#include "user_histories.h"

#include "log_printer.h"
#include "shared_preferences_util.h"
#include "user.h"
#include "whole_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

bool hasIntegerKeys(const QVariantMap &entry)
{
    // What counts is that both optionals hold a value, not what the value is, so a type of 0 is
    // not refused for being zero.
    return wholeNumber(entry.value(QStringLiteral("type"))) && wholeNumber(entry.value(QStringLiteral("imageId")));
}

bool sameAlbum(const QVariantMap &a, const QVariantMap &b)
{
    // Two empty optionals compare equal, so entries lacking both keys would match each other;
    // addImage rules this out by checking the new entry first.
    return wholeNumber(a.value(QStringLiteral("type"))) == wholeNumber(b.value(QStringLiteral("type")))
        && wholeNumber(a.value(QStringLiteral("imageId"))) == wholeNumber(b.value(QStringLiteral("imageId")));
}

// The stored history text as a JSON array; a text that is not one is kept under the backup
// key and logged, so that one bad write cannot stop every later start.
std::optional<QJsonArray> readStoredArray(const char *storeKey, const char *backupKey)
{
    // The default "[]" parses as an empty array, so a first start is not reported as unreadable.
    const QString text = SharedPreferencesUtil::getString(key(storeKey), QStringLiteral("[]"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isArray())
        return document.array();
    // Text such as {"a":1} parses without an error but is no array, so it needs a reason of its
    // own.
    const QString reason = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                         : QStringLiteral("not a JSON array");
    // The main key keeps its text here; the next store call overwrites it, which is why the copy
    // is made now.
    SharedPreferencesUtil::setString(key(backupKey), text);
    LogPrinter::log(QStringLiteral("The stored \"%1\" could not be read (%2); it was kept under \"%3\" and the list starts empty")
                        .arg(key(storeKey), reason, key(backupKey)));
    return std::nullopt;
}

QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

void UserHistories::loadImages()
{
    QVariantList list;
    if (const std::optional<QJsonArray> stored = readStoredArray(kImageKey, kImageBackupKey)) {
        int dropped = 0;
        for (const QJsonValue &value : *stored) {
            const QVariantMap entry = value.toObject().toVariantMap();
            if (!value.isObject() || !hasIntegerKeys(entry)) {
                ++dropped;
                continue;
            }
            list.append(entry);
        }
        if (dropped > 0)
            LogPrinter::log(QStringLiteral("%1 browsing-history entries without integer \"type\" and \"imageId\" were dropped").arg(dropped));
    }
    // Also reached with an empty list after an unreadable text, so the record never keeps entries
    // from before the load.
    m_user->setHistoryImageList(list);
}

void UserHistories::loadSearches()
{
    QStringList list;
    if (const std::optional<QJsonArray> stored = readStoredArray(kSearchKey, kSearchBackupKey)) {
        int dropped = 0;
        for (const QJsonValue &value : *stored) {
            if (value.isString())
                list.append(value.toString());
            else
                ++dropped;
        }
        if (dropped > 0)
            LogPrinter::log(QStringLiteral("%1 search-history entries that are not texts were dropped").arg(dropped));
    }
    m_user->setHistorySearchList(list);
}

void UserHistories::addImage(const QVariantMap &entry)
{
    if (!hasIntegerKeys(entry)) {
        LogPrinter::log(QStringLiteral("An album without integer \"type\" and \"imageId\" is not added to the browsing history"));
        return;
    }
    QVariantList list = m_user->historyImageList();
    // The limit is tested before the insertion and one addition removes at most one entry.
    if (list.size() > kLimit)
        list.removeLast();
    // An album seen again moves to the front. With 301 entries the trim leaves 300, removing the
    // earlier entry 299, and prepending gives 300; a new album ends at 301.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (sameAlbum(list.at(i).toMap(), entry)) {
            list.removeAt(i);
            break;
        }
    }
    list.prepend(entry);
    m_user->setHistoryImageList(list);
    storeImages();
}

void UserHistories::addSearch(const QString &text)
{
    QStringList list = m_user->historySearchList();
    if (list.size() > kLimit)
        list.removeLast();
    // The match is exact and case-sensitive, so "Sea" and "sea" stay two entries.
    list.removeOne(text);
    list.prepend(text);
    m_user->setHistorySearchList(list);
    storeSearches();
}

void UserHistories::clearSearches()
{
    m_user->setHistorySearchList({});
    storeSearches();
}

void UserHistories::storeImages()
{
    SharedPreferencesUtil::setString(key(kImageKey), compactJson(QJsonArray::fromVariantList(m_user->historyImageList())));
}

void UserHistories::storeSearches()
{
    SharedPreferencesUtil::setString(key(kSearchKey), compactJson(QJsonArray::fromStringList(m_user->historySearchList())));
}
