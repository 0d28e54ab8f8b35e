// Album links from outside the application: the URL the desktop hands over and the terminal
// form, read strictly (only two plain positive numbers choose an album), the link taken from a
// command line, and a readable message for every refusal.
#include "album_link.h"

#include <QtTest>

using Error = AlbumLink::Error;
// Lets the enum travel as a test data column: addColumn and QFETCH move values through Qt's
// meta-type system.
Q_DECLARE_METATYPE(AlbumLink::Error)

class TestAlbumLink : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with parsesEitherForm by name and runs that slot once per row. In
    // the refused rows the two zeros are only fillers, since numbers are compared only when a link
    // comes back.
    void parsesEitherForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Error>("error");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("imageId");

        // Good links.
        QTest::addRow("url") << "fotarium://album/3/1024" << Error::None << 3 << 1024;
        QTest::addRow("url, scheme and host in capitals") << "FOTARIUM://Album/12/7" << Error::None << 12 << 7;
        // Nine digits is the longest number accepted, and 999999999 still fits a 32-bit int.
        QTest::addRow("url, largest numbers") << "fotarium://album/999999999/999999999" << Error::None << 999999999
                                              << 999999999;
        QTest::addRow("terminal form") << "901:55" << Error::None << 901 << 55;

        // Nothing, or another scheme.
        QTest::addRow("empty") << "" << Error::Empty << 0 << 0;
        QTest::addRow("http") << "http://album/3/1024" << Error::OtherScheme << 0 << 0;
        QTest::addRow("file") << "file:///etc/passwd" << Error::OtherScheme << 0 << 0;
        // The scheme has to match as a whole; text that merely ends in it belongs to another
        // scheme.
        QTest::addRow("scheme with a prefix") << "xfotarium://album/3/4" << Error::OtherScheme << 0 << 0;

        // Malformed.
        QTest::addRow("no slashes") << "fotarium:album/3/4" << Error::Malformed << 0 << 0;
        QTest::addRow("other host") << "fotarium://model/3/4" << Error::Malformed << 0 << 0;
        QTest::addRow("user in the authority") << "fotarium://me@album/3/4" << Error::Malformed << 0 << 0;
        QTest::addRow("port") << "fotarium://album:80/3/4" << Error::Malformed << 0 << 0;
        QTest::addRow("one number") << "fotarium://album/3" << Error::Malformed << 0 << 0;
        // One empty segment follows the host here, so the count of parts is wrong. "album/3/"
        // further down has two segments, the second empty, and is blamed on the album number
        // instead.
        QTest::addRow("nothing after the host") << "fotarium://album/" << Error::Malformed << 0 << 0;
        QTest::addRow("terminal form, one number") << "3" << Error::Malformed << 0 << 0;
        QTest::addRow("terminal form, three parts") << "3:4:5" << Error::Malformed << 0 << 0;

        // Extra parts.
        QTest::addRow("third segment") << "fotarium://album/3/4/5" << Error::Malformed << 0 << 0;
        // The last slash opens a third, empty segment: "3", "4" and "".
        QTest::addRow("trailing slash") << "fotarium://album/3/4/" << Error::Malformed << 0 << 0;
        // The dots count as a segment and are not resolved. Resolving them first would turn this
        // into the good link for 3 and 4.
        QTest::addRow("dot-dot segment") << "fotarium://album/../3/4" << Error::Malformed << 0 << 0;
        // A query or fragment is not split off. It stays in the last segment, so "4?x=1" is what
        // gets read as the album number, and that is the error reported.
        QTest::addRow("query") << "fotarium://album/3/4?x=1" << Error::BadImageId << 0 << 0;
        QTest::addRow("fragment") << "fotarium://album/3/4#top" << Error::BadImageId << 0 << 0;

        // Bad category numbers.
        QTest::addRow("type zero") << "fotarium://album/0/4" << Error::BadType << 0 << 0;
        QTest::addRow("type negative") << "fotarium://album/-3/4" << Error::BadType << 0 << 0;
        QTest::addRow("type with a sign") << "fotarium://album/+3/4" << Error::BadType << 0 << 0;
        QTest::addRow("type leading zero") << "fotarium://album/03/4" << Error::BadType << 0 << 0;
        QTest::addRow("type a word") << "fotarium://album/abc/4" << Error::BadType << 0 << 0;
        // Empty segments keep their place: "" is the type and "4" the album. If they were dropped,
        // one number would be left and the error would be Malformed.
        QTest::addRow("type empty") << "fotarium://album//4" << Error::BadType << 0 << 0;
        // 1234567890 would fit an int, so this row pins the limit on digits rather than the range
        // of the type.
        QTest::addRow("type too long") << "fotarium://album/1234567890/4" << Error::BadType << 0 << 0;
        // U+FF13 is a digit to Unicode-aware checks such as QChar::isDigit, so only 0 to 9 in
        // ASCII may pass.
        QTest::addRow("type full-width digits") << "fotarium://album/\uFF13/4" << Error::BadType << 0 << 0;
        // %33 encodes "3", but the text is checked as written, without decoding.
        QTest::addRow("type percent-encoded") << "fotarium://album/%33/4" << Error::BadType << 0 << 0;
        QTest::addRow("terminal form, type negative") << "-3:4" << Error::BadType << 0 << 0;
        QTest::addRow("terminal form, spaces") << " 3:4" << Error::BadType << 0 << 0;

        // Bad album numbers.
        QTest::addRow("id zero") << "fotarium://album/3/0" << Error::BadImageId << 0 << 0;
        QTest::addRow("id empty") << "fotarium://album/3/" << Error::BadImageId << 0 << 0;
        QTest::addRow("id fraction") << "fotarium://album/3/4.5" << Error::BadImageId << 0 << 0;
        QTest::addRow("id hexadecimal") << "fotarium://album/3/0x10" << Error::BadImageId << 0 << 0;
        QTest::addRow("id overflowing int") << "fotarium://album/3/99999999999" << Error::BadImageId << 0 << 0;
        // In many regular expressions "$" also matches before a final newline; the number has to
        // end where the text ends.
        QTest::addRow("id with a newline") << "fotarium://album/3/4\n" << Error::BadImageId << 0 << 0;
        QTest::addRow("terminal form, id missing") << "3:" << Error::BadImageId << 0 << 0;
        // Past the length limit the text is not read at all.
        QTest::addRow("too long, a good link padded")
            << QStringLiteral("fotarium://album/3/4") + QString(AlbumLink::kMaxLength, u' ') << Error::TooLong << 0 << 0;
        // One character over the limit. Together with the next row this fixes the boundary:
        // kMaxLength itself is still read, and then fails for want of a colon.
        QTest::addRow("too long, terminal form") << QString(AlbumLink::kMaxLength + 1, u'7') << Error::TooLong << 0 << 0;
        QTest::addRow("at the limit, read as usual") << QString(AlbumLink::kMaxLength, u'7') << Error::Malformed << 0 << 0;
    }

    void parsesEitherForm()
    {
        QFETCH(QString, text);
        QFETCH(Error, error);
        QFETCH(int, type);
        QFETCH(int, imageId);
        // A successful parse has to leave this at None, and a refusal has to overwrite it.
        Error got = Error::None;
        const std::optional<AlbumLink> link = AlbumLink::parse(text, &got);
        QCOMPARE(got, error);
        // The two ways of telling the outcome must agree: there is a link exactly when there is no
        // error.
        QCOMPARE(link.has_value(), error == Error::None);
        if (link) {
            QCOMPARE(link->type, type);
            QCOMPARE(link->imageId, imageId);
            // What it reads back as is the canonical URL of the same album.
            QCOMPARE(AlbumLink::fromUrl(link->toUrl()), link);
        } else {
            // A refusal without a text would leave the user with no explanation.
            QVERIFY(!AlbumLink::message(error).isEmpty());
        }
    }

    // Each form is read only as itself.
    void formsDoNotStandInForEachOther()
    {
        Error error = Error::None;
        // parse accepts this text, but the URL reader alone must not. The colon does not make "3"
        // a foreign scheme either: the error is Malformed, not OtherScheme.
        QVERIFY(!AlbumLink::fromUrl(QStringLiteral("3:4"), &error));
        QCOMPARE(error, Error::Malformed);
        QVERIFY(!AlbumLink::fromTerminalForm(QStringLiteral("fotarium://album/3/4"), &error));
        QVERIFY(error != Error::None);
    }

    void messagesAreDistinctAndChinese()
    {
        // None is left out because it is no refusal; its message is checked to be empty at the
        // end.
        const QList<Error> refusals{Error::Empty, Error::OtherScheme, Error::Malformed, Error::BadType, Error::BadImageId, Error::TooLong};
        QSet<QString> seen;
        for (Error refusal : refusals) {
            const QString text = AlbumLink::message(refusal);
            QVERIFY2(text.startsWith(QStringLiteral("无法打开相册链接")), qPrintable(text));
            seen.insert(text);
        }
        // The set drops duplicates, so the sizes match only if no two refusals share a text.
        QCOMPARE(seen.size(), refusals.size());
        QVERIFY(AlbumLink::message(Error::None).isEmpty());
    }

    // The "given" column keeps "no link on the command line" apart from "a link was asked for but
    // is empty", which the link text alone could not show.
    void linkFromCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("link");

        QTest::addRow("nothing") << QStringList{"picvault"} << false << "";
        QTest::addRow("the desktop's link") << QStringList{"picvault", "fotarium://album/3/4"} << true << "fotarium://album/3/4";
        QTest::addRow("--album value") << QStringList{"picvault", "--album", "3:4"} << true << "3:4";
        QTest::addRow("--album=value") << QStringList{"picvault", "--album=3:4"} << true << "3:4";
        // The option wins although the positional argument comes first, so order does not decide.
        QTest::addRow("--album wins over a positional") << QStringList{"picvault", "x", "--album", "3:4"} << true << "3:4";
        // An empty string is returned rather than nothing. Passed to parse, it is refused as
        // Empty, so the slip can be reported instead of being ignored.
        QTest::addRow("--album without its value") << QStringList{"picvault", "--album"} << true << "";
        QTest::addRow("other options are not links") << QStringList{"picvault", "--verbose"} << false << "";
        // The first argument is skipped even when it looks like a good link.
        QTest::addRow("the program name is not a link") << QStringList{"fotarium://album/3/4"} << false << "";
    }

    void linkFromCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, given);
        QFETCH(QString, link);
        // The result is raw text, not a checked link: validity is left to parse.
        const std::optional<QString> found = AlbumLink::fromArguments(arguments);
        QCOMPARE(found.has_value(), given);
        if (found)
            QCOMPARE(*found, link);
    }
};

// No window is needed here, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestAlbumLink)
#include "tst_album_link.moc"
