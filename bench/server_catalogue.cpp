#include "server_catalogue.h"

#include "album_list_reader.h"
#include "http_request.h"

#include <QEventLoop>
#include <QJsonObject>

QList<AlbumEntry> newestAlbums(int count)
{
    QList<AlbumEntry> albums;
    QEventLoop loop;
    HttpRequest::instance()->post(QStringLiteral("/MostNewImage"), QJsonObject{{"startIndex", 0}, {"requestCount", count}},
                                  &loop, [&](const HttpResult &result) {
                                      const QString list = result.answer.value("data").toObject().value("list").toString();
                                      albums = AlbumListReader::fromEncrypted(list).value_or(QList<AlbumEntry>());
                                      loop.quit();
                                  });
    loop.exec();
    return albums;
}
