// Every colour scheme, light and dark: the palette's text roles read on the background and on
// the surface (4.5:1), and the text on the primary colour reads on it.
#include "color_scheme_table.h"
#include "contrast_audit.h"

#include <QtTest>

class TestColorSchemeContrast : public QObject
{
    Q_OBJECT

private slots:
    void textRolesRead_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("dark");
        const QStringList names = ColorSchemeTable::names();
        for (int i = 0; i < names.size(); ++i) {
            QTest::addRow("%s, light", qPrintable(names.at(i))) << i << false;
            QTest::addRow("%s, dark", qPrintable(names.at(i))) << i << true;
        }
    }

    void textRolesRead()
    {
        QFETCH(int, scheme);
        QFETCH(bool, dark);
        const ColorPalette p = ColorSchemeTable::palette(scheme, dark);
        const struct {
            const char *name;
            QColor text;
        } roles[] = {{"onSurface", p.onSurface}, {"primaryText", p.primaryText}, {"link", p.link}, {"hint", p.hint}};
        for (const auto &role : roles) {
            for (const QColor &behind : {p.background, p.surface}) {
                const double ratio = ContrastAudit::contrastRatio(role.text, behind);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 %2 on %3: %4:1")
                                                      .arg(role.name, role.text.name(), behind.name())
                                                      .arg(ratio)));
            }
        }
        const double onPrimary = ContrastAudit::contrastRatio(p.onPrimary, p.primary);
        QVERIFY2(onPrimary >= 4.5, qPrintable(QStringLiteral("onPrimary %1 on %2: %3:1")
                                                  .arg(p.onPrimary.name(), p.primary.name())
                                                  .arg(onPrimary)));
    }

    void primaryTextStaysThePrimaryWhereItReads()
    {
        // Dark "mandyRed" (the first-start theme): the primary reads as it is.
        const ColorPalette dark = ColorSchemeTable::palette(9, true);
        QCOMPARE(dark.primaryText, dark.primary);
        // Light "mandyRed": #CD5758 is 4.1:1 on white; a darker red is used for text.
        const ColorPalette light = ColorSchemeTable::palette(9, false);
        QVERIFY(light.primaryText != light.primary);
        QVERIFY(light.primaryText.lightness() < light.primary.lightness());
        QVERIFY(qAbs(light.primaryText.hue() - light.primary.hue()) <= 2);
    }
};

QTEST_GUILESS_MAIN(TestColorSchemeContrast)
#include "tst_color_scheme_contrast.moc"
