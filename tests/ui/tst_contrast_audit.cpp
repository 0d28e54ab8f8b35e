// The contrast audit on small windows: it reports exactly the texts below 4.5:1 against what is
// painted behind them (a parent's or a sibling's fill, a control's background, the window),
// with opacity and translucent colours taken into account, and leaves hidden, covered,
// clipped, disabled and deliberately-over-a-picture texts alone.
#include "contrast_audit.h"
#include "qml_fixture.h"
#include "qml_warning_guard.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// Builds small QML windows from strings and compares what the contrast audit returns with the
// expected texts. The table-driven cases pair a snippet and a window colour with the list of texts
// to be reported. Two further tests look inside the findings, at colours, ratio, picture flag and
// printed description. The picture written during set-up is the one state the cases share, so it
// has to exist before any row that names it is built.
class TestContrastAudit : public QObject
{
    Q_OBJECT

private:
    // Deletes its folder when destroyed, so it is a member: the picture must stay on disk until
    // the last test has loaded it.
    QTemporaryDir m_dir;
    QString m_picture;

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        // A failed check here makes Qt Test skip the test functions, so none of them runs without
        // the folder or the picture.
        QVERIFY(m_dir.isValid());
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // Kept as a file URL because QML would resolve a bare path relative to the component's own
        // address. Qt Test calls initTestCase before the _data functions, so the string is filled
        // in when the rows insert it.
        m_picture = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("picture.png"))).toString();
        QVERIFY(picture.save(m_dir.filePath(QStringLiteral("picture.png"))));
    }

    void ratios_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The top of the scale: with luminances 1 and 0 the ratio is (1 + 0.05) / (0 + 0.05) = 21.
        // Equal colours give the bottom, 1.
        QTest::addRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::addRow("same colour") << QColor("#CD5758") << QColor("#CD5758") << 1.0;
        QTest::addRow("#777 on white, just below") << QColor("#777777") << QColor(Qt::white) << 4.48;
        QTest::addRow("white on a mid red") << QColor(Qt::white) << QColor("#CD5758") << 4.12;
    }

    void ratios()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The expected ratios are rounded to two decimals, hence the tolerance: #777777 on white
        // is about 4.478, listed as 4.48.
        QVERIFY2(qAbs(ContrastAudit::contrastRatio(a, b) - ratio) < 0.01,
                 qPrintable(QString::number(ContrastAudit::contrastRatio(a, b))));
        // The lighter colour goes on top of the fraction whichever argument it is, so callers need
        // not know which one is the text.
        QCOMPARE(ContrastAudit::contrastRatio(a, b), ContrastAudit::contrastRatio(b, a));
    }

    void findsLowContrastTexts_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("windowColour");
        QTest::addColumn<QStringList>("reported");

        // The fill differs from the white window on purpose. #333333 is about 1.7:1 on this black
        // but 12.6:1 on white, so a row using it is reported only if the rectangle, not the
        // window, is taken as background.
        const QString black = QStringLiteral("Rectangle { width: 300; height: 200; color: \"black\"; %1 }");
        QTest::addRow("dark grey on black") << black.arg("Text { text: \"低\"; color: \"#333333\" }") << "white"
                                            << QStringList{"低"};
        QTest::addRow("white on black") << black.arg("Text { text: \"高\"; color: \"white\" }") << "white" << QStringList{};
        // White at 0.3 over black becomes a dark grey of about 2.5:1; without the opacity it would
        // count as 21:1. The next row expects the same when the opacity sits on the parent.
        QTest::addRow("white faded by its opacity")
            << black.arg("Text { text: \"淡\"; color: \"white\"; opacity: 0.3 }") << "white" << QStringList{"淡"};
        QTest::addRow("white faded by a parent's opacity")
            << black.arg("Item { opacity: 0.3; width: 100; height: 50; Text { text: \"淡\"; color: \"white\" } }") << "white"
            << QStringList{"淡"};
        QTest::addRow("translucent colour") << black.arg("Text { text: \"透\"; color: \"#40FFFFFF\" }") << "white"
                                            << QStringList{"透"};
        QTest::addRow("light grey on the window's colour")
            << QStringLiteral("Text { text: \"窗\"; color: \"#CCCCCC\" }") << "white" << QStringList{"窗"};
        QTest::addRow("dark text on a dark window")
            << QStringLiteral("Label { text: \"暗\"; color: \"#202020\" }") << "#121212" << QStringList{"暗"};
        QTest::addRow("sibling fill beneath")
            << QStringLiteral("Item { width: 200; height: 100; Rectangle { anchors.fill: parent; color: \"black\" }"
                              " Text { text: \"下\"; color: \"#333333\" } }")
            << "white" << QStringList{"下"};
        // The rectangle is declared after the text, yet z: -1 paints it first. Going by
        // declaration order would take it for a cover and miss the text.
        QTest::addRow("fill with negative z beneath")
            << QStringLiteral("Item { width: 200; height: 100; Text { text: \"负\"; color: \"#333333\" }"
                              " Rectangle { z: -1; anchors.fill: parent; color: \"black\" } }")
            << "white" << QStringList{"负"};
        // Half-transparent black over white gives a mid grey almost equal to #808080. Taken as
        // opaque black, the fill would give about 5.3:1 and the text would pass.
        QTest::addRow("translucent fill over the window")
            << QStringLiteral("Rectangle { width: 200; height: 100; color: \"#80000000\";"
                              " Text { text: \"半\"; color: \"#808080\" } }")
            << "white" << QStringList{"半"};
        QTest::addRow("a fill that does not reach the text")
            << QStringLiteral("Item { width: 300; height: 100; Rectangle { width: 10; height: 10; color: \"black\" }"
                              " Text { x: 100; y: 50; text: \"远\"; color: \"#333333\" } }")
            << "white" << QStringList{};
        // A gradient paints what its stops give at the text, not the rectangle's own colour.
        const QString darkening = QStringLiteral(
            "Rectangle { width: 200; height: 100; color: \"white\"; gradient: Gradient {"
            " GradientStop { position: 0; color: \"white\" } GradientStop { position: 1; color: \"black\" } }"
            " Text { y: %1; text: \"渐\"; color: \"#DDDDDD\" } }");
        QTest::addRow("light text on the dark end of a gradient") << darkening.arg(80) << "white" << QStringList{};
        QTest::addRow("light text on the light end of a gradient") << darkening.arg(2) << "white" << QStringList{"渐"};
        // Button and label carry the same string, but one entry is expected: the text must not be
        // counted twice. White on this red is 4.12:1; black, in the next row, is about 5.1:1.
        QTest::addRow("white label on a mid-red button")
            << QStringLiteral("Button { text: \"登录\"; background: Rectangle { color: \"#CD5758\" }"
                              " contentItem: Label { text: \"登录\"; color: \"white\" } }")
            << "white" << QStringList{"登录"};
        QTest::addRow("black label on the same button")
            << QStringLiteral("Button { text: \"登录\"; background: Rectangle { color: \"#CD5758\" }"
                              " contentItem: Label { text: \"登录\"; color: \"black\" } }")
            << "white" << QStringList{};
        QTest::addRow("faint hint of a field")
            << QStringLiteral("TextField { width: 200; placeholderText: \"邮箱\"; placeholderTextColor: \"#DDDDDD\";"
                              " background: Rectangle { color: \"white\" } }")
            << "white" << QStringList{"邮箱"};
        QTest::addRow("faint typed text of a field")
            << QStringLiteral("TextField { width: 200; text: \"abc\"; color: \"#DDDDDD\";"
                              " background: Rectangle { color: \"white\" } }")
            << "white" << QStringList{"abc"};
        QTest::addRow("covered by a panel painted after it")
            << QStringLiteral("Item { width: 200; height: 100; Text { text: \"盖\"; color: \"#EEEEEE\" }"
                              " Rectangle { anchors.fill: parent; color: \"#202020\" } }")
            << "white" << QStringList{};
        // The text starts at y 40, below the 20 pixel high clip. If it were measured, #EEEEEE on
        // white, about 1.2:1, would be reported.
        QTest::addRow("clipped away")
            << QStringLiteral("Item { width: 50; height: 20; clip: true; Text { y: 40; text: \"剪\"; color: \"#EEEEEE\" } }")
            << "white" << QStringList{};
        QTest::addRow("outside the window")
            << QStringLiteral("Text { x: 600; text: \"外\"; color: \"#EEEEEE\" }") << "white" << QStringList{};
        QTest::addRow("hidden") << QStringLiteral("Text { visible: false; text: \"隐\"; color: \"#EEEEEE\" }") << "white"
                                << QStringList{};
        QTest::addRow("disabled control")
            << QStringLiteral("Button { enabled: false; contentItem: Label { text: \"禁\"; color: \"#EEEEEE\" } }")
            << "white" << QStringList{};
        // No picture is present, so the property alone exempts the text, and it works from an
        // ancestor of the text.
        QTest::addRow("declared as drawn over a picture")
            << QStringLiteral("Item { width: 200; height: 100; property bool drawnOverImage: true;"
                              " Text { text: \"图\"; color: \"#EEEEEE\" } }")
            << "white" << QStringList{};
        // #EEEEEE is below 4.5:1 on the dark green picture (about 4.43) and on the white window
        // alike, so this row does not tell which of them was measured.
        QTest::addRow("over a picture without the declaration")
            << QStringLiteral("Item { width: 200; height: 100; Image { anchors.fill: parent; source: \"%1\" }"
                              " Text { text: \"图\"; color: \"#EEEEEE\" } }")
                   .arg(m_picture)
            << "white" << QStringList{"图"};
        // An open popup is shown in the window's overlay, outside the page's own items, so the
        // audit has to reach there too. Against the white window #505050 would pass at about 8:1.
        QTest::addRow("in an open popup")
            << QStringLiteral("Popup { visible: true; background: Rectangle { color: \"#303030\" }"
                              " contentItem: Text { text: \"弹\"; color: \"#505050\" } }")
            << "white" << QStringList{"弹"};
    }

    void findsLowContrastTexts()
    {
        QFETCH(QString, content);
        QFETCH(QString, windowColour);
        QFETCH(QStringList, reported);

        QmlFixture fixture(content, windowColour);
        QVERIFY2(fixture.window(), qPrintable(fixture.errors()));
        const QList<ContrastAudit::Finding> findings = ContrastAudit::audit(fixture.window());
        QStringList found;
        for (const ContrastAudit::Finding &finding : findings)
            found << finding.text;
        // Compares whole lists, so order and duplicates count as well as the texts themselves.
        QVERIFY2(found == reported, qPrintable(ContrastAudit::describe(findings)));
        for (const ContrastAudit::Finding &finding : findings)
            QVERIFY(finding.ratio < ContrastAudit::kMinimumRatio);
    }

    void measuresAgainstWhatIsBehind()
    {
        // #777 on white is 4.48:1; the same grey at half opacity on black is far worse.
        QmlFixture fixture(QStringLiteral("Column { Text { objectName: \"grey\"; text: \"灰\"; color: \"#777777\" }"
                                          " Rectangle { width: 100; height: 40; color: \"black\";"
                                          " Text { objectName: \"half\"; text: \"半\"; color: \"#777777\"; opacity: 0.5 } } }"));
        QVERIFY2(fixture.window(), qPrintable(fixture.errors()));
        int checked = 0;
        // The bar is passed only to reach the third argument, which receives the number of texts
        // measured, whereas the result holds just those that failed.
        const QList<ContrastAudit::Finding> findings = ContrastAudit::audit(fixture.window(), ContrastAudit::kMinimumRatio, &checked);
        QCOMPARE(checked, 2);
        QCOMPARE(findings.size(), 2);
        QCOMPARE(findings.at(0).background, QColor(Qt::white));
        QVERIFY(qAbs(findings.at(0).ratio - 4.48) < 0.01);
        QCOMPARE(findings.at(1).background, QColor(Qt::black));
        // At full strength this grey is about 4.7:1 on black and would pass. Blended at half
        // opacity it drops to about 1.9:1, so the second finding depends on the opacity being
        // applied.
        QColor halfGrey(0x77, 0x77, 0x77);
        halfGrey.setAlphaF(0.5);
        QCOMPARE(findings.at(1).foreground, ContrastAudit::composite(halfGrey, Qt::black));
        QVERIFY(findings.at(1).ratio < 2.5);
        // A lower bar (large text) lets the grey on white pass.
        QCOMPARE(ContrastAudit::audit(fixture.window(), 3.0).size(), 1);
        const QString text = ContrastAudit::describe(findings);
        QVERIFY2(text.contains(QStringLiteral("'grey'")) && text.contains(QStringLiteral("4.48")), qPrintable(text));
    }

    void saysWhenAPictureIsBeneath()
    {
        QmlFixture fixture(QStringLiteral("Item { width: 200; height: 100; Image { anchors.fill: parent; source: \"%1\" }"
                                          " Text { text: \"图\"; color: \"#EEEEEE\" } }")
                               .arg(m_picture));
        QVERIFY2(fixture.window(), qPrintable(fixture.errors()));
        // Repeats the audit until it gives exactly one finding, which makes the first() below
        // valid.
        QTRY_COMPARE(ContrastAudit::audit(fixture.window()).size(), 1);
        // Copied by value, because the list returned by audit() is gone at the end of the
        // statement.
        const ContrastAudit::Finding finding = ContrastAudit::audit(fixture.window()).first();
        QVERIFY(finding.overImage);
        QVERIFY(ContrastAudit::describe({finding}).contains(QStringLiteral("drawnOverImage")));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below the definition.
FOTARIUM_QML_TEST_MAIN(TestContrastAudit)
#include "tst_contrast_audit.moc"
