// The signed-in user's local lists (browsing and search history: order, de-duplication, the
// 301 bound, damaged stored texts), the remembered-login defaults, the device identifier and
// the platform name. Runs on a real preference store in a temporary file.
#include "platform.h"
#include "settings_preference_store.h"
#include "shared_preferences_util.h"
#include "system_device_identifier.h"
#include "user_manager.h"
#include "fixed_device_identifier.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A computer whose machine identifier is fixed (or absent), for the device-identifier rules.
QVariantMap album(int type, int imageId, const QString &title = QString())
{
    // A title left out becomes 图集 plus the number, so album(5, 10) is titled 图集10 and its cover is
    // /5/10/cover.jpg. Type and imageId together identify an album in these tests.
    return {{"type", type},
            {"imageId", imageId},
            {"title", title.isEmpty() ? QStringLiteral("图集%1").arg(imageId) : title},
            {"coverUrl", QStringLiteral("/%1/%2/cover.jpg").arg(type).arg(imageId)}};
}

// "type_imageId" of each entry, front first.
QStringList keysOf(const QVariantList &list)
{
    // Turns a list into short texts such as "5_10", so that one comparison checks both the order
    // and the identity of the entries. Titles and covers are left out of it.
    QStringList keys;
    for (const QVariant &v : list) {
        const QVariantMap m = v.toMap();
        keys << QStringLiteral("%1_%2").arg(m.value("type").toInt()).arg(m.value("imageId").toInt());
    }
    return keys;
}

} // namespace

class TestUserLocalLists : public QObject
{
    Q_OBJECT

private:
    // Declared before m_store on purpose of order: members are destroyed in reverse, so the store
    // is gone before its directory is deleted.
    QTemporaryDir m_dir;
    // Owned here, while SharedPreferencesUtil is given only the raw pointer. Whoever replaces this
    // store must call setStore() with the new one before anything reads a preference again.
    std::unique_ptr<SettingsPreferenceStore> m_store;
    // Numbers the preference files, so prefs-1.ini is followed by prefs-2.ini and no test finds
    // the values of an earlier one.
    int m_storeCount = 0;

    UserManager *manager() { return UserManager::instance(); }
    User *user() { return UserManager::instance()->user(); }

    QString storedText(const char *key) { return m_store->getString(QLatin1String(key), QStringLiteral("<none>")); }

    // The list of `count` albums numbered 1.. (front first), stored as the loading screen finds it.
    void storeHistoryOf(int count)
    {
        // Writes only to the store and leaves the list in memory as it was, so a test has to call
        // loadHistoryImage() afterwards. storeHistoryOf(3) loads as 1_1, 1_2, 1_3.
        QJsonArray array;
        for (int i = 1; i <= count; ++i)
            array.append(QJsonObject::fromVariantMap(album(1, i)));
        m_store->setString(QStringLiteral("HistoryImage"), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    }

private slots:
    // Qt Test calls this before every test function and again before every data row, so the rows
    // cannot influence each other either.
    void init()
    {
        m_store = std::make_unique<SettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_storeCount)));
        SharedPreferencesUtil::setStore(m_store.get());
        // The manager outlives the single test, so lists left in memory by the previous one have
        // to go along with the old store.
        manager()->resetUser();
    }

    // With an empty store the loads must end in empty lists, and the remembered login must fall
    // back to empty texts and false.
    void firstRunHasEmptyListsAndNoRememberedLogin()
    {
        manager()->loadHistories();
        QVERIFY(user()->historyImageList().isEmpty());
        QVERIFY(user()->historySearchList().isEmpty());
        QCOMPARE(UserManager::rememberedAccount(), QString());
        QCOMPARE(UserManager::rememberedEmail(), QString());
        QCOMPARE(UserManager::rememberedUseAccount(), false);
        QVERIFY(!user()->signedIn());
    }

    void addHistoryImage_data()
    {
        // The expected sizes follow from an order of steps: a list longer than 300 first loses its
        // last entry, then an equal album is taken out, then the new one goes to the front. That
        // is why 301 entries can stand although the limit tested is 300.
        QTest::addColumn<int>("stored");        // albums 1..n of category 1 already in the list
        QTest::addColumn<QVariantList>("added"); // albums opened, in order
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("front");  // the first entries afterwards
        QTest::addColumn<QString>("last");       // the last entry afterwards

        QTest::addRow("same album twice: one entry, at the front")
            << 2 << QVariantList{album(5, 10), album(5, 10)} << 3 << QStringList{"5_10", "1_1", "1_2"} << "1_2";
        QTest::addRow("reopening an older album moves it to the front")
            << 3 << QVariantList{album(1, 3)} << 3 << QStringList{"1_3", "1_1", "1_2"} << "1_2";
        // Both albums have imageId 1, but the types 2 and 1 differ, so neither replaces the other.
        QTest::addRow("same number in another category is another album")
            << 1 << QVariantList{album(2, 1)} << 2 << QStringList{"2_1", "1_1"} << "1_1";
        // A list of exactly 300 is not shortened yet, so nothing is lost and the addition makes it
        // 301.
        QTest::addRow("300 + new: 301 kept")
            << 300 << QVariantList{album(9, 1)} << 301 << QStringList{"9_1", "1_1"} << "1_300";
        // 301 entries lose 1_301, which leaves 300, and the new album brings the list back to 301
        // with 1_300 as the last.
        QTest::addRow("301 + new: oldest removed, still 301")
            << 301 << QVariantList{album(9, 1)} << 301 << QStringList{"9_1", "1_1"} << "1_300";
        // Two entries go here: 1_301 by the limit and the old 1_7 as the duplicate. That leaves
        // 299, and with 1_7 at the front 300.
        QTest::addRow("301 + existing: 300")
            << 301 << QVariantList{album(1, 7)} << 300 << QStringList{"1_7", "1_1"} << "1_300";
        // The entry dropped by the limit is the duplicate itself, so only one goes: 301 becomes
        // 300, and 1_301 at the front makes 301 again.
        QTest::addRow("301 + the oldest itself: 300, it comes to the front")
            << 301 << QVariantList{album(1, 301)} << 301 << QStringList{"1_301", "1_1"} << "1_300";
    }

    void addHistoryImage()
    {
        QFETCH(int, stored);
        QFETCH(QVariantList, added);
        QFETCH(int, size);
        QFETCH(QStringList, front);
        QFETCH(QString, last);

        storeHistoryOf(stored);
        manager()->loadHistoryImage();
        // Loading does not shorten a list: 301 stored albums come back as 301, and only an
        // addition applies the limit.
        QCOMPARE(user()->historyImageList().size(), stored);
        for (const QVariant &entry : added)
            manager()->addHistoryImage(entry.toMap());

        const QStringList keys = keysOf(user()->historyImageList());
        QCOMPARE(keys.size(), size);
        // Only as many entries are compared as the row lists. With the size and the last entry
        // this pins a long list down without writing it out.
        QCOMPARE(keys.mid(0, front.size()), front);
        QCOMPARE(keys.last(), last);

        // Written through at once, as compact JSON, and read back unchanged.
        const QString text = storedText("HistoryImage");
        // Indented JSON would contain line breaks. The titles made by album() hold neither a line
        // break nor a comma with a space, so a hit could come only from the formatting.
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QVERIFY(!text.contains(QStringLiteral(", ")));
        const QVariantList inMemory = user()->historyImageList();
        // Emptying the memory first makes sure the list compared below came from the stored text.
        // QVariant compares numbers by value, so an int that was added equals the number read back
        // from JSON.
        manager()->resetUser();
        manager()->loadHistoryImage();
        QCOMPARE(user()->historyImageList(), inMemory);
    }

    void historyEntryIsKeptWithEveryKey()
    {
        // Keys beyond the four of album() must survive the way through JSON with their kind, here
        // a number and a boolean, and so must a title outside ASCII.
        QVariantMap entry = album(3, 12345, QStringLiteral("星影社 Vol.012"));
        entry.insert(QStringLiteral("initPage"), 4);
        entry.insert(QStringLiteral("fromMem"), true);
        manager()->addHistoryImage(entry);
        manager()->resetUser();
        manager()->loadHistoryImage();
        QCOMPARE(user()->historyImageList().size(), 1);
        const QVariantMap back = user()->historyImageList().first().toMap();
        QCOMPARE(back.value("title").toString(), QStringLiteral("星影社 Vol.012"));
        QCOMPARE(back.value("coverUrl").toString(), QStringLiteral("/3/12345/cover.jpg"));
        QCOMPARE(back.value("initPage").toInt(), 4);
        QCOMPARE(back.value("fromMem").toBool(), true);
    }

    void numbersFromQmlCompareAsIntegers()
    {
        // QML hands numbers over as doubles.
        manager()->addHistoryImage(album(4, 20));
        // 4.0 and 20.0 count as the integers 4 and 20, so the second addition replaces the first.
        // Compared as texts or by variant type, the same album could appear twice.
        QVariantMap fromQml = album(4, 20);
        fromQml["type"] = 4.0;
        fromQml["imageId"] = 20.0;
        manager()->addHistoryImage(fromQml);
        QCOMPARE(user()->historyImageList().size(), 1);
    }

    void loadHistoryImage_data()
    {
        QTest::addColumn<QString>("text");          // stored under "HistoryImage"; "<none>": absent
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<bool>("backedUp");

        QTest::addRow("absent") << "<none>" << QStringList{} << false;
        QTest::addRow("empty array") << "[]" << QStringList{} << false;
        QTest::addRow("not JSON") << R"([{"type":1,"imageId":2},)" << QStringList{} << true;
        // An empty text is not the same as an absent key: it cannot be parsed, so it is treated as
        // damaged and the empty text itself is kept as the backup.
        QTest::addRow("empty text") << "" << QStringList{} << true;
        QTest::addRow("an object, not an array") << R"({"type":1,"imageId":2})" << QStringList{} << true;
        // Only 1_2 and 2_6 remain. A text "1", a missing type, 1.5 and null are no integer keys,
        // and 7 and "x" are no objects. The array as a whole was readable, so no backup is made.
        QTest::addRow("entries without integer keys are dropped")
            << R"([{"type":1,"imageId":2},{"type":"1","imageId":3},{"imageId":4},{"type":1.5,"imageId":5},)"
               R"({"type":1,"imageId":null},7,"x",{"type":2,"imageId":6,"title":"t"}])"
            << QStringList{"1_2", "2_6"} << false;
    }

    void loadHistoryImage()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, loaded);
        QFETCH(bool, backedUp);

        if (text != QLatin1String("<none>"))
            m_store->setString(QStringLiteral("HistoryImage"), text);
        manager()->addHistoryImage(album(8, 8)); // something from before, replaced by the load
        // The addition just above has written its own list under the same key, so the row's text
        // must be put back, or the key removed, before the load.
        if (text != QLatin1String("<none>"))
            m_store->setString(QStringLiteral("HistoryImage"), text);
        else
            m_store->remove(QStringLiteral("HistoryImage"));

        // The load must replace the list even when it finds nothing usable; otherwise 8_8 would
        // still be in front of the expected keys.
        manager()->loadHistoryImage();
        QCOMPARE(keysOf(user()->historyImageList()), loaded);
        // An unreadable text is copied unchanged under a second key, because the next addition
        // overwrites the first one and would destroy the only copy.
        QCOMPARE(storedText("HistoryImage.unreadable"), backedUp ? text : QStringLiteral("<none>"));

        // The next addition works and stores a readable list.
        manager()->addHistoryImage(album(9, 9));
        QCOMPARE(keysOf(user()->historyImageList()), QStringList{"9_9"} + loaded);
        manager()->loadHistoryImage();
        QCOMPARE(keysOf(user()->historyImageList()), QStringList{"9_9"} + loaded);
    }

    // A text "1" is refused although it could be converted, and a missing imageId is not taken as
    // 0. This is the same rule the load applies to stored entries.
    void albumWithoutIntegerKeysIsNotAdded()
    {
        manager()->addHistoryImage(album(1, 1));
        manager()->addHistoryImage(QVariantMap{{"type", "1"}, {"imageId", 2}, {"title", "x"}});
        manager()->addHistoryImage(QVariantMap{{"type", 1}, {"title", "x"}});
        QCOMPARE(keysOf(user()->historyImageList()), QStringList{"1_1"});
    }

    void addHistorySearch_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("front");
        QTest::addColumn<int>("size");

        QTest::addRow("ab, cd, ab") << QStringList{} << QStringList{"ab", "cd", "ab"} << QStringList{"ab", "cd"} << 2;
        QTest::addRow("case matters") << QStringList{} << QStringList{"ab", "AB"} << QStringList{"AB", "ab"} << 2;
        // The spaces around 海边 belong to the text, and a repeated 林若溪 moves to the front instead
        // of being added twice.
        QTest::addRow("chinese and spaces kept as typed")
            << QStringList{"林若溪"} << QStringList{" 海边 ", "林若溪"} << QStringList{"林若溪", " 海边 "} << 2;
        // t1 is the front and t301 the oldest. Adding t5 loses t301 and the old t5, so 301 goes to
        // 299 and ends at 300, as with the albums.
        QStringList full;
        for (int i = 1; i <= 301; ++i)
            full << QStringLiteral("t%1").arg(i);
        QTest::addRow("301 + new: 301") << full << QStringList{"new"} << QStringList{"new", "t1"} << 301;
        QTest::addRow("301 + existing: 300") << full << QStringList{"t5"} << QStringList{"t5", "t1"} << 300;
    }

    void addHistorySearch()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, added);
        QFETCH(QStringList, front);
        QFETCH(int, size);

        // The starting list is stored directly, since adding 301 texts one by one would put them
        // in reverse order.
        m_store->setString(QStringLiteral("HistorySearch"),
                           QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(before)).toJson(QJsonDocument::Compact)));
        manager()->loadHistorySearch();
        for (const QString &text : added)
            manager()->addHistorySearch(text);
        const QStringList list = user()->historySearchList();
        QCOMPARE(list.size(), size);
        QCOMPARE(list.mid(0, front.size()), front);
        // The stored text is parsed and compared in full, so entries beyond the listed front are
        // checked as well.
        QCOMPARE(QJsonDocument::fromJson(storedText("HistorySearch").toUtf8()).array().toVariantList(),
                 QJsonArray::fromStringList(list).toVariantList());
    }

    void searchHistoryLoadMendsDamage()
    {
        m_store->setString(QStringLiteral("HistorySearch"), QStringLiteral("[\"ab\""));
        manager()->loadHistorySearch();
        QVERIFY(user()->historySearchList().isEmpty());
        QCOMPARE(storedText("HistorySearch.unreadable"), QStringLiteral("[\"ab\""));

        // Wrong items inside a readable array are skipped one by one, here 3 and null, and the
        // texts around them keep their order.
        m_store->setString(QStringLiteral("HistorySearch"), QStringLiteral("[\"ab\",3,null,\"cd\"]"));
        manager()->loadHistorySearch();
        // The extra parentheses are needed because the preprocessor would take the comma inside
        // the braces as a separator of macro arguments.
        QCOMPARE(user()->historySearchList(), (QStringList{"ab", "cd"}));
    }

    void clearHistorySearch()
    {
        manager()->addHistorySearch(QStringLiteral("ab"));
        manager()->clearHistorySearch();
        QVERIFY(user()->historySearchList().isEmpty());
        // Clearing writes an empty array and does not remove the key, so the next load finds a
        // readable, empty list.
        QCOMPARE(storedText("HistorySearch"), QStringLiteral("[]"));
        // The browsing history is not touched.
        manager()->addHistoryImage(album(1, 1));
        manager()->clearHistorySearch();
        QCOMPARE(user()->historyImageList().size(), 1);
    }

    void deviceIdentifierIsTheDigestOfTheMachineId()
    {
        // The identifier is the SHA-256 of the raw machine bytes in lower-case hex, thus 64
        // characters. As long as the machine supplies one, nothing may be generated or stored.
        Platform::instance().setDeviceIdentifier(std::make_unique<FixedDeviceIdentifier>("machine-42"));
        const QString udid = UserManager::deviceIdentifier();
        QCOMPARE(udid, QString::fromLatin1(QCryptographicHash::hash("machine-42", QCryptographicHash::Sha256).toHex()));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(udid).hasMatch());
        QCOMPARE(storedText("generated_device_id"), QStringLiteral("<none>"));

        // This computer's own identifier, as the host registers it.
        Platform::instance().setDeviceIdentifier(std::make_unique<SystemDeviceIdentifier>());
        const QByteArray machine = SystemDeviceIdentifier().machineId();
        // A computer may have no machine identifier at all, as containers often do. Then the
        // digest cannot be predicted here, and only the comparison of two calls below applies.
        if (!machine.isEmpty())
            QCOMPARE(UserManager::deviceIdentifier(),
                     QString::fromLatin1(QCryptographicHash::hash(machine, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(UserManager::deviceIdentifier(), UserManager::deviceIdentifier());
    }

    void computerWithoutMachineIdGetsOneGeneratedOnce()
    {
        Platform::instance().setDeviceIdentifier(std::make_unique<FixedDeviceIdentifier>(QByteArray()));
        const QString first = UserManager::deviceIdentifier();
        const QString generated = storedText("generated_device_id");
        QVERIFY(generated != QLatin1String("<none>"));
        QVERIFY(!generated.isEmpty());
        QCOMPARE(first, QString::fromLatin1(QCryptographicHash::hash(generated.toUtf8(), QCryptographicHash::Sha256).toHex()));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first).hasMatch());

        // The same at the next start (a new store object over the same file).
        const QString path = m_store->filePath();
        SharedPreferencesUtil::setStore(nullptr);
        m_store.reset(); // the last run ends (its store writes its file) before the next one starts
        m_store = std::make_unique<SettingsPreferenceStore>(path);
        SharedPreferencesUtil::setStore(m_store.get());
        QCOMPARE(UserManager::deviceIdentifier(), first);

        // Another computer without an identifier gets another one.
        init();
        QVERIFY(UserManager::deviceIdentifier() != first);
    }

    void platformName()
    {
#if defined(Q_OS_MACOS)
        QCOMPARE(UserManager::platformName(), QStringLiteral("macos"));
#elif defined(Q_OS_WIN)
        QCOMPARE(UserManager::platformName(), QStringLiteral("windows"));
#else
        // Every system other than macOS and Windows ends up here, so a build on another Unix
        // expects "linux" too.
        QCOMPARE(UserManager::platformName(), QStringLiteral("linux"));
#endif
    }
};

// The tests need an event loop but no window, so this main creates a QCoreApplication. The moc
// file is included because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestUserLocalLists)
#include "tst_user_local_lists.moc"
