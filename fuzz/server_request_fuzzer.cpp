// libFuzzer target: fotarium-server's handling of one request, below the HTTP library.
// An input is "<path>\n<body>": a path under /img/ is an image GET (the image path
// parser, the catalogue lookup and the drawing of the picture), any other path a POST
// through the same dispatcher the HTTP server uses (body parsing, typed keys, every
// endpoint, SQL). The database lives in a fresh temporary data folder, seeded with the
// demo catalogue and one signed-in account (user 1), so that the account and favourite
// endpoints get past their session checks.

#include "fuzz_account.h"

#include "api_dispatch.h"
#include "catalogue_seed.h"
#include "catalogue_store.h"
#include "config.h"
#include "database.h"
#include "image_store.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <memory>
#include <string>

namespace {

const QString kAddress = QStringLiteral("127.0.0.1");
const QString kBaseUrl = QStringLiteral("http://127.0.0.1:39001");

struct Server {
    QTemporaryDir dataDir;
    ServerConfig config;
    ApiDispatcher dispatcher;
    std::unique_ptr<ImageStore> images;
};
Server *server = nullptr;

void signIn()
{
    const QJsonObject registration{{"account", kFuzzAccount}, {"email", kFuzzEmail},
                                   {"password", kFuzzPassword}, {"nickName", "Fuzz"}, {"sex", 1}};
    const QJsonObject login{{"account", kFuzzAccount}, {"email", ""}, {"password", kFuzzPassword}};
    for (const auto &[path, body] : {std::pair{"/UserRegister", registration}, std::pair{"/UserLoginCheck", login}}) {
        const auto answer = server->dispatcher.dispatch(path, QJsonDocument(body).toJson().toStdString(),
                                                        kAddress, kBaseUrl, server->config, false);
        if (answer.status != 200) {
            std::fprintf(stderr, "server_request_fuzzer: %s failed: %s\n", path, answer.body.c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Pictures are drawn with QtGui, which needs an application object but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    static Server instance;
    server = &instance;
    if (!server->dataDir.isValid()) {
        std::fprintf(stderr, "server_request_fuzzer: no temporary folder\n");
        std::abort();
    }
    Database::open(QDir(server->dataDir.path()).filePath(QStringLiteral("fotarium.sqlite3")).toStdString());
    CatalogueSeed::seedIfEmpty();
    CatalogueStore::summary();
    server->images = std::make_unique<ImageStore>(server->dataDir.path());
    signIn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string path = input.substr(0, newline);
    const std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    if (path.rfind("/img/", 0) == 0) {
        const ImageStore::Result image = server->images->fetch(path, server->config);
        if (image.status == 200 && image.jpeg.isEmpty())
            std::abort(); // an image answer always carries the picture
        return 0;
    }
    const ApiDispatcher::Answer answer =
        server->dispatcher.dispatch(path, body, kAddress, kBaseUrl, server->config, false);
    // Every answer is a JSON object with a status the client can tell apart.
    if (answer.status < 200 || answer.status > 499 || !QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).isObject())
        std::abort();
    return 0;
}
