// libFuzzer target: the client's way from an answer body to typed values, for each
// answer form. Inputs are [shape byte][answer or plain payload] (see answer_shapes.h).
// Plain payloads are sealed with the server's own cipher, so mutations reach the JSON
// and typed-entry readers behind the decryption instead of dying in it.

#include "answer_shapes.h"

#include "aes_encrypt.h"
#include "album_entry.h"
#include "album_list_reader.h"
#include "client_request.h"
#include "crypto.h"
#include "json_values.h"
#include "user.h"
#include "user_manager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Every leaf of a decoded value as the client shows loosely typed fields.
void readLoosely(const QJsonValue &value, int depth = 0)
{
    if (depth > 64)
        return;
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            readLoosely(element, depth + 1);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            readLoosely(it.value(), depth + 1);
    }
    JsonValues::textOf(value);
    JsonValues::isInteger(value);
}

void readAlbumList(const QJsonValue &value)
{
    QString error;
    if (const auto entries = AlbumEntry::listFromJson(value, &error)) {
        for (const AlbumEntry &entry : *entries)
            entry.toAlbumRef();
    }
}

void readServerInfo(const QJsonObject &answer)
{
    QString error;
    ClientRequest::applyServerInfo(answer, &error);
}

void readUserRecord(const QJsonObject &answer)
{
    QString error;
    const auto record = AesEncrypt::decryptDataObject(answer, &error);
    if (!record)
        return;
    User user;
    UserManager::applyUserInfo(&user, *record, &error);
    bool valid = false;
    UserManager::accountValid(*record, &valid, &error);
    readLoosely(*record);
}

void readPagedList(const QJsonObject &answer)
{
    const QJsonObject data = answer.value(u"data").toObject();
    const QJsonValue total = data.value(u"totalCount");
    if (!total.isDouble() || total.toDouble() < 0 || std::floor(total.toDouble()) != total.toDouble())
        return;
    QString error;
    if (const auto list = AesEncrypt::decryptJson(data.value(u"list").toString(), &error))
        readAlbumList(*list);
}

// A list answer as the client's list models read it: from the answer's bytes, before (and
// without) any check that they are JSON.
void readPagedListBytes(const QByteArray &body)
{
    if (const auto answer = AlbumListReader::fastReadListAnswer(body)) {
        QString error;
        if (const auto entries = AlbumListReader::fromEncrypted(QByteArrayView(answer->encryptedList), &error)) {
            for (const AlbumEntry &entry : *entries)
                entry.toAlbumRef();
        }
    }
}

void readDoubleEncoded(const QJsonObject &answer)
{
    QString error;
    const auto outer = AesEncrypt::decryptJson(answer.value(u"data").toString(), &error);
    if (!outer || !outer->isString())
        return;
    if (const auto inner = AesEncrypt::parseJsonValue(outer->toString(), &error)) {
        readAlbumList(*inner);
        readLoosely(*inner);
    }
}

void readEncryptedList(const QJsonObject &answer)
{
    QString error;
    if (const auto list = AesEncrypt::decryptJson(answer.value(u"data").toString(), &error)) {
        readAlbumList(*list);
        readLoosely(*list);
    }
}

// The answer a server would send with this plain payload in the shape's encrypted member.
QByteArray sealedAnswer(AnswerShape shape, const QByteArray &plain)
{
    const QString sealed = QString::fromLatin1(Crypto::encryptToBase64(plain));
    QJsonObject answer;
    switch (shape) {
    case AnswerShape::ServerInfo:
        return plain;
    case AnswerShape::PagedList:
        answer.insert(u"data", QJsonObject{{"totalCount", 3000}, {"list", sealed}});
        break;
    default:
        answer.insert(u"data", sealed);
        break;
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    // Refused answers are the normal case here; their warnings would drown the log.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto shape = static_cast<AnswerShape>((data[0] & ~kPlainPayload) % kAnswerShapeCount);
    QByteArray body(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & kPlainPayload)
        body = sealedAnswer(shape, body);

    if (shape == AnswerShape::PagedList)
        readPagedListBytes(body);
    // As the client's HTTP layer: an answer is a JSON object or refused before any reader.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return 0;
    const QJsonObject answer = document.object();
    switch (shape) {
    case AnswerShape::ServerInfo: readServerInfo(answer); break;
    case AnswerShape::UserRecord: readUserRecord(answer); break;
    case AnswerShape::PagedList: readPagedList(answer); break;
    case AnswerShape::DoubleEncoded: readDoubleEncoded(answer); break;
    case AnswerShape::EncryptedList: readEncryptedList(answer); break;
    }
    return 0;
}
