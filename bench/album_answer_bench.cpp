// P1: one encrypted album-list answer of 10,000 entries, from the answer's bytes as they
// arrive (the JSON object whose "data" holds the count and the Base64 text of the encrypted
// list) to the entries of the list model, against OpenSSL + simdjson doing the same four
// fields by hand.
#include "album_list_fixture.h"
#include "album_list_model.h"
#include "album_list_reader.h"
#include "paged_album_list_model.h"
#include "aes_encrypt.h"
#include "build_config.h"
#include "ratio_report.h"
#include "server_cipher.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <cstring>
#include <openssl/evp.h>
#include <simdjson.h>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 10000;

struct Answer {
    QByteArray plain;       // the list's JSON before encryption
    QByteArray body;        // the answer as the server sends it, as the client receives it
    std::string bodyBytes;  // the same for the reference, with room for the parser's padding
};

const Answer &answer()
{
    static const Answer a = [] {
        Answer made;
        made.plain = albumListJson(kEntries);
        const QJsonObject data{{"totalCount", kEntries}, {"list", encryptAsServer(made.plain)}};
        made.body = QJsonDocument(QJsonObject{{"code", 0}, {"data", data}}).toJson(QJsonDocument::Compact);
        made.bodyBytes = made.body.toStdString();
        made.bodyBytes.reserve(made.bodyBytes.size() + simdjson::SIMDJSON_PADDING);
        return made;
    }();
    return a;
}

// The reference: decode, decrypt and extract with the plain C/C++ libraries. Its texts are
// std::strings; with QStrings (BM_ReferenceQString, for comparison only) it shows what the
// conversion to the texts a Qt model hands its views costs on its own.
template <typename Text>
struct RawEntry {
    int64_t type;
    int64_t imageId;
    Text title;
    Text coverUrl;
};

std::string textOf(std::string_view text, std::string *)
{
    return std::string(text);
}

QString textOf(std::string_view text, QString *)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

template <typename Text>
std::vector<RawEntry<Text>> referenceRead(const std::string &body, simdjson::ondemand::parser &parser)
{
    // The list's text, found in the answer and decoded where the parser holds it.
    std::vector<unsigned char> cipher;
    int n = 0;
    {
        simdjson::padded_string_view padded(body.data(), body.size(), body.capacity());
        simdjson::ondemand::document answerDoc = parser.iterate(padded);
        const std::string_view base64 = answerDoc["data"]["list"].get_string();
        cipher.resize(base64.size() / 4 * 3);
        n = EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char *>(base64.data()), int(base64.size()));
        if (n < 0)
            return {};
        n -= int(base64.size() - base64.find_last_not_of('=') - 1); // padding
    }
    std::vector<unsigned char> plain(size_t(n) + 16 + simdjson::SIMDJSON_PADDING);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(BuildConfig::aesKey),
                       reinterpret_cast<const unsigned char *>(BuildConfig::aesIv));
    int written = 0, finalWritten = 0;
    EVP_DecryptUpdate(ctx, plain.data(), &written, cipher.data(), n);
    EVP_DecryptFinal_ex(ctx, plain.data() + written, &finalWritten);
    EVP_CIPHER_CTX_free(ctx);
    const size_t length = size_t(written + finalWritten);

    std::vector<RawEntry<Text>> entries;
    entries.reserve(kEntries);
    simdjson::ondemand::document doc = parser.iterate(reinterpret_cast<const char *>(plain.data()), length, plain.size());
    for (simdjson::ondemand::object object : doc.get_array()) {
        RawEntry<Text> e{};
        for (auto field : object) {
            const std::string_view key = field.unescaped_key();
            if (key == "type")
                e.type = field.value().get_int64();
            else if (key == "imageId")
                e.imageId = field.value().get_int64();
            else if (key == "title")
                e.title = textOf(std::string_view(field.value().get_string()), static_cast<Text *>(nullptr));
            else if (key == "coverUrl")
                e.coverUrl = textOf(std::string_view(field.value().get_string()), static_cast<Text *>(nullptr));
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

void BM_Fotarium(benchmark::State &state)
{
    const QByteArray &body = answer().body;
    for (auto _ : state) {
        AlbumListModel model;
        const PagedAlbumListModel::Page page = PagedAlbumListModel::readCataloguePage(body, 0);
        if (!page.ok || page.entries.size() != kEntries) {
            state.SkipWithError("the answer did not read");
            break;
        }
        model.appendEntries(page.entries);
        benchmark::DoNotOptimize(model.count());
    }
}

template <typename Text>
void referenceLoop(benchmark::State &state)
{
    simdjson::ondemand::parser parser;
    const std::string &body = answer().bodyBytes;
    for (auto _ : state) {
        const std::vector<RawEntry<Text>> entries = referenceRead<Text>(body, parser);
        if (entries.size() != size_t(kEntries)) {
            state.SkipWithError("the reference did not read");
            break;
        }
        benchmark::DoNotOptimize(entries.data());
    }
}

void BM_Reference(benchmark::State &state)
{
    referenceLoop<std::string>(state);
}

void BM_ReferenceQString(benchmark::State &state)
{
    referenceLoop<QString>(state);
}

// For comparison only: the reading through QJsonDocument and QByteArray::fromBase64.
void BM_QtReaders(benchmark::State &state)
{
    const QByteArray &body = answer().body;
    for (auto _ : state) {
        const QString base64 = QJsonDocument::fromJson(body).object().value("data").toObject().value("list").toString();
        const std::optional<QJsonValue> value = AesEncrypt::decryptJson(base64);
        const std::optional<QList<AlbumEntry>> entries = AlbumEntry::listFromJson(value.value_or(QJsonValue()));
        if (!entries || entries->size() != kEntries) {
            state.SkipWithError("the Qt readers did not read");
            break;
        }
        benchmark::DoNotOptimize(entries->data());
    }
}

} // namespace

BENCHMARK(BM_Fotarium)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceQString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReaders)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("answer: %d entries, %lld bytes of JSON, an answer of %lld bytes\n", kEntries,
                static_cast<long long>(answer().plain.size()), static_cast<long long>(answer().body.size()));
    return runWithRatio(argc, argv, "P1 album answer (Fotarium / OpenSSL+simdjson)", "BM_Fotarium", "BM_Reference", 1.1);
}
