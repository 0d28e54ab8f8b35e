// P1: one encrypted album-list answer of 10,000 entries, from the Base64 text of its "list"
// member to the entries of the list model, against OpenSSL + simdjson doing the same four
// fields by hand.
#include "album_list_fixture.h"
#include "album_list_model.h"
#include "album_list_reader.h"
#include "aes_encrypt.h"
#include "build_config.h"
#include "ratio_report.h"
#include "server_cipher.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstring>
#include <openssl/evp.h>
#include <simdjson.h>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 10000;

struct Answer {
    QByteArray plain;
    QString base64;          // as the client holds it (a text of the decoded answer)
    std::string base64Bytes; // as the reference holds it
};

const Answer &answer()
{
    static const Answer a = [] {
        Answer made;
        made.plain = albumListJson(kEntries);
        made.base64 = encryptAsServer(made.plain);
        made.base64Bytes = made.base64.toStdString();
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
std::vector<RawEntry<Text>> referenceRead(const std::string &base64, simdjson::ondemand::parser &parser)
{
    std::vector<unsigned char> cipher(base64.size() / 4 * 3);
    int n = EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char *>(base64.data()), int(base64.size()));
    if (n < 0)
        return {};
    n -= int(base64.size() - base64.find_last_not_of('=') - 1); // padding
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
    const QString &base64 = answer().base64;
    for (auto _ : state) {
        AlbumListModel model;
        const std::optional<QList<AlbumEntry>> entries = AlbumListReader::fromEncrypted(base64);
        if (!entries || entries->size() != kEntries) {
            state.SkipWithError("the answer did not read");
            break;
        }
        model.appendEntries(*entries);
        benchmark::DoNotOptimize(model.count());
    }
}

template <typename Text>
void referenceLoop(benchmark::State &state)
{
    simdjson::ondemand::parser parser;
    const std::string &base64 = answer().base64Bytes;
    for (auto _ : state) {
        const std::vector<RawEntry<Text>> entries = referenceRead<Text>(base64, parser);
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

// For comparison only: the reading through QByteArray::fromBase64 and QJsonDocument.
void BM_QtReaders(benchmark::State &state)
{
    const QString &base64 = answer().base64;
    for (auto _ : state) {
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
    std::printf("answer: %d entries, %lld bytes of JSON, %lld bytes of Base64\n", kEntries,
                static_cast<long long>(answer().plain.size()), static_cast<long long>(answer().base64.size()));
    return runWithRatio(argc, argv, "P1 album answer (Fotarium / OpenSSL+simdjson)", "BM_Fotarium", "BM_Reference", 1.3);
}
