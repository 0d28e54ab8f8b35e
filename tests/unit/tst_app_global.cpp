// Window-shape helpers, the e-mail pattern and the address opener's scheme rule.
#include "app_global.h"
#include "platform.h"
#include "toast.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

// Records what would have gone to the desktop's browser.
class RecordingOpener final : public UrlOpener {
public:
    // The address is recorded before the result is given, so a failed opening still counts as an
    // attempt.
    bool open(const QUrl &url) override
    {
        opened << url;
        return works;
    }
    QList<QUrl> opened;
    bool works = true; // false: no browser took the address
};

// AppGlobal, Platform and Toast are reached through shared instances that outlive each test, so
// the tests that attach a window or an opener detach it again at their end.
class TestAppGlobal : public QObject
{
    Q_OBJECT

private slots:
    void shapeAndCounts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("big");
        QTest::addColumn<int>("guide");
        QTest::addColumn<int>("models");
        QTest::addColumn<int>("albums");
        QTest::addColumn<int>("covers");
        QTest::addRow("1800x960 wide") << QSize(1800, 960) << true << 22 << 12 << 9 << 36;
        // Equal sides fall on the wide side: the window is tall only when its width is less than
        // its height.
        QTest::addRow("960x960 square counts as wide") << QSize(960, 960) << true << 22 << 12 << 9 << 36;
        QTest::addRow("900x960 tall") << QSize(900, 960) << false << 7 << 3 << 3 << 15;
        // Same counts as at 900 wide: the shape decides, not the width in pixels.
        QTest::addRow("500x960 tall") << QSize(500, 960) << false << 7 << 3 << 3 << 15;
    }

    void shapeAndCounts()
    {
        QFETCH(QSize, size);
        QWindow window;
        // The window is never shown; its size alone is enough for the helpers.
        window.resize(size);
        AppGlobal *g = AppGlobal::instance();
        g->setWindow(&window);
        QTEST(g->isBigScreen(), "big");
        QTEST(g->classifyGuideShowCount(), "guide");
        QTEST(g->modelShowCount(), "models");
        QTEST(g->imageCommendRowShowCount(), "albums");
        QTEST(g->coverCountWholeScreen(), "covers");
        // The window is a local that dies with this function, while the AppGlobal instance lives
        // on and must not keep pointing to it.
        g->setWindow(nullptr);
    }

    // The counts are also properties that tell when they change, so that a binding reading
    // one follows the window from wide to tall and back.
    void countPropertiesFollowTheWindow()
    {
        QWindow window;
        window.resize(1800, 960);
        AppGlobal *g = AppGlobal::instance();
        g->setWindow(&window);
        QCOMPARE(g->property("albumColumns").toInt(), 9);
        // Created after setWindow, so that only the changes caused by the resizes below are
        // counted.
        QSignalSpy changed(g, &AppGlobal::bigScreenChanged);
        const QMetaObject *meta = g->metaObject();
        for (const char *name : {"classifyGuideColumns", "modelColumns", "albumColumns", "coversPerScreen"}) {
            // An unknown name gives index -1 and an invalid property, which has no notify signal,
            // so a renamed property fails on the next line with its name.
            const QMetaProperty property = meta->property(meta->indexOfProperty(name));
            QVERIFY2(property.hasNotifySignal(), name);
            QCOMPARE(property.notifySignal(), QMetaMethod::fromSignal(&AppGlobal::bigScreenChanged));
        }
        window.resize(500, 960);
        // One signal serves all four counts. It is expected at once, with no wait for the event
        // loop.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(g->property("classifyGuideColumns").toInt(), 7);
        QCOMPARE(g->property("modelColumns").toInt(), 3);
        QCOMPARE(g->property("albumColumns").toInt(), 3);
        QCOMPARE(g->property("coversPerScreen").toInt(), 15);
        // The square again, now reached from the tall side: 500 to 960 wide crosses the boundary
        // and must signal a second time.
        window.resize(960, 960);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(g->property("classifyGuideColumns").toInt(), 22);
        QCOMPARE(g->property("modelColumns").toInt(), 12);
        QCOMPARE(g->property("albumColumns").toInt(), 9);
        QCOMPARE(g->property("coversPerScreen").toInt(), 36);
        g->setWindow(nullptr);
    }

    // No test in this class sets these values, so they are still the initial ones whatever ran
    // before.
    void sharedFlagsStartAsDocumented()
    {
        QCOMPARE(AppGlobal::instance()->homeTabIndex(), 0);
        QCOMPARE(AppGlobal::instance()->searchDesc(), true);
        QCOMPARE(AppGlobal::instance()->bkColor(), QColor(0x30, 0x30, 0x30));
    }

    void isEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("plain") << "user@example.com" << true;
        QTest::addRow("dots and hyphens") << "first.last@mail-server.example.co" << true;
        QTest::addRow("plus in local part") << "user+tag@example.com" << true;
        QTest::addRow("underscore and digits") << "a_1@b2.cn" << true;
        // The part after the last dot may hold a hyphen, so it is not limited to letters.
        QTest::addRow("hyphen after the dot") << "a@b.c-d" << true;
        QTest::addRow("no dot after at") << "user@localhost" << false;
        QTest::addRow("two dots in a row") << "user@example..com" << false;
        QTest::addRow("two dots in local part") << "us..er@example.com" << false;
        QTest::addRow("begins with at") << "@example.com" << false;
        // Surrounding space is not trimmed before matching.
        QTest::addRow("begins with space") << " user@example.com" << false;
        QTest::addRow("chinese characters") << "用户@example.com" << false;
        QTest::addRow("accented letter") << "usér@example.com" << false;
        // A plus sign is accepted before the at sign, as in the row "plus in local part", but not
        // after it.
        QTest::addRow("plus in domain") << "user@exa+mple.com" << false;
        QTest::addRow("two at signs") << "a@b@c.com" << false;
        QTest::addRow("trailing newline") << "user@example.com\n" << false;
        // The second line alone would be a good address, so the pattern has to cover the whole
        // text and not just one line of it.
        QTest::addRow("two lines") << "x\nuser@example.com" << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("upper case") << "USER@EXAMPLE.COM" << true;
    }

    void isEmail()
    {
        QFETCH(QString, text);
        QTEST(AppGlobal::isEmail(text), "accepted");
    }

    // "opened" is what openUrl returns. "browserWorks" sets what the recorder answers, and matters
    // only for addresses that get as far as the opener.
    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("browserWorks");
        QTest::addRow("http") << "http://www.example.com/a?b=1" << true << true;
        QTest::addRow("https") << "https://example.com" << true << true;
        // Schemes are case-insensitive, and QUrl turns them into lower case.
        QTest::addRow("upper-case scheme") << "HTTPS://example.com" << true << true;
        QTest::addRow("empty") << "" << false << true;
        QTest::addRow("file") << "file:///etc/passwd" << false << true;
        QTest::addRow("javascript") << "javascript:alert(1)" << false << true;
        QTest::addRow("no scheme") << "www.example.com" << false << true;
        QTest::addRow("other scheme") << "smb://host/share" << false << true;
        // The right scheme is not enough: without a host there is nothing to open.
        QTest::addRow("http without host") << "http://" << false << true;
        // A good address that nothing takes: it reaches the opener, yet the result is false.
        QTest::addRow("no browser") << "https://example.com" << false << false;
    }

    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QFETCH(bool, browserWorks);
        auto opener = std::make_unique<RecordingOpener>();
        // Ownership moves to the platform below, so this plain pointer is kept to read the record.
        // It is valid only until the opener is replaced at the end.
        RecordingOpener *recorder = opener.get();
        recorder->works = browserWorks;
        Platform::instance().setUrlOpener(std::move(opener));
        // The toast is shared, and one left showing would spoil the check that a successful
        // opening shows none.
        Toast::instance()->hide();
        QCOMPARE(AppGlobal::openUrl(address), opened);
        // A refused scheme must never reach the opener, so "javascript:" expects 0 calls. The "no
        // browser" row expects 1, because there the opener itself failed.
        QCOMPARE(recorder->opened.size(), (opened || !browserWorks) ? 1 : 0);
        // Where nothing opens, a toast says so, naming the address.
        QCOMPARE(Toast::instance()->showing(), !opened);
        if (!opened)
            QVERIFY(Toast::instance()->text().startsWith(QStringLiteral("无法打开链接")));
        // Every string ends with the empty string, so the check would prove nothing for the empty
        // address.
        if (!opened && !address.isEmpty())
            QVERIFY(Toast::instance()->text().endsWith(address));
        Toast::instance()->hide();
        // Takes the recorder out again; the pointer to it must not be used after this.
        Platform::instance().setUrlOpener(nullptr);
    }
};

// QWindow needs a GUI application, so the guiless main would not do here.
QTEST_MAIN(TestAppGlobal)
#include "tst_app_global.moc"
