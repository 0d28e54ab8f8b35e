// The settings page's rows and the drop-down selector's state.
#include "select_widget_state.h"
#include "setting_page_controller.h"
#include "setting_util.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "theme_provider.h"

#include <QTemporaryDir>
#include <QtTest>

// SettingUtil and ThemeProvider are shared instances that outlive each test, so init() has to
// reset them as well as the file behind them.
class TestSettingPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the store is gone by the time the directory
    // is removed.
    std::unique_ptr<SettingsPreferenceStore> m_store;

private slots:
    void init()
    {
        // The counter gives each test and each data row its own file (p1.ini, p2.ini and so on),
        // so no earlier choice is read back.
        static int n = 0;
        m_store = std::make_unique<SettingsPreferenceStore>(m_dir.filePath(QStringLiteral("p%1.ini").arg(++n)));
        // Replacing m_store destroyed the previous store, so the new pointer must be registered
        // before anything reads a preference.
        SharedPreferencesUtil::setStore(m_store.get());
        SettingUtil::instance()->init();
        // The settings are back at their defaults, brightness 2 and theme 9; this makes the
        // palette follow before a test looks at it.
        ThemeProvider::instance()->notify();
    }

    void rowsAreTheFiveSettingsInOrder()
    {
        SettingPageController page;
        const QVariantList rows = page.rows();
        QCOMPARE(rows.size(), 5);
        QStringList labels;
        for (const QVariant &row : rows)
            labels << row.toMap().value("label").toString();
        // The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(labels, (QStringList{"亮度", "颜色", "切换图片时间间隔", "竖屏图片切换方式", "快速翻页方式"}));
        const QVariantList colours = rows[1].toMap().value("options").toList();
        // One option per colour scheme, with the index as its value: 52 schemes end at "51".
        QCOMPARE(colours.size(), 52);
        QCOMPARE(colours.first().toMap().value("label").toString(), QStringLiteral("material"));
        QCOMPARE(colours.last().toMap().value("value").toString(), QStringLiteral("51"));
        QCOMPARE(rows[2].toMap().value("options").toList().last().toMap().value("label").toString(), QStringLiteral("10 秒"));
        // Each selector starts at the stored value.
        QCOMPARE(rows[0].toMap().value("value").toString(), QStringLiteral("2"));
        QCOMPARE(rows[1].toMap().value("value").toString(), QStringLiteral("9"));
    }

    // "row" is an index into rows(), and "key" is the exact name in the store, "brightnes"
    // included. Only the first two rows affect the appearance.
    void choiceStoresTheValueAndRethemesOnlyForAppearance_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("rethemes");
        QTest::addRow("light") << 0 << "1" << "brightnes" << true;
        QTest::addRow("colour redM3") << 1 << "40" << "theme" << true;
        QTest::addRow("10 seconds") << 2 << "4" << "time" << false;
        QTest::addRow("left-right") << 3 << "1" << "portraitSwitchDirection" << false;
        QTest::addRow("page numbers") << 4 << "1" << "thumbnailType" << false;
    }

    void choiceStoresTheValueAndRethemesOnlyForAppearance()
    {
        QFETCH(int, row);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(bool, rethemes);
        SettingPageController page;
        // Created after init() has sent its own notification, so only signals caused by choose()
        // are counted.
        QSignalSpy themed(ThemeProvider::instance(), &ThemeProvider::changed);
        QVERIFY(page.choose(row, value));
        QCOMPARE(m_store->getString(key, {}), value);
        QCOMPARE(themed.count() > 0, rethemes);
        const SettingUtil *s = SettingUtil::instance();
        // Listed in the order of the page's rows, brightness before theme, so that fields[row] is
        // the setting the choice belongs to.
        const int fields[] = {s->brightness(), s->theme(), s->time(), s->portraitSwitchDirection(), s->thumbnailType()};
        QCOMPARE(fields[row], value.toInt());
    }

    void lightAndColourReachThePalette()
    {
        SettingPageController page;
        // Taken while the defaults from init() are in force, as the colour to differ from after
        // both choices.
        const QColor darkPrimary = ThemeProvider::instance()->primary();
        QVERIFY(page.choose(0, QStringLiteral("1")));
        QVERIFY(!ThemeProvider::instance()->dark());
        QVERIFY(page.choose(1, QStringLiteral("44")));
        QCOMPARE(ThemeProvider::instance()->schemeName(), QStringLiteral("blueM3"));
        QVERIFY(ThemeProvider::instance()->primary() != darkPrimary);
        // A restart reads the same choices back.
        SettingUtil::instance()->init();
        QCOMPARE(SettingUtil::instance()->brightness(), 1);
        QCOMPARE(SettingUtil::instance()->theme(), 44);
    }

    // Three ways to be refused: row 3 offers only "0" and "1", "x" is no option of the colour row,
    // and row 7 lies beyond the five rows.
    void textThatIsNoOptionIsRefused()
    {
        SettingPageController page;
        QVERIFY(!page.choose(3, QStringLiteral("2")));
        QVERIFY(!page.choose(1, QStringLiteral("x")));
        QVERIFY(!page.choose(7, QStringLiteral("0")));
        // A refused choice must not reach the file either; the store is new for this test, so the
        // key can only be there if choose() wrote it.
        QVERIFY(!m_store->contains(QStringLiteral("portraitSwitchDirection")));
    }

    // A selected value that matches no option falls back to the label of the first one, so "5"
    // shows 上下. The placeholder 请选择 appears only when there are no options at all.
    void selectorTitle_data()
    {
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("title");
        const QVariantList two{QVariantMap{{"label", "上下"}, {"value", "0"}}, QVariantMap{{"label", "左右"}, {"value", "1"}}};
        QTest::addRow("value present") << two << "1" << "左右";
        QTest::addRow("value absent") << two << "5" << "上下";
        QTest::addRow("no value") << two << "" << "上下";
        QTest::addRow("no options") << QVariantList{} << "1" << "请选择";
    }

    void selectorTitle()
    {
        QFETCH(QVariantList, items);
        QFETCH(QString, selected);
        SelectWidgetState state;
        state.setItems(items);
        state.setSelectedValue(selected);
        QTEST(state.title(), "title");
    }

    void selectorOpenFlag()
    {
        SelectWidgetState state;
        state.setItems({QVariantMap{{"label", "a"}, {"value", "0"}}, QVariantMap{{"label", "b"}, {"value", "1"}}});
        QVERIFY(!state.open());
        state.toggle();
        QVERIFY(state.open());
        // choose() hands back the value it was given, selects it and closes the list in one step.
        QCOMPARE(state.choose(QStringLiteral("1")), QStringLiteral("1"));
        QVERIFY(!state.open());
        QCOMPARE(state.title(), QStringLiteral("b"));
        state.toggle();
        // Closing without a choice keeps the earlier selection, as the last check shows.
        state.dismiss();
        QVERIFY(!state.open());
        QCOMPARE(state.selectedValue(), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestSettingPage)
#include "tst_setting_page.moc"
