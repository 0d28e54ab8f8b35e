/*
 * Adapts the paged album model to the favourites answer. The constructor sets endpoint, page size
 * and reader, and pageRequest adds the user's id to the base body. readFavourites parses the
 * answer, decrypts "data", checks the total and the list, then converts the entries; a step that
 * fails returns early with page.error set, before ok becomes true.
 */
#include "collect_image_list_model.h"

#include "aes_encrypt.h"
#include "http_request.h"
#include "log_printer.h"
#include "user.h"
#include "user_manager.h"

#include <QJsonArray>
#include <cmath>

namespace {

// "data": the encrypted text of {"totalCount": n, "list": [album entries]}.
PagedAlbumListModel::Page readFavourites(const QByteArray &body, int startIndex)
{
    PagedAlbumListModel::Page page;
    const std::optional<QJsonObject> answer = HttpRequest::parseAnswer(body, &page.error);
    if (!answer)
        return page;
    const QJsonValue data = answer->value(QStringLiteral("data"));
    if (!data.isString()) {
        page.error = QStringLiteral("the answer has no encrypted \"data\"");
        return page;
    }
    const std::optional<QJsonValue> plain = AesEncrypt::decryptJson(data.toString(), &page.error);
    if (!plain)
        return page;
    const QJsonObject object = plain->toObject();
    const double total = object.value(QStringLiteral("totalCount")).toDouble(-1);
    // A missing or non-numeric total was read as -1 and fails here, as does 12.5. The upper bound
    // is the largest 32-bit int, so the cast to int below loses nothing.
    if (!plain->isObject() || total < 0 || std::floor(total) != total || total > 2147483647.0) {
        page.error = QStringLiteral("\"totalCount\" is not a count");
        return page;
    }
    const QJsonValue list = object.value(QStringLiteral("list"));
    if (!list.isArray()) {
        page.error = QStringLiteral("\"list\" is not an array");
        return page;
    }
    const QJsonArray array = list.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString why;
        // The logged number is the place in the whole list: element 3 of a page starting at 54 is
        // favourite 57.
        if (std::optional<AlbumEntry> entry = AlbumEntry::fromJson(array.at(i), &why))
            page.entries.append(*entry);
        else
            LogPrinter::log(QStringLiteral("/GetUserCollectImageInfo: favourite %1 skipped: %2").arg(startIndex + i).arg(why));
    }
    page.ok = true;
    page.totalCount = int(total);
    // Skipped elements count too: 54 elements with 2 bad ones give 52 entries but 54 received.
    page.received = int(array.size());
    return page;
}

} // namespace

CollectImageListModel::CollectImageListModel(QObject *parent) : PagedAlbumListModel(parent)
{
    setEndpoint(QStringLiteral("/GetUserCollectImageInfo"));
    setPageSize(kPageSize);
    setRestoresOffset(true);
    setPageReader(readFavourites);
}

QJsonObject CollectImageListModel::pageRequest() const
{
    QJsonObject body = PagedAlbumListModel::pageRequest();
    // The id is read for each request, so a page asked for after a change of user carries the new
    // id.
    body.insert(QStringLiteral("user_id"), UserManager::instance()->user()->userId());
    return body;
}
