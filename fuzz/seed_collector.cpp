// Writes the fuzz targets' seed corpora from a real fotarium-server: starts the given
// binary on a free loopback port with a fresh data folder, sends one request of every
// kind, and writes
//   <server seeds>/<name>: "<path>\n<body>" of each request (and a few image paths);
//   <client seeds>/<name>: [shape][answer] and [shape | plain][decrypted payload] of each
//                          answer the client decodes (see answer_shapes.h).
//
// seed_collector SERVER_BINARY SERVER_SEED_DIR CLIENT_SEED_DIR

#include "answer_shapes.h"
#include "fuzz_account.h"

#include "aes_encrypt.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// Ends the process with exit code 1 instead of returning, so code after a failed check can rely on
// the check having held.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "seed_collector: %s\n", qPrintable(message));
    std::exit(1);
}

// Replaces whatever the file held before. A short write counts as a failure too, so a truncated
// seed is reported instead of being kept quietly.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// Sends requests to a running server one at a time and stores them as seeds. Both seed folders
// must exist beforehand, since writeFile creates files but no folders. Any failed request,
// decryption or write ends the whole run through fail().
class Collector {
public:
    Collector(QString baseUrl, QString serverSeeds, QString clientSeeds)
        : m_baseUrl(std::move(baseUrl)), m_serverSeeds(std::move(serverSeeds)),
          m_clientSeeds(std::move(clientSeeds))
    {
    }

    // POSTs body to path, keeps the request as a server seed and returns the answer.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        // One text serves both the seed and the request, so the seed holds exactly the bytes the
        // server answered.
        const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // server_request_fuzzer splits its input at the first newline, so the path has to stand
        // alone before it: "/ServerInfo" with an empty object becomes "/ServerInfo\n{}".
        writeFile(serverSeedName(path), path.toUtf8() + '\n' + text);
        QNetworkRequest request(QUrl(m_baseUrl + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QByteArray answer = wait(m_network.post(request, text), path);
        const QJsonDocument document = QJsonDocument::fromJson(answer);
        // A body that does not parse gives a null document, so this one test refuses both
        // malformed JSON and a top-level array.
        if (!document.isObject())
            fail(path + QStringLiteral(" answered no JSON object"));
        return document.object();
    }

    // GETs an image path, keeping it as a server seed.
    void image(const QString &path)
    {
        // The body after the newline stays empty, because the fuzzer treats a path under /img/ as
        // a GET and ignores the rest. The picture itself is dropped; wait() only makes sure that
        // it was served.
        writeFile(serverSeedName(path), path.toUtf8() + '\n');
        wait(m_network.get(QNetworkRequest(QUrl(m_baseUrl + path))), path);
    }

    // The answer as a client seed, and its decrypted payload as a sealed one.
    void keepAnswer(const QString &name, AnswerShape shape, const QJsonObject &answer)
    {
        // Shape values run from 0 to 4, which leaves the high bit free to mark the plain variant
        // below.
        const char tag = char(shape);
        writeFile(m_clientSeeds + '/' + name, tag + QJsonDocument(answer).toJson(QJsonDocument::Compact));
        // Stays empty for ServerInfo, whose "data" is not encrypted, so that shape gets a single
        // seed.
        std::optional<QString> plain;
        if (shape == AnswerShape::PagedList)
            plain = AesEncrypt::decrypt(answer.value(u"data").toObject().value(u"list").toString());
        else if (shape != AnswerShape::ServerInfo)
            plain = AesEncrypt::decrypt(answer.value(u"data").toString());
        if (shape != AnswerShape::ServerInfo && !plain)
            fail(name + QStringLiteral(": the answer does not decrypt"));
        // The fuzzer seals this payload again before decoding it. A UserRecord seed, shape 1,
        // therefore starts with byte 0x81. Only one layer is removed here: a DoubleEncoded payload
        // is still a JSON string holding the array's text.
        if (plain)
            writeFile(m_clientSeeds + '/' + name + QStringLiteral("-plain"),
                      char(tag | kPlainPayload) + plain->toUtf8());
    }

private:
    // Advances the counter, so it must be called once per request. The number keeps seeds with the
    // same path apart and sorts them in sending order: the twelfth request, "/Image/AllCategory",
    // becomes "12_Image_AllCategory".
    QString serverSeedName(const QString &path)
    {
        QString name = path;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return QStringLiteral("%1/%2%3").arg(m_serverSeeds).arg(++m_count, 2, 10, QLatin1Char('0')).arg(name);
    }

    // Turns the asynchronous reply into a blocking call by running a local event loop until the
    // reply finishes or 20 seconds pass.
    QByteArray wait(QNetworkReply *reply, const QString &path)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        // A reply that timed out or never connected has no status attribute, which reads as 0 and
        // so fails the check for 200 below.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        if (status != 200)
            fail(QStringLiteral("%1 answered %2: %3").arg(path).arg(status).arg(QString::fromUtf8(body)));
        return body;
    }

    QNetworkAccessManager m_network;
    QString m_baseUrl;
    QString m_serverSeeds;
    QString m_clientSeeds;
    int m_count = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    // The program's own name counts as the first argument, hence four for three parameters.
    if (args.size() != 4)
        fail(QStringLiteral("usage: seed_collector SERVER_BINARY SERVER_SEED_DIR CLIENT_SEED_DIR"));
    for (const QString &dir : {args[2], args[3]}) {
        if (!QDir().mkpath(dir))
            fail(QStringLiteral("cannot create %1").arg(dir));
    }

    // Declared before the server process so that it is destroyed after it: the folder must not
    // vanish while the server still uses it.
    QTemporaryDir data;
    QProcess server;
    // The server's error output goes straight to this program's own, while its standard output
    // stays readable for the address below.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, so the real one is known only from what the server
    // prints.
    server.start(args[1], {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data.path()});
    if (!server.waitForStarted(10000))
        fail(QStringLiteral("cannot start %1").arg(args[1]));
    // Output may arrive in pieces, so it is gathered up to the first line break. If the server
    // ends or stays silent for 20 seconds, the loop stops and the match below fails. The address
    // must therefore be printed no later than the output that brings the first line break.
    QByteArray line;
    while (!line.contains('\n') && server.waitForReadyRead(20000))
        line += server.readAllStandardOutput();
    const auto match = QRegularExpression(QStringLiteral("listening on (http://\\S+)")).match(QString::fromUtf8(line));
    if (!match.hasMatch())
        fail(QStringLiteral("the server did not start: %1").arg(QString::fromUtf8(line)));

    Collector seeds(match.captured(1), args[2], args[3]);
    const QJsonObject account{{"account", kFuzzAccount}, {"email", ""}, {"password", kFuzzPassword}};
    const QJsonObject user{{"user_id", kFuzzUserId}};

    seeds.keepAnswer("server-info", AnswerShape::ServerInfo, seeds.post("/ServerInfo", {}));
    // Must come before every request that names the account. As the first registration in a fresh
    // data folder it gets the id kFuzzUserId, which the favourite requests use.
    seeds.post("/UserRegister", {{"account", kFuzzAccount}, {"email", kFuzzEmail}, {"password", kFuzzPassword},
                                 {"nickName", "Fuzz"}, {"sex", 1}});
    seeds.keepAnswer("login-check", AnswerShape::UserRecord, seeds.post("/UserLoginCheck", account));
    seeds.keepAnswer("user-record", AnswerShape::UserRecord, seeds.post("/UserAllInfo", {{"account", kFuzzAccount}}));
    seeds.post("/CheckUDID", {{"account", kFuzzAccount}, {"udid", "0f3c"}});
    seeds.post("/UpdateUDID", {{"account", kFuzzAccount}, {"udid", "0f3c"}});
    seeds.post("/PlatformInfo", {{"account", kFuzzAccount}, {"platform", "linux"}, {"version", "1.0.0"}});
    seeds.post("/GetAuthCode", {{"email", "other@example.com"}});
    seeds.post("/ForgetPassword", {{"email", kFuzzEmail}});
    seeds.post("/BindEmail", {{"account", kFuzzAccount}, {"email", "second@example.com"}});

    // Kept in a variable because it is used twice: as a client seed here and as the source of the
    // album named further down.
    const QJsonObject newest = seeds.post("/MostNewImage", {{"startIndex", 0}, {"requestCount", 5}});
    seeds.keepAnswer("paged-newest", AnswerShape::PagedList, newest);
    seeds.keepAnswer("paged-category", AnswerShape::PagedList,
                     seeds.post("/Image/AllCategory", {{"type", 1}, {"startIndex", 0}, {"requestCount", 5}}));
    seeds.keepAnswer("cover-random", AnswerShape::DoubleEncoded, seeds.post("/CoverRandom", {}));
    seeds.keepAnswer("model-works", AnswerShape::DoubleEncoded, seeds.post("/GetWorksList", {{"id", 1}}));
    seeds.keepAnswer("random-image", AnswerShape::EncryptedList, seeds.post("/RandomImage", {{"type", 0}, {"count", 5}}));
    seeds.post("/CountTableAllInfo", {});
    seeds.post("/GetModelList", {});
    seeds.post("/SearchText", {{"text", "Nordic"}, {"desc", true}});
    seeds.post("/GetNotes", {});
    seeds.post("/NoteSubmit", {{"account", kFuzzAccount}, {"name", "Fuzz"}, {"text", "你好"}});
    seeds.post("/ReplyNoteSubmit", {{"account", kFuzzAccount}, {"name", "Fuzz"}, {"text", "谢谢"}, {"index", 1}});

    // The newest album: its entry is what the favourites and the viewer name.
    const std::optional<QJsonValue> list = AesEncrypt::decryptJson(newest.value(u"data").toObject().value(u"list").toString());
    // A list that does not decrypt and an empty list both end as an empty object, so the next
    // check covers the two cases.
    const QJsonObject album = list ? list->toArray().first().toObject() : QJsonObject();
    if (album.isEmpty())
        fail(QStringLiteral("/MostNewImage listed no album"));
    // Type and image id joined by an underscore: type 1 with image 3000 gives "1_3000".
    const QString albumId = QStringLiteral("%1_%2").arg(album["type"].toInt()).arg(album["imageId"].toInteger());
    seeds.post("/Image/ImageUrl", {{"account", kFuzzAccount}, {"type", album["type"]}, {"imageId", album["imageId"]},
                                   {"fromMem", false}});
    // "collect" carries the album as JSON text inside a string, not as a nested object.
    seeds.post("/AddCollectImage", {{"user_id", kFuzzUserId}, {"item_id", albumId},
                                    {"collect", QString::fromUtf8(QJsonDocument(album).toJson(QJsonDocument::Compact))}});
    seeds.post("/AddCollectName", {{"user_id", kFuzzUserId}, {"item_id", "1"},
                                   {"collect", R"({"id": 1, "name": "林若溪", "headImageUrl": "/images/models/1.jpg"})"}});
    seeds.post("/AddCollectAlbum", {{"user_id", kFuzzUserId}, {"item_id", "1"}, {"collect", "星影社"}});
    // The favourites are listed after the three additions and before the cancellation below, so
    // that there are entries to answer with.
    seeds.keepAnswer("favourite-ids", AnswerShape::DoubleEncoded, seeds.post("/GetUserCollectImageIdList", user));
    seeds.post("/GetUserCollectNameInfo", user);
    seeds.post("/GetUserCollectAlbumInfo", user);
    seeds.post("/GetUserCollectImageInfo", {{"user_id", kFuzzUserId}, {"startIndex", 0}, {"requestCount", 5}});
    seeds.post("/CancelCollectAlbum", {{"user_id", kFuzzUserId}, {"item_id", "1"}, {"collect", ""}});

    // Begins and ends with a slash so that it fits between the picture kind and the file name:
    // "/img/cover/1/3000/cover.jpg" for the album above.
    const QString albumPath = QStringLiteral("/%1/%2/").arg(album["type"].toInt()).arg(album["imageId"].toInteger());
    seeds.image("/img/cover" + albumPath + "cover.jpg");
    seeds.image("/img/thumb" + albumPath + "001.jpg");
    seeds.image("/img/big" + albumPath + "002.jpg");

    // Asks the server to stop and gives it 10 seconds, so that it can close its files before the
    // data folder is removed.
    server.terminate();
    server.waitForFinished(10000);
    return 0;
}
