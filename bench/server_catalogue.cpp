/*
 * Makes asynchronous HTTP calls blocking by spinning a local event loop until the answer arrives,
 * so other events are handled while a caller waits.
 */
#include "server_catalogue.h"

#include "album_list_reader.h"
#include "http_request.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

constexpr int kPage = 1000; // the most the server hands out at once

} // namespace

QList<AlbumEntry> newestAlbums(int count)
{
    QList<AlbumEntry> albums;
    // For a count of 2500, full pages mean requests for 1000 from 0, 1000 from 1000 and 500 from
    // 2000.
    while (albums.size() < count) {
        QList<AlbumEntry> page;
        QEventLoop loop;
        const QJsonObject body{{"startIndex", int(albums.size())}, {"requestCount", qMin(kPage, count - int(albums.size()))}};
        HttpRequest::instance()->post(QStringLiteral("/MostNewImage"), body, &loop, [&](const HttpResult &result) {
            const QString list = result.answer.value("data").toObject().value("list").toString();
            page = AlbumListReader::fromEncrypted(list).value_or(QList<AlbumEntry>());
            loop.quit();
        });
        loop.exec();
        // An unreadable answer and the end of the list both stop here, so the result can be
        // shorter than count.
        if (page.isEmpty())
            break;
        albums += page;
    }
    return albums;
}

QByteArray fetchBytes(const QString &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion is only queued, so the reply can still be read below.
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}
