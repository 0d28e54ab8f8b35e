// Which screens the application's keys may leave, the shortcuts sheet's rows per kind of
// screen, and the window's bounds on a screen (QtWindowControl's arithmetic).
#include "keyboard_shortcuts.h"
#include "qt_window_control.h"

#include <QtTest>

// The functions under test are static and get all they need as arguments, so the tests are plain
// tables with no window, screen or navigation stack.
class TestKeyboardShortcuts : public QObject
{
    Q_OBJECT

private slots:
    // Depth alone does not decide: "/" stays put even at depth 3 and the loading screen at depth
    // 2, while other screens can be left once something lies beneath them.
    void canLeave_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("leaves");
        QTest::addRow("pushed screen") << "/AboutPage" << 2 << true;
        QTest::addRow("viewer over a viewer") << "/BigImage" << 4 << true;
        QTest::addRow("main frame at the bottom") << "/" << 1 << false;
        QTest::addRow("main frame pushed over a viewer") << "/" << 3 << false;
        QTest::addRow("loading screen") << "/AsyncLoadInitDataPage" << 1 << false;
        QTest::addRow("loading screen pushed") << "/AsyncLoadInitDataPage" << 2 << false;
        QTest::addRow("login screen alone") << "/LoginPage" << 1 << false;
        QTest::addRow("empty stack") << "" << 0 << false;
    }
    void canLeave()
    {
        QFETCH(QString, route);
        QFETCH(int, depth);
        // QTEST fetches the expected value from the named column itself, so "leaves" needs no
        // QFETCH.
        QTEST(KeyboardShortcuts::canLeave(route, depth), "leaves");
    }

    // The two lists need not cover the whole sheet: a row named in neither may appear without
    // failing the test.
    void sheet_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<QStringList>("keys");    // rows that must be there
        QTest::addColumn<QStringList>("absent");  // rows that must not
        // Rows expected on each kind of screen. The short "Esc" is a row of its own, distinct from
        // the longer one that starts with "Esc / Alt".
        const QStringList common{"Esc", "Enter", "Tab / Shift+Tab", "F1 / Ctrl+?"};
        QTest::addRow("main frame") << "main" << false << (QStringList{"F5", "F11"} + common)
                                    << QStringList{"Esc / Alt+← / 鼠标后退键", "Ctrl+S"};
        QTest::addRow("wide viewer") << "landscapeViewer" << true
                                     << (QStringList{"→ / 空格 / PageDown", "Home / End", "Esc / Alt+← / 鼠标后退键"} + common)
                                     << QStringList{"F5", "Ctrl+S"};
        QTest::addRow("tall viewer") << "portraitViewer" << true
                                     << (QStringList{"Ctrl+S", "Home / End", "Esc / Alt+← / 鼠标后退键"} + common)
                                     << QStringList{"F5"};
        // The zoom view is pushed too, yet it must not list the go-back row; pushed alone is not
        // enough to add it.
        QTest::addRow("zoom view") << "zoomView" << true << (QStringList{"+ / -", "0", "方向键", "Ctrl+S"} + common)
                                   << QStringList{"Esc / Alt+← / 鼠标后退键", "F5"};
        QTest::addRow("plain pushed screen") << "" << true << (QStringList{"Esc / Alt+← / 鼠标后退键"} + common)
                                             << QStringList{"F5", "Ctrl+S", "Home / End"};
    }
    void sheet()
    {
        QFETCH(QString, kind);
        QFETCH(bool, pushed);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, absent);
        QStringList rows;
        for (const QVariant &row : KeyboardShortcuts::sheet(kind, pushed)) {
            const QVariantMap map = row.toMap();
            // Holds for each row of the sheet, including those the table does not name.
            QVERIFY(!map.value("effect").toString().isEmpty());
            rows << map.value("keys").toString();
        }
        // contains() compares whole strings, so "Esc" is not satisfied by the longer row.
        // std::as_const keeps the loop from detaching the list.
        for (const QString &key : std::as_const(keys))
            QVERIFY2(rows.contains(key), qPrintable(key + " missing from " + rows.join(", ")));
        for (const QString &key : std::as_const(absent))
            QVERIFY2(!rows.contains(key), qPrintable(key + " should not be listed"));
        QVERIFY(KeyboardShortcuts::sheetTitle(kind).startsWith(QStringLiteral("快捷键")));
    }

    void bounded_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("size");
        QTest::addRow("fits") << QSize(1800, 960) << QSize(1916, 1046) << QSize(1800, 960);
        QTest::addRow("laptop") << QSize(1800, 960) << QSize(1362, 740) << QSize(1362, 740);
        // Width and height are limited separately: 500 fits into 1276 and stays, 960 exceeds 692
        // and is cut to it.
        QTest::addRow("minimum on a laptop") << QSize(500, 960) << QSize(1276, 692) << QSize(500, 692);
        // A default QSize is invalid, with -1 for both sides. It must mean "no limit" and not be
        // taken as the smaller size.
        QTest::addRow("no screen known") << QSize(1800, 960) << QSize() << QSize(1800, 960);
    }
    void bounded()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, room);
        QTEST(QtWindowControl::bounded(wanted, room), "size");
    }

    void centredTopLeft_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        // Half of the free space goes on each side: (1920 - 1000) / 2 = 460 and (1080 - 600) / 2 =
        // 240.
        QTest::addRow("centred") << QSize(1000, 600) << QRect(0, 0, 1920, 1080) << QPoint(460, 240);
        // The area's own origin is added: 1920 + (1366 - 1000) / 2 = 2103. Without it the window
        // would land on the first screen.
        QTest::addRow("on a second screen") << QSize(1000, 600) << QRect(1920, 0, 1366, 768) << QPoint(2103, 84);
        QTest::addRow("below a top panel") << QSize(1366, 740) << QRect(0, 28, 1366, 740) << QPoint(0, 28);
        // A frame larger than the area keeps its title bar on the screen.
        QTest::addRow("too large") << QSize(1804, 990) << QRect(0, 0, 1366, 768) << QPoint(0, 0);
    }
    void centredTopLeft()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, area);
        // In the "too large" row plain centring would give -219 and -111, so the result has to be
        // held at the area's top left corner.
        QTEST(QtWindowControl::centredTopLeft(frame, area), "topLeft");
    }
};

// Sizes, points and rectangles are plain values, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestKeyboardShortcuts)
#include "tst_keyboard_shortcuts.moc"
