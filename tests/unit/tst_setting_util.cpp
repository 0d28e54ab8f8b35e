// Settings: defaults on an empty store, round trip through the store, and hand-edited texts.
#include "settings_preference_store.h"
#include "setting_util.h"
#include "shared_preferences_util.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks how SettingUtil loads, validates and saves its settings through SharedPreferencesUtil,
// which writes to whichever store was set last. SettingUtil is a singleton that keeps its values
// between tests, so each test that uses it calls init() after its store is in place to load from
// that store. The store comes first, then any prepared text, then SettingUtil::init(). The last
// two tests leave SettingUtil out and check the preference layer and the file store directly.
class TestSettingUtil : public QObject
{
    Q_OBJECT

private:
    // Must stay above m_store: members are destroyed in reverse order, and the store writes its
    // file when it ends, which needs the folder.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsPreferenceStore> m_store;

    void openFreshStore()
    {
        m_store = std::make_unique<SettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(qrand())));
        SharedPreferencesUtil::setStore(m_store.get());
    }
    // Not random but a counter giving 1, 2, 3 and so on, so no two stores of a run share a file
    // name.
    static int qrand() { static int n = 0; return ++n; }

private slots:
    void init() { openFreshStore(); }

    void emptyStoreGivesDefaults()
    {
        SettingUtil *s = SettingUtil::instance();
        s->init();
        QCOMPARE(s->theme(), 9);
        QCOMPARE(s->schemes().at(s->theme()), QStringLiteral("mandyRed"));
        QCOMPARE(s->brightness(), 2); // always dark
        QCOMPARE(s->time(), 1);
        // time() is an index and autoPlaySeconds() the duration it selects: index 1 gives 3
        // seconds, and index 4 gives 10 in the restart test below.
        QCOMPARE(s->autoPlaySeconds(), 3);
        QCOMPARE(s->portraitSwitchDirection(), 0);
        QCOMPARE(s->thumbnailType(), 0);
        QCOMPARE(s->schemes().size(), 52);
        QCOMPARE(s->schemes().first(), QStringLiteral("material"));
        QCOMPARE(s->schemes().last(), QStringLiteral("deepOrangeM3"));
    }

    void changesAreStoredAsDecimalTextAndSurviveARestart()
    {
        SettingUtil *s = SettingUtil::instance();
        s->init();
        s->setTheme(40);
        s->setBrightness(1);
        s->setTime(4);
        s->setPortraitSwitchDirection(1);
        s->setThumbnailType(1);
        QCOMPARE(m_store->getString(QStringLiteral("theme"), {}), QStringLiteral("40"));
        QCOMPARE(m_store->getString(QStringLiteral("brightnes"), {}), QStringLiteral("1"));
        // The key in the file is `brightnes`. Changing its spelling would leave values already
        // saved under it unread.
        QVERIFY(!m_store->contains(QStringLiteral("brightness")));
        QCOMPARE(m_store->getString(QStringLiteral("time"), {}), QStringLiteral("4"));

        // A new process reads the same file.
        const QString path = m_store->filePath();
        // Detaches the store before it is destroyed, so SharedPreferencesUtil never holds a
        // pointer to a dead one.
        SharedPreferencesUtil::setStore(nullptr);
        m_store.reset(); // the last run ends (its store writes its file) before the next one starts
        m_store = std::make_unique<SettingsPreferenceStore>(path);
        SharedPreferencesUtil::setStore(m_store.get());
        s->init();
        QCOMPARE(s->theme(), 40);
        QCOMPARE(s->brightness(), 1);
        QCOMPARE(s->autoPlaySeconds(), 10);
        QCOMPARE(s->portraitSwitchDirection(), 1);
        QCOMPARE(s->thumbnailType(), 1);
    }

    void badStoredTextsReadAsDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::addRow("theme not a number") << "theme" << "blue" << 9;
        // The 52 schemes have indexes 0 to 51, so 52 is the first invalid value; the row with 51
        // checks the other side of that limit.
        QTest::addRow("theme past the last scheme") << "theme" << "52" << 9;
        QTest::addRow("theme negative") << "theme" << "-1" << 9;
        QTest::addRow("theme last scheme") << "theme" << "51" << 51;
        QTest::addRow("brightness out of range") << "brightnes" << "3" << 2;
        QTest::addRow("brightness empty") << "brightnes" << "" << 2;
        QTest::addRow("brightness valid") << "brightnes" << "0" << 0;
        // A fraction is rejected as a whole and gives the default 1; it is not cut down to 2.
        QTest::addRow("time fraction") << "time" << "2.5" << 1;
        QTest::addRow("direction two") << "portraitSwitchDirection" << "2" << 0;
        QTest::addRow("thumbnail type one") << "thumbnailType" << "1" << 1;
    }

    void badStoredTextsReadAsDefault()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, expected);
        // Written straight to the store, past the range checks of the setters, and before init(),
        // which does the reading.
        m_store->setString(key, stored);
        SettingUtil *s = SettingUtil::instance();
        s->init();
        // The order must match SettingUtil::fields, because the loop pairs the two by index. A
        // row's key has to be one of those five, or nothing is compared.
        const int values[] = {s->theme(), s->brightness(), s->time(), s->portraitSwitchDirection(), s->thumbnailType()};
        for (int i = 0; i < 5; ++i) {
            if (key == QLatin1String(SettingUtil::fields[i].key))
                QCOMPARE(values[i], expected);
        }
    }

    void outOfRangeChangeIsRefused()
    {
        SettingUtil *s = SettingUtil::instance();
        s->init();
        s->setTheme(52);
        QCOMPARE(s->theme(), 9);
        // The refused value was not saved, and init() did not write its default to the store
        // either.
        QVERIFY(!m_store->contains(QStringLiteral("theme")));
    }

    void absentKeyWithoutDefaultIsEmpty()
    {
        QCOMPARE(SharedPreferencesUtil::getString(QStringLiteral("nothing-here")), QString());
        QCOMPARE(SharedPreferencesUtil::getBool(QStringLiteral("use_account")), false);
        SharedPreferencesUtil::setBool(QStringLiteral("use_account"), true);
        QCOMPARE(SharedPreferencesUtil::getBool(QStringLiteral("use_account")), true);
    }

    void malformedStoreIsCopiedAsideBeforeTheFirstWrite()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General\ntheme=3\n"); // an unterminated section header
        // Closing flushes the text to disk before the store opens the same path.
        file.close();
        SettingsPreferenceStore store(path);
        store.setString(QStringLiteral("time"), QStringLiteral("2"));
        // The pattern asks for a suffix after the full file name, so broken.ini itself is not
        // counted, only the copy made of it.
        const QStringList copies = QDir(m_dir.path()).entryList({QStringLiteral("broken.ini.broken-*")});
        QCOMPARE(copies.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettingUtil)
#include "tst_setting_util.moc"
