// Server texts cut before layout: at most the limit, never half a character, "…" where cut,
// in both the UTF-16 and the UTF-8 forms, which agree.
#include "display_text.h"

#include <QtTest>

class TestDisplayText : public QObject
{
    Q_OBJECT

private slots:
    void cutsAtTheLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        QTest::addRow("shorter") << "秀人网" << 5 << "秀人网";
        QTest::addRow("exactly at the limit") << "abcde" << 5 << "abcde";
        QTest::addRow("one over") << "abcdef" << 5 << "abcd…";
        QTest::addRow("Chinese, far over") << QString(1000, u'图') << 4 << "图图图…";
        QTest::addRow("empty") << "" << 5 << "";
        // U+1F600 is two UTF-16 units: a cut through it keeps neither half.
        QTest::addRow("surrogate pair at the cut")
            << QStringLiteral("abc\U0001F600def") << 5 << "abc…";
        QTest::addRow("surrogate pair before the cut")
            << QStringLiteral("ab\U0001F600cdef") << 5 << QStringLiteral("ab\U0001F600…");
    }

    void cutsAtTheLimit()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        const QString cut = DisplayText::bounded(text, limit);
        QCOMPARE(cut, expected);
        QVERIFY(cut == text || cut.size() <= limit);
    }

    // The UTF-8 form counts code points: a title of multi-byte characters under the limit in
    // characters stays whole, and a cut never splits a character's bytes.
    void utf8FormCountsCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        QTest::addRow("more bytes than the limit, fewer characters") << "秀人网写真" << 5 << "秀人网写真";
        QTest::addRow("Chinese cut") << "秀人网写真集锦" << 5 << "秀人网写…";
        QTest::addRow("ASCII cut") << "abcdefgh" << 3 << "ab…";
        QTest::addRow("four-byte character before the cut")
            << QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600") << 3 << QStringLiteral("\U0001F600\U0001F600…");
        QTest::addRow("a megabyte") << QString(1000 * 1000, u'a') << 256 << QString(255, u'a') + u'…';
    }

    void utf8FormCountsCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        const QByteArray cut = DisplayText::boundedUtf8(text.toUtf8(), limit);
        QCOMPARE(QString::fromUtf8(cut), expected);
        QVERIFY(!QString::fromUtf8(cut).contains(QChar::ReplacementCharacter));
    }
};

QTEST_GUILESS_MAIN(TestDisplayText)
#include "tst_display_text.moc"
