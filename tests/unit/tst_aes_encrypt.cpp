// AesEncrypt against ciphertexts made by the openssl command-line tool with the build's
// key and IV (and with another key for the failure cases).

#include "aes_encrypt.h"
#include "build_config.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// Hex form, because openssl's -K and -iv options take hex digits. The constant is read as a C
// string up to its first zero byte, so the key must not contain one; a 32-character key becomes 64
// digits.
QByteArray configuredKeyHex() { return QByteArray(BuildConfig::aesKey).toHex(); }
QByteArray configuredIvHex() { return QByteArray(BuildConfig::aesIv).toHex(); }
// Also 32 characters, so openssl accepts it as an AES-256 key and only the key's value differs. A
// wrong key still yields valid-looking padding about once in 256 tries, so changing this value can
// alter the result of the row that uses it.
const QByteArray otherKeyHex = QByteArray("0123456789abcdef0123456789abcdef").toHex();

// "openssl enc -aes-256-cbc -K <key> -iv <iv> -base64 -A" over plain; empty on failure.
QByteArray opensslEncrypt(const QByteArray &plain, const QByteArray &keyHex = configuredKeyHex())
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return {};
    QProcess process;
    // Without -A openssl would wrap long Base64 output into lines, and failures_data() expects
    // decrypt() to reject a line break inside the text.
    process.start(openssl, {"enc", "-aes-256-cbc", "-K", QString::fromLatin1(keyHex), "-iv",
                            QString::fromLatin1(configuredIvHex()), "-base64", "-A"});
    if (!process.waitForStarted(5000))
        return {};
    process.write(plain);
    // Signals end of input. Otherwise openssl would keep waiting for more plain text and
    // waitForFinished() would run into its 10-second limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed();
}

// Collects every message printed while it lives.
class MessageCapture
{
public:
    MessageCapture()
    {
        // The list is shared by all instances and outlives them, so messages from an earlier test
        // row must be dropped here. For the same reason two captures must not overlap.
        s_messages.clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    // Runs on the early return of a failed QVERIFY or QCOMPARE too, so a failing row does not
    // leave the handler installed for the next one.
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_messages.append(message);
    }
    // Static because Qt takes a plain function pointer as message handler, with no way to hand it
    // an object. The list has no lock, so capture only where messages come from one thread.
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// Qt Test runs the private slots: initTestCase() once at the start, then each test once per row
// that its _data slot adds. Columns are fetched by name and type, so a QFETCH must match its
// addColumn.
class TestAesEncrypt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decryptsOpensslVectors_data();
    void decryptsOpensslVectors();
    void failures_data();
    void failures();
    void decryptJson_data();
    void decryptJson();
    void decryptDataObject_data();
    void decryptDataObject();
    void decryptsOnSeveralThreads();
};

void TestAesEncrypt::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("openssl").isEmpty(),
             "the openssl command-line tool makes the test vectors");
    // AES-256 needs a 32-byte key and CBC a 16-byte IV. A failure here stops the run before any
    // vector is made.
    QCOMPARE(qstrlen(BuildConfig::aesKey), 32u);
    QCOMPARE(qstrlen(BuildConfig::aesIv), 16u);
}

void TestAesEncrypt::decryptsOpensslVectors_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("expected");

    const QByteArray array = R"(["/2023/1/01.jpg","/2023/1/02.jpg","/2023/1/03.jpg"])";
    QTest::addRow("JSON array of image paths") << array << QString::fromUtf8(array);

    const QByteArray block = R"(["abcdefghijklmnopqrstuvwxyz01"])"; // 32 bytes: a whole pad block
    // Guards the row against edits to the text. PKCS#7 adds 16 padding bytes to these 32, giving
    // 48 bytes of ciphertext whose last block is padding alone.
    QVERIFY(block.size() % 16 == 0);
    QTest::addRow("length a multiple of 16") << block << QString::fromUtf8(block);

    const QByteArray chinese = R"({"title":"夏日海边写真","model":"小雅","tags":["清新","旅拍"]})";
    QTest::addRow("Chinese text") << chinese << QString::fromUtf8(chinese);

    QTest::addRow("one byte") << QByteArray("1") << QStringLiteral("1");

    // 0xFF and a lone continuation byte are not UTF-8: each becomes U+FFFD.
    QTest::addRow("invalid UTF-8 becomes U+FFFD")
        << QByteArray("[\"a\xff" "b\x80" "c\"]")
        << (QStringLiteral("[\"a") + QChar(0xFFFD) + QStringLiteral("b") + QChar(0xFFFD)
            + QStringLiteral("c\"]"));
}

void TestAesEncrypt::decryptsOpensslVectors()
{
    QFETCH(QByteArray, plain);
    QFETCH(QString, expected);
    const QByteArray cipher = opensslEncrypt(plain);
    QVERIFY(!cipher.isEmpty());

    // Starts after opensslEncrypt(), so that only messages printed during decryption are counted.
    MessageCapture capture;
    // A leftover text, so that the later isEmpty() check proves a successful decrypt() clears the
    // caller's error.
    QString error = QStringLiteral("stale");
    const std::optional<QString> result = AesEncrypt::decrypt(QString::fromLatin1(cipher), &error);
    const QStringList messages = capture.messages();

    QVERIFY2(result.has_value(), qPrintable(error));
    QCOMPARE(*result, expected);
    QVERIFY(error.isEmpty());
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
}

void TestAesEncrypt::failures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reasonPart");

    const QString good = QString::fromLatin1(opensslEncrypt(R"(["/a/1.jpg","/a/2.jpg"])"));
    // The next rows insert a character after position 8. The 23 bytes of plain text pad to 32,
    // which is 44 Base64 characters.
    QVERIFY(good.size() > 8);

    QTest::addRow("empty") << QString() << "empty";
    QTest::addRow("character outside the alphabet")
        << good.left(8) + QLatin1Char('$') + good.mid(8) << "Base64";
    // A lenient Base64 decoder would skip the inserted character and recover the intact
    // ciphertext, so this row and the one before require strict decoding.
    QTest::addRow("line break inside") << good.left(8) + QLatin1Char('\n') + good.mid(8) << "Base64";
    // Read with the URL-safe alphabet this would be exactly 16 bytes, a whole block, so only the
    // alphabet can be the reason for refusal.
    QTest::addRow("URL-safe alphabet") << QStringLiteral("ab-_ab-_ab-_ab-_ab-_ab==") << "Base64";
    QTest::addRow("Chinese characters") << QStringLiteral("密文密文") << "Base64";
    QTest::addRow("only padding") << QStringLiteral("====") << "";
    // 15 and 33 bytes encode to 20 and 44 characters of valid Base64, so these rows get past
    // decoding and fail on the length alone.
    QTest::addRow("15 bytes: not whole blocks")
        << QString::fromLatin1(QByteArray(15, 'k').toBase64()) << "multiple of 16";
    QTest::addRow("33 bytes: not whole blocks")
        << QString::fromLatin1(QByteArray(33, 'k').toBase64()) << "multiple of 16";
    // With this key and plain text the last block's padding comes out invalid.
    QTest::addRow("made with another key")
        << QString::fromLatin1(opensslEncrypt(R"(["/a/1.jpg","/a/2.jpg"])", otherKeyHex))
        << "padding";
}

void TestAesEncrypt::failures()
{
    QFETCH(QString, text);
    QFETCH(QString, reasonPart);

    MessageCapture capture;
    QString error;
    const std::optional<QString> result = AesEncrypt::decrypt(text, &error);
    const QStringList messages = capture.messages();

    QVERIFY(!result.has_value());
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(reasonPart), qPrintable(error));
    // Exactly one console line, carrying the same reason, never the key.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first(), QStringLiteral("AES decryption error: ") + error);
    QVERIFY(!messages.first().contains(QLatin1String(BuildConfig::aesKey)));
    QVERIFY(!messages.first().contains(QLatin1String(configuredKeyHex())));
}

void TestAesEncrypt::decryptJson_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("expected");

    QTest::addRow("array") << QByteArray(R"([{"imageId":7,"title":"标题"}])") << true
                           << QJsonValue(QJsonArray{QJsonObject{{"imageId", 7}, {"title", "标题"}}});
    QTest::addRow("object") << QByteArray(R"({"totalCount":3})") << true
                            << QJsonValue(QJsonObject{{"totalCount", 3}});
    // The outer value must come back as a string, not unwrapped; decryptJson() then parses its
    // content in a second step.
    QTest::addRow("JSON text held in a JSON string") << QByteArray(R"("[1,2]")") << true
                                                     << QJsonValue(QStringLiteral("[1,2]"));
    QTest::addRow("not JSON") << QByteArray("hello") << false << QJsonValue();
    // Each part is valid alone, but text after the first value must make the whole fail.
    QTest::addRow("two values") << QByteArray("[1],[2]") << false << QJsonValue();
}

void TestAesEncrypt::decryptDataObject_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("error"); // empty: an object comes out
    const auto encrypted = [](const QByteArray &plain) { return QString::fromLatin1(opensslEncrypt(plain)); };
    QTest::addRow("object") << QJsonObject{{"data", encrypted(R"({"a":1})")}} << QString();
    QTest::addRow("no data") << QJsonObject{{"code", 200}} << QStringLiteral("no encrypted");
    QTest::addRow("plain data") << QJsonObject{{"data", QJsonObject{{"a", 1}}}} << QStringLiteral("no encrypted");
    // Valid Base64, but only 3 bytes, which is less than one block.
    QTest::addRow("undecryptable") << QJsonObject{{"data", "AAAA"}} << QStringLiteral("ciphertext");
    QTest::addRow("array inside") << QJsonObject{{"data", encrypted("[1]")}} << QStringLiteral("not an object");
}

void TestAesEncrypt::decryptDataObject()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, error);
    MessageCapture capture;
    QString reason;
    const std::optional<QJsonObject> object = AesEncrypt::decryptDataObject(answer, &reason);
    QCOMPARE(object.has_value(), error.isEmpty());
    // All successful rows share this expected object, so a new one must also decrypt to {"a":1}.
    // The extra parentheses keep the macro from splitting the braces at a comma.
    if (object)
        QCOMPARE(*object, (QJsonObject{{"a", 1}}));
    else
        QVERIFY2(reason.contains(error, Qt::CaseInsensitive), qPrintable(reason));
}

void TestAesEncrypt::decryptJson()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, expected);
    const QByteArray cipher = opensslEncrypt(plain);
    QVERIFY(!cipher.isEmpty());

    MessageCapture capture;
    QString error;
    const std::optional<QJsonValue> value = AesEncrypt::decryptJson(QString::fromLatin1(cipher), &error);
    const QStringList messages = capture.messages();

    QCOMPARE(value.has_value(), ok);
    QVERIFY(messages.isEmpty()); // a JSON problem is the caller's, not a decryption error
    if (ok) {
        QCOMPARE(*value, expected);
        QVERIFY(error.isEmpty());
        // Entered only by the row whose JSON is itself a string: "[1,2]" goes through
        // parseJsonValue() and comes out as an array.
        if (value->isString()) {
            const std::optional<QJsonValue> inner = AesEncrypt::parseJsonValue(value->toString());
            QVERIFY(inner.has_value());
            QCOMPARE(*inner, QJsonValue(QJsonArray{1, 2}));
        }
    } else {
        QVERIFY(error.contains("JSON"));
    }
}

void TestAesEncrypt::decryptsOnSeveralThreads()
{
    const QByteArray plain = R"(["/2024/5/01.jpg","/2024/5/02.jpg","多线程"])";
    const QString cipher = QString::fromLatin1(opensslEncrypt(plain));
    const QString expected = QString::fromUtf8(plain);
    QVERIFY(!cipher.isEmpty());

    // Workers only count, because a failed Qt Test macro would return from the lambda and not from
    // the test. The results are checked on the main thread.
    std::atomic<int> good{0};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                const auto result = AesEncrypt::decrypt(cipher);
                (result && *result == expected ? good : bad)++;
            }
        });
    }
    // The workers hold references to the locals above, and destroying a thread that is still
    // joinable ends the program, so all are joined before the counters are read.
    for (auto &thread : threads)
        thread.join();
    QCOMPARE(bad.load(), 0);
    // 4 threads times 300 rounds is 1200, which shows that no round was skipped.
    QCOMPARE(good.load(), 4 * 300);
}

QTEST_GUILESS_MAIN(TestAesEncrypt)
#include "tst_aes_encrypt.moc"
