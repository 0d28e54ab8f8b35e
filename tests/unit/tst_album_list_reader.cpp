// The fast readers of encrypted album lists give exactly what the Qt readers give: strict
// Base64 against QByteArray's strict decoder, the album-list reader against
// AesEncrypt::decryptJson + AlbumEntry::listFromJson, the answer reader against
// QJsonDocument, on usual and on awkward texts.
#include "aes_encrypt.h"
#include "album_entry.h"
#include "album_list_reader.h"
#include "server_cipher.h"
#include "strict_base64.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>

namespace {

// JSON written with ' for " (keeps the table readable).
QByteArray q(const char *text)
{
    // The copy ends at the first NUL and every ' is replaced, so a row with a raw NUL or a literal
    // apostrophe cannot go through here. Written \\' in a row, it arrives as \" and is thus an
    // escaped quote in the JSON.
    return QByteArray(text).replace('\'', '"');
}

// Reference for StrictBase64::decode: any decoding error empties the optional, while an empty text
// that decodes well gives an engaged, empty array. The two must stay distinct for the comparisons
// below.
std::optional<QByteArray> qtBase64(const QByteArray &text)
{
    // Without the abort flag Qt skips characters outside the alphabet, so "QU JD" would decode as
    // "QUJD" and the reference would no longer be strict.
    const auto result = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return result.decoded;
}

// What one way of reading made of a text. No entries means the text was refused, which differs
// from an empty list; error then holds the message that both ways have to share.
struct ReadOutcome {
    std::optional<QList<AlbumEntry>> entries;
    QString error;
};

// The slow way in two steps that report into the same error: parsing first, then turning the value
// into entries. The second step runs only on a parsed value, so a parse error is not overwritten.
ReadOutcome qtRead(const QByteArray &plain)
{
    ReadOutcome out;
    // QString::fromUtf8 replaces invalid bytes instead of failing, so a text with broken UTF-8
    // still reaches the parser here. The rows with such bytes hold the other reader to that
    // result.
    const std::optional<QJsonValue> value = AesEncrypt::parseJsonValue(QString::fromUtf8(plain), &out.error);
    if (value)
        out.entries = AlbumEntry::listFromJson(*value, &out.error);
    return out;
}

ReadOutcome readerRead(const QByteArray &plain)
{
    ReadOutcome out;
    out.entries = AlbumListReader::fromPlainText(plain, &out.error);
    return out;
}

// Entry number i as UTF-8 JSON. QString::arg fills every place of a marker, so %1 and %2 appear
// both as numbers and in the cover path. For i = 9999 the type is 1 + 9999 % 117 = 55, the imageId
// 20000, the title ends its number with 999 and the cover is /55/20000/cover.jpg.
QByteArray entryText(int i)
{
    return QString::fromUtf8(q("{'type':%1,'imageId':%2,'title':'星影社 Vol.%3 林若溪《海边的夏日私房》','coverUrl':'/%1/%2/cover.jpg'}"))
        .arg(1 + i % 117)
        .arg(10001 + i)
        .arg(i % 1000, 3, 10, QLatin1Char('0'))
        .toUtf8();
}

// What the Qt way finds in a list answer: the count and the encrypted list, or nothing.
std::optional<AlbumListReader::ListAnswer> qtListAnswer(const QByteArray &body)
{
    // No check is needed between the steps: a document that fails to parse, or a member that is
    // missing or of another kind, yields an empty object, and the lookups after it yield undefined
    // values that the test below refuses.
    const QJsonObject data = QJsonDocument::fromJson(body).object().value("data").toObject();
    const QJsonValue total = data.value("totalCount");
    const QJsonValue list = data.value("list");
    const double count = total.toDouble(-1);
    // The range is checked before the conversion to int because converting a double that does not
    // fit is undefined in C++. 9.0 and 1e1 pass as 9 and 10; 2.5 differs from its floor,
    // 2147483648 is one past the limit, and -1 is refused as negative.
    if (!total.isDouble() || count < 0 || count != std::floor(count) || count > 2147483647.0 || !list.isString())
        return std::nullopt;
    return AlbumListReader::ListAnswer{int(count), list.toString().toLatin1()};
}

// The comma goes before each entry but the first, so a count of 0 gives "[]" and there is no
// trailing comma.
QByteArray listText(int count)
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + entryText(i);
    return text + "]";
}

} // namespace

// Expected results are mostly computed by the Qt way at run time rather than written down, so a
// change in Qt's behaviour shows up as a difference. Qt Test calls the private slots in order and
// runs a slot once per row of its _data partner.
class TestAlbumListReader : public QObject
{
    Q_OBJECT

private slots:
    // Every byte value at every place of a padded and an unpadded text, plus padding forms.
    void strictBase64AgreesWithQt()
    {
        // The bases cover a last group of four, three and two characters, with and without
        // padding. They have 8 + 8 + 8 + 10 + 4 + 2 = 40 places, so the loops try 40 * 256 = 10240
        // texts.
        const QList<QByteArray> bases{"QUJDREVG", "QUJDREU=", "QUJDRA==", "QUJDREVGRw", "QUJD", "QQ"};
        int compared = 0;
        for (const QByteArray &base : bases) {
            for (int at = 0; at < base.size(); ++at) {
                for (int c = 0; c < 256; ++c) {
                    QByteArray text = base;
                    // The cast covers NUL and the bytes above 127 as well, which are negative
                    // where char is signed; a decoder that used such a char directly as a table
                    // index would go out of bounds.
                    text[at] = char(c);
                    QCOMPARE(StrictBase64::decode(text), qtBase64(text));
                    // fromLatin1 maps each byte to the character with the same code, so the
                    // overload for wide characters sees the same text and must reach the same
                    // verdict.
                    QCOMPARE(StrictBase64::decode(QString::fromLatin1(text)), qtBase64(text));
                    ++compared;
                }
            }
        }
        // Misplaced, missing and surplus padding, whitespace, the URL-safe characters - and _, and
        // spare bits. In "QR==" the R is 17, binary 010001, whose four low bits belong to no byte
        // and are not zero; in "QUI=" the spare bits are zero. Whether such a text passes is left
        // to Qt.
        const QList<QByteArray> shapes{"", "=", "==", "===", "====", "A===", "AB==", "ABC=", "A=B=", "AB=C",
                                       " QUJD", "QUJD ", "QUJD\n", "\tQUJD", "QUJD====", "QUJDRA=", "QUJDR===",
                                       "QU JD", "QUJD-", "QUJD_A==", "QUJD\r\nQUJD", "QUJDQUJD==", "QR==", "QUI="};
        for (const QByteArray &text : shapes) {
            QCOMPARE(StrictBase64::decode(text), qtBase64(text));
            QCOMPARE(StrictBase64::decode(QString::fromLatin1(text)), qtBase64(text));
        }
        QVERIFY(compared > 0);
    }

    // Texts longer than one decoding piece, with a bad character in the first, a middle and
    // the last piece, and characters beyond Latin-1 (which Qt's toLatin1 turns into '?').
    void strictBase64OfLongTexts()
    {
        // 100004 bytes make 33335 groups, or 133340 characters. The remainder of two bytes gives
        // one = at the end, so the good text also ends in a padded group.
        const QByteArray bytes = QByteArray(100000, 'x') + "tail";
        const QString good = QString::fromLatin1(bytes.toBase64());
        QCOMPARE(StrictBase64::decode(QStringView(good)), std::optional<QByteArray>(bytes));
        // The last place, size - 5, is the final character of the group before the last one. An =
        // there is therefore misplaced and not the regular padding.
        for (const qsizetype at : {qsizetype(0), good.size() / 2, good.size() - 5}) {
            for (const QChar bad : {QChar(u' '), QChar(u'\u00e9'), QChar(u'\u6f22'), QChar(u'=')}) {
                QString text = good;
                text[at] = bad;
                QCOMPARE(StrictBase64::decode(QStringView(text)), qtBase64(text.toLatin1()));
                // Agreement alone would also hold if both decoders took the text, so the refusal
                // is demanded separately.
                QVERIFY(!StrictBase64::decode(QStringView(text)));
            }
        }
    }

    void strictBase64KeepsSpareRoom()
    {
        // The second argument asks for room behind the decoded bytes. Here 4 bytes come out, so
        // the capacity has to be at least 68, while the size must stay 4.
        const std::optional<QByteArray> decoded = StrictBase64::decode("QUJDRA==", 64);
        QVERIFY(decoded);
        QCOMPARE(*decoded, QByteArray("ABCD"));
        QVERIFY(decoded->capacity() >= decoded->size() + 64);
    }

    void readerAgreesWithQt_data()
    {
        QTest::addColumn<QByteArray>("plain");
        // Whether the fast reader itself must take this text (the usual shapes).
        QTest::addColumn<bool>("fast");
        // addRow takes a printf format, hence the "%s": a % in a row name would otherwise be read
        // as a conversion. Leaving out fast makes no demand on the fast reader, which may then
        // take the text or decline it.
        auto row = [](const char *name, const QByteArray &plain, bool fast = false) {
            QTest::addRow("%s", name) << plain << fast;
        };
        row("usual list", listText(3), true);
        row("empty list", "[]", true);
        row("whitespace around", " \n\t[ ]\r\n ", true);
        row("members in another order", q("[{'coverUrl':'/a.jpg','title':'t','imageId':7,'type':1}]"), true);
        row("null and missing texts", q("[{'type':1,'imageId':2,'title':null}]"), true);
        row("unused members of every kind",
            q("[{'type':1,'imageId':2,'x':[1,{'a':null,'b':[true,false]}],'y':'s\\n','z':-1.5e3,'w':{}}]"), true);
        // The value decides, not the spelling: 1.0 is the integer 1 and 2e2 is 200.
        row("integers written as fractions", q("[{'type':1.0,'imageId':2e2}]"), true);
        row("negative zero", q("[{'type':-0,'imageId':-0.0}]"), true);
        row("int limits", q("[{'type':2147483647,'imageId':-2147483648}]"), true);
        row("escapes in texts", q("[{'type':1,'imageId':2,'title':'\\u00e9\\'\\\\\\/\\b\\f\\n\\r\\t','coverUrl':'\\ud83d\\ude00'}]"), true);
        row("raw Chinese, accented and astral texts",
            "[{\"type\":1,\"imageId\":2,\"title\":\"\xE6\x98\x9F\xE5\xBD\xB1 Vol.1 \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80!\",\"coverUrl\":\"/1/2/\xE5\x9B\xBE.jpg\"}]",
            true);
        row("escaped member name", q("[{'ty\\u0070e':1,'imageId':2}]"), true);
        // The NUL is spelled as an escape, so it does not cut the C string short; it only becomes
        // a real NUL inside the title, where a reader relying on NUL-terminated texts would lose
        // the b.
        row("escaped NUL in a text", q("[{'type':1,'imageId':2,'title':'a\\u0000b'}]"), true);
        row("fraction", q("[{'type':1.5,'imageId':2}]"));
        // 2147483648 is one past the largest int, and the next row is one below the smallest, just
        // outside the limits accepted above.
        row("above int", q("[{'type':2147483648,'imageId':2}]"));
        row("below int", q("[{'type':1,'imageId':-2147483649}]"));
        row("huge exponent", q("[{'type':1e400,'imageId':2}]"));
        row("number as text", q("[{'type':'1','imageId':2}]"));
        row("bool as number", q("[{'type':true,'imageId':2}]"));
        row("null number", q("[{'type':null,'imageId':2}]"));
        row("missing imageId", q("[{'type':1,'title':'t'}]"));
        row("empty entry", "[{}]");
        row("text is a number", q("[{'type':1,'imageId':2,'title':5}]"));
        row("text is an object", q("[{'type':1,'imageId':2,'coverUrl':{}}]"));
        row("repeated member", q("[{'type':1,'type':2,'imageId':3}]"));
        row("repeated text member", q("[{'type':1,'imageId':3,'title':'a','title':'b'}]"));
        row("repeated unused member", q("[{'type':1,'imageId':3,'x':1,'x':2}]"));
        row("bad literal in unused member", q("[{'type':1,'imageId':2,'x':tru}]"));
        row("leading zero in unused member", q("[{'type':1,'imageId':2,'x':01}]"));
        row("dangling point in unused member", q("[{'type':1,'imageId':2,'x':1.}]"));
        row("plus sign", q("[{'type':+1,'imageId':2}]"));
        row("NaN", q("[{'type':1,'imageId':2,'x':NaN}]"));
        row("huge integer in unused member", q("[{'type':1,'imageId':2,'x':123456789012345678901234567890}]"));
        row("lone surrogate", q("[{'type':1,'imageId':2,'title':'\\ud800'}]"));
        row("bad escape", q("[{'type':1,'imageId':2,'title':'\\x41'}]"));
        row("raw tab in a text", "[{\"type\":1,\"imageId\":2,\"title\":\"a\tb\"}]");
        row("raw newline in a text", "[{\"type\":1,\"imageId\":2,\"title\":\"a\nb\"}]");
        row("raw NUL outside texts", QByteArray("[{\"type\":1,\"imageId\":2}\0]", 24));
        row("invalid UTF-8 in a text", "[{\"type\":1,\"imageId\":2,\"title\":\"\xff\xfe\"}]");
        row("byte-order mark", "\xEF\xBB\xBF[]");
        row("trailing text", "[] x");
        row("two arrays", "[][]");
        row("trailing comma", q("[{'type':1,'imageId':2},]"));
        row("comma after the list", "[],");
        row("unclosed", q("[{'type':1,'imageId':2}"));
        row("object instead of list", q("{'list':[]}"));
        row("text instead of list", q("'[]'"));
        row("null instead of list", "null");
        row("entry not an object", "[1]");
        row("empty text", "");
        row("only whitespace", " \n");
        // The brackets sit inside the list and its entry, so the deepest level is 2 + 100 = 102,
        // and 1102 in the next row. A reader with a smaller limit may decline but must not give
        // another answer.
        row("deep unused member", "[{\"type\":1,\"imageId\":2,\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}]");
        row("nesting past every limit", "[{\"type\":1,\"imageId\":2,\"x\":" + QByteArray(1100, '[') + QByteArray(1100, ']') + "}]");
    }

    void readerAgreesWithQt()
    {
        QFETCH(QByteArray, plain);
        QFETCH(bool, fast);
        const ReadOutcome expected = qtRead(plain);
        const ReadOutcome actual = readerRead(plain);
        // This comes first because a failed QCOMPARE leaves the function: past it, actual.entries
        // is known to hold a list wherever expected.entries does, and can be dereferenced.
        QCOMPARE(actual.entries.has_value(), expected.entries.has_value());
        QCOMPARE(actual.error, expected.error);
        if (expected.entries)
            QCOMPARE(*actual.entries, *expected.entries);
        // The fast reader alone either declines or gives the same entries.
        const std::optional<QList<AlbumEntry>> quick = AlbumListReader::fastRead(plain);
        // Declining is no failure, since fromPlainText was already compared above. Taking a text
        // that Qt refuses is one.
        if (quick) {
            QVERIFY(expected.entries);
            QCOMPARE(*quick, *expected.entries);
        }
        if (fast && AlbumListReader::hasFastReader())
            QVERIFY2(quick, "the usual shape must not fall back to the slow reader");
    }

    // Ten thousand titles are kept for as long as the list is shown: each in UTF-8, in a
    // buffer of its own length.
    void textsAreKeptCompact()
    {
        if (!AlbumListReader::hasFastReader())
            QSKIP("built without the fast reader");
        const QString title = QStringLiteral("星影社 Vol.123 林若溪《海边的夏日私房》😀");
        const QByteArray plain = "[{\"type\":1,\"imageId\":2,\"title\":\"" + title.toUtf8()
            + "\",\"coverUrl\":\"/1/2/cover.jpg\"}]";
        const std::optional<QList<AlbumEntry>> entries = AlbumListReader::fastRead(plain);
        QVERIFY(entries);
        const AlbumEntry &entry = entries->first();
        QCOMPARE(entry.titleText(), title);
        // Equal capacity and size mean that no spare room from growing or decoding stays behind.
        // Kept for thousands of entries, such room would add up.
        QCOMPARE(entry.title.capacity(), entry.title.size());
        QCOMPARE(entry.coverUrl.capacity(), entry.coverUrl.size());
    }

    // Buffers let go after a big list, or kept after a small one: the lists read next, big or
    // small, come out whole either way.
    void listsReadAfterTheBuffersAreLetGo()
    {
        const QByteArray big = listText(8000);
        const QByteArray small = listText(3);
        const ReadOutcome bigExpected = qtRead(big);
        const ReadOutcome smallExpected = qtRead(small);
        // The limits run from 0 over 1048576 to 1073741824 bytes, to cover releases at both
        // extremes and one between.
        for (const qsizetype kept : {qsizetype(0), qsizetype(1 << 20), qsizetype(1 << 30)}) {
            // The order big, small, big makes each kind of list follow a release done after the
            // other kind, within one limit.
            for (const QByteArray *plain : {&big, &small, &big}) {
                const std::optional<QList<AlbumEntry>> entries = AlbumListReader::fromPlainText(*plain);
                QVERIFY(entries);
                QCOMPARE(*entries, plain == &big ? *bigExpected.entries : *smallExpected.entries);
                AlbumListReader::releaseLargeBuffers(kept);
            }
        }
    }

    // The answer around a list, read from its bytes: the usual shapes by the fast reader, the
    // rest left to the Qt way, never read differently.
    void answerReaderAgreesWithQt_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fast");
        // As in the list table, leaving out fast does not require the fast reader to decline; it
        // only lifts the duty to take the body.
        auto row = [](const char *name, const QByteArray &body, bool fast = false) {
            QTest::addRow("%s", name) << body << fast;
        };
        row("usual answer", q("{'code':0,'data':{'totalCount':9,'list':'QUJD'},'msg':'好'}"), true);
        row("escaped slashes in the list", q("{'data':{'list':'QU\\/J\\/D','totalCount':9}}"), true);
        row("other members in data", q("{'data':{'page':{'a':[1,2]},'totalCount':9,'list':'QUJD'}}"), true);
        row("count written 9.0", q("{'data':{'totalCount':9.0,'list':'QUJD'}}"), true);
        row("count written 1e1", q("{'data':{'totalCount':1e1,'list':'QUJD'}}"), true);
        // An empty list is still a string, so this counts as an answer with count 0 and no
        // encrypted bytes, unlike the missing or null list further down.
        row("empty list text", q("{'data':{'totalCount':0,'list':''}}"), true);
        row("data repeated", q("{'data':{'totalCount':1,'list':5},'data':{'totalCount':9,'list':'QUJD'}}"));
        row("list repeated", q("{'data':{'totalCount':9,'list':'QUJD','list':5}}"));
        row("count repeated", q("{'data':{'totalCount':1,'totalCount':9,'list':'QUJD'}}"));
        row("byte-order mark", "\xEF\xBB\xBF" + q("{'data':{'totalCount':9,'list':'QUJD'}}"));
        row("count negative", q("{'data':{'totalCount':-1,'list':'QUJD'}}"));
        row("count past int", q("{'data':{'totalCount':2147483648,'list':'QUJD'}}"));
        row("count fractional", q("{'data':{'totalCount':2.5,'list':'QUJD'}}"));
        row("count a text", q("{'data':{'totalCount':'9','list':'QUJD'}}"));
        row("list a number", q("{'data':{'totalCount':9,'list':5}}"));
        row("list null", q("{'data':{'totalCount':9,'list':null}}"));
        row("list missing", q("{'data':{'totalCount':9}}"));
        row("data a text", q("{'data':'QUJD'}"));
        row("answer a list", q("[{'data':{'totalCount':9,'list':'QUJD'}}]"));
        row("not JSON", q("{'data':"));
        row("trailing text", q("{'data':{'totalCount':9,'list':'QUJD'}} x"));
        row("invalid UTF-8 in another member", q("{'msg':'\xff','data':{'totalCount':9,'list':'QUJD'}}"));
        row("deep member beside the list",
            q("{'data':{'totalCount':9,'list':'QUJD','x':") + QByteArray(100, '[') + QByteArray(100, ']') + "}}");
    }

    void answerReaderAgreesWithQt()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, fast);
        const std::optional<AlbumListReader::ListAnswer> expected = qtListAnswer(body);
        const std::optional<AlbumListReader::ListAnswer> quick = AlbumListReader::fastReadListAnswer(body);
        // A declined body is not compared, as this function has no slow way behind it. Once it
        // answers, Qt must have found an answer too, with the same count and with the list's
        // escapes undone.
        if (quick) {
            QVERIFY(expected);
            QCOMPARE(quick->totalCount, expected->totalCount);
            QCOMPARE(quick->encryptedList, expected->encryptedList);
        }
        if (fast && AlbumListReader::hasFastReader())
            QVERIFY2(quick, "the usual shape must not fall back to the slow reader");
    }

    // A big encrypted list as the server sends it, and failures of the decryption itself.
    void encryptedListAgreesWithQt()
    {
        const QByteArray plain = listText(10000);
        const QString cipher = encryptAsServer(plain);
        // Starting from a non-empty text proves that a successful read clears the error instead of
        // leaving it alone.
        QString error = QStringLiteral("stale");
        const std::optional<QList<AlbumEntry>> entries = AlbumListReader::fromEncrypted(cipher, &error);
        QVERIFY(entries);
        QVERIFY(error.isEmpty());
        QCOMPARE(entries->size(), 10000);
        const ReadOutcome expected = qtRead(plain);
        QCOMPARE(*entries, *expected.entries);
        const QByteArray bytes = cipher.toLatin1();
        // The overload for bytes must match the one for QString. Both sides are optionals, and
        // entries is known to hold a list, so an empty result fails here.
        QCOMPARE(AlbumListReader::fromEncrypted(QByteArrayView(bytes)), entries);
        // A literal worked out by hand from entryText(9999), which would catch a mistake shared by
        // both ways of reading.
        QCOMPARE(entries->at(9999).coverUrlText(), QStringLiteral("/55/20000/cover.jpg"));
    }

    void decryptionFailuresAreReportedAsBefore_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::newRow("not Base64") << QStringLiteral("QUJD RA==");
        // Valid Base64, but only 4 bytes, whereas AES works on blocks of 16.
        QTest::newRow("partial block") << QStringLiteral("QUJDRA==");
        // Four Base64 characters carry three bytes, and AAAA sets them to zero. The length stays
        // the same, so the text still passes as Base64 and the failure comes from the decryption.
        QTest::newRow("bad padding") << encryptAsServer("[]").replace(0, 4, QStringLiteral("AAAA"));
        QTest::newRow("empty") << QString();
        QTest::newRow("not Latin-1") << QStringLiteral("QUJD漢A==");
    }

    void decryptionFailuresAreReportedAsBefore()
    {
        QFETCH(QString, cipher);
        QString expectedError;
        // Has to stand before the call that logs. One call covers one message, and Qt Test fails
        // the function if the message never comes, so the three of them also check that each
        // decryption logs its failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^AES decryption error: "));
        const std::optional<QJsonValue> expected = AesEncrypt::decryptJson(cipher, &expectedError);
        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^AES decryption error: "));
        const std::optional<QList<AlbumEntry>> entries = AlbumListReader::fromEncrypted(cipher, &error);
        QVERIFY(!expected);
        QVERIFY(!entries);
        QCOMPARE(error, expectedError);
        // Two empty messages would compare equal above, so the presence of a message is checked by
        // itself.
        QVERIFY(!error.isEmpty());
        // The same text as an answer's bytes carry it.
        QString bytesError;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^AES decryption error: "));
        // For the row with a character beyond Latin-1 this puts a ? in its place, which is no
        // Base64 character either, so the same error is still due.
        const QByteArray bytes = cipher.toLatin1();
        QVERIFY(!AlbumListReader::fromEncrypted(QByteArrayView(bytes), &bytesError));
        QCOMPARE(bytesError, expectedError);
    }
};

// A QCoreApplication is enough here, so the test runs without a display. The .moc file is included
// after the class because Q_OBJECT stands in a .cpp file.
QTEST_GUILESS_MAIN(TestAlbumListReader)
#include "tst_album_list_reader.moc"
