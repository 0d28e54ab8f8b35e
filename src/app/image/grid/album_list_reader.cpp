#include "album_list_reader.h"

#include "aes_encrypt.h"
#include "display_text.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

#ifdef FOTARIUM_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace AlbumListReader {

namespace {

#ifdef FOTARIUM_HAVE_SIMDJSON
using namespace simdjson;

constexpr qsizetype parserPadding = SIMDJSON_PADDING;
// Members nested deeper than this go the Qt way (whose own nesting limit then decides).
constexpr int maxCheckedDepth = 64;

// simdjson's DOM parser validates the whole text (choosing the CPU's fastest kernel at run
// time); only the nesting of members this client does not use is left to check.
bool shallowEnough(dom::element value, int depth)
{
    if (depth > maxCheckedDepth)
        return false;
    if (dom::array array; !value.get_array().get(array)) {
        for (dom::element inner : array) {
            if (!shallowEnough(inner, depth + 1))
                return false;
        }
    } else if (dom::object object; !value.get_object().get(object)) {
        for (dom::key_value_pair field : object) {
            if (!shallowEnough(field.value, depth + 1))
                return false;
        }
    }
    return true;
}

// The same rule as AlbumEntry: a whole number in the range of int.
bool readInteger(dom::element value, int *out)
{
    if (value.is_int64()) { // the usual case, without a detour through double
        const int64_t number = int64_t(value);
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return false;
        *out = int(number);
        return true;
    }
    double number;
    if (value.get_double().get(number) || std::floor(number) != number
        || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    *out = int(number);
    return true;
}

// A text, or null (empty); kept in UTF-8 (simdjson has checked it), in a buffer of its length.
bool readText(dom::element value, QByteArray *out)
{
    if (value.is_null()) {
        out->clear();
        return true;
    }
    std::string_view text;
    if (value.get_string().get(text))
        return false;
    *out = QByteArray(text.data(), qsizetype(text.size()));
    return true;
}

bool readEntry(dom::object object, AlbumEntry *entry)
{
    enum Seen : unsigned { Type = 1, ImageId = 2, Title = 4, CoverUrl = 8 };
    unsigned seen = 0;
    for (dom::key_value_pair field : object) {
        unsigned member = 0;
        bool ok = false;
        if (field.key == "type") {
            member = Type;
            ok = readInteger(field.value, &entry->type);
        } else if (field.key == "imageId") {
            member = ImageId;
            ok = readInteger(field.value, &entry->imageId);
        } else if (field.key == "title") {
            member = Title;
            ok = readText(field.value, &entry->title);
            entry->title = DisplayText::boundedUtf8(entry->title, DisplayText::kNameChars);
        } else if (field.key == "coverUrl") {
            member = CoverUrl;
            ok = readText(field.value, &entry->coverUrl);
        } else {
            ok = shallowEnough(field.value, 1);
        }
        // A repeated member is left to the Qt parser's own rule.
        if (!ok || (seen & member))
            return false;
        seen |= member;
    }
    return (seen & Type) && (seen & ImageId);
}

// One parser per thread keeps its buffers (several times the largest text) from list to
// list: fresh buffers cost a page fault every 4 KiB, a third of the reading time. The pool's
// worker threads, and their parsers with them, end after 30 s without work.
dom::parser &threadParser()
{
    thread_local dom::parser parser;
    return parser;
}

// Runs read(text) on a copy with the parser's padding when text has no room for it.
template <typename Read>
auto withPadding(const QByteArray &text, Read read)
{
    if (text.capacity() >= text.size() + parserPadding)
        return read(text);
    QByteArray padded;
    padded.reserve(text.size() + parserPadding);
    padded.append(text);
    return read(padded);
}

// The whole text parsed with this thread's parser (valid until its next parse), or nothing
// when it is not JSON as QJsonDocument reads it.
std::optional<dom::element> parseWhole(const QByteArray &text)
{
    // A byte-order mark is not JSON whitespace for QJsonDocument.
    if (text.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    dom::element root;
    if (threadParser().parse(text.constData(), size_t(text.size()), false).get(root))
        return std::nullopt;
    return root;
}

std::optional<QList<AlbumEntry>> fastReadPadded(const QByteArray &plain)
{
    const std::optional<dom::element> root = parseWhole(plain);
    dom::array array;
    if (!root || root->get_array().get(array))
        return std::nullopt;
    QList<AlbumEntry> entries;
    entries.reserve(qsizetype(array.size()));
    for (dom::element element : array) {
        dom::object object;
        AlbumEntry entry;
        if (element.get_object().get(object) || !readEntry(object, &entry))
            return std::nullopt;
        entries.append(std::move(entry));
    }
    return entries;
}

// Finds each wanted member exactly once (a repeated one is left to the Qt parser's own rule);
// the others are only checked for their nesting (the object itself sits at `depth`).
struct Wanted {
    std::string_view key;
    dom::element *value;
};
bool findMembers(dom::object object, std::initializer_list<Wanted> wanted, int depth)
{
    unsigned seen = 0;
    for (dom::key_value_pair field : object) {
        unsigned bit = 1;
        const Wanted *match = nullptr;
        for (const Wanted &member : wanted) {
            if (field.key == member.key) {
                match = &member;
                break;
            }
            bit <<= 1;
        }
        if (!match) {
            if (!shallowEnough(field.value, depth + 1))
                return false;
            continue;
        }
        if (seen & bit)
            return false;
        seen |= bit;
        *match->value = field.value;
    }
    return seen == (1u << wanted.size()) - 1;
}

std::optional<ListAnswer> fastReadListAnswerPadded(const QByteArray &body)
{
    const std::optional<dom::element> root = parseWhole(body);
    dom::object answer;
    if (!root || root->get_object().get(answer))
        return std::nullopt;
    dom::element dataElement;
    dom::object data;
    if (!findMembers(answer, {{"data", &dataElement}}, 0) || dataElement.get_object().get(data))
        return std::nullopt;
    dom::element total;
    dom::element list;
    if (!findMembers(data, {{"totalCount", &total}, {"list", &list}}, 1))
        return std::nullopt;
    ListAnswer read;
    std::string_view text;
    if (!readInteger(total, &read.totalCount) || read.totalCount < 0 || list.get_string().get(text))
        return std::nullopt;
    // The text lives in the parser's buffers, which the list's own reading reuses.
    read.encryptedList = QByteArray(text.data(), qsizetype(text.size()));
    return read;
}
#endif

// The Qt way, which also words every reason.
std::optional<QList<AlbumEntry>> qtRead(const QByteArray &plain, QString *error)
{
    const std::optional<QJsonValue> value = AesEncrypt::parseJsonValue(QString::fromUtf8(plain), error);
    if (!value)
        return std::nullopt;
    return AlbumEntry::listFromJson(*value, error);
}

} // namespace

std::optional<QList<AlbumEntry>> fastRead(const QByteArray &plain)
{
#ifdef FOTARIUM_HAVE_SIMDJSON
    return withPadding(plain, fastReadPadded);
#else
    Q_UNUSED(plain);
    return std::nullopt;
#endif
}

std::optional<ListAnswer> fastReadListAnswer(const QByteArray &body)
{
#ifdef FOTARIUM_HAVE_SIMDJSON
    return withPadding(body, fastReadListAnswerPadded);
#else
    Q_UNUSED(body);
    return std::nullopt;
#endif
}

void releaseLargeBuffers(qsizetype keptTextBytes)
{
#ifdef FOTARIUM_HAVE_SIMDJSON
    dom::parser &parser = threadParser();
    if (parser.capacity() > size_t(keptTextBytes))
        parser = dom::parser();
#else
    Q_UNUSED(keptTextBytes);
#endif
}

bool hasFastReader()
{
#ifdef FOTARIUM_HAVE_SIMDJSON
    return true;
#else
    return false;
#endif
}

std::optional<QList<AlbumEntry>> fromPlainText(const QByteArray &plain, QString *error)
{
    if (std::optional<QList<AlbumEntry>> entries = fastRead(plain)) {
        if (error)
            error->clear();
        return entries;
    }
    return qtRead(plain, error);
}

namespace {

template <typename Text>
std::optional<QList<AlbumEntry>> decryptAndRead(Text base64, QString *error)
{
#ifdef FOTARIUM_HAVE_SIMDJSON
    const qsizetype spare = parserPadding;
#else
    const qsizetype spare = 0;
#endif
    const std::optional<QByteArray> plain = AesEncrypt::decryptToBytes(base64, error, spare);
    if (!plain)
        return std::nullopt;
    return fromPlainText(*plain, error);
}

} // namespace

std::optional<QList<AlbumEntry>> fromEncrypted(const QString &base64, QString *error)
{
    return decryptAndRead(base64, error);
}

std::optional<QList<AlbumEntry>> fromEncrypted(QByteArrayView base64, QString *error)
{
    return decryptAndRead(base64, error);
}

} // namespace AlbumListReader
