// The about and download pages against fotarium-server: the download table's columns in a
// wide and a tall window (widths in the specified proportions, cells side by side), its links
// reaching the URL opener, and the names a screen reader reads.
#include "qml_warning_guard.h"
#include "accessible_reading.h"
#include "app_harness.h"
#include "recording_url_opener.h"
#include "fotarium_server.h"
#include "load_data_page_controller.h"
#include "platform.h"
#include "route_manager.h"
#include "server_info.h"
#include "upgrade.h"

#include <QtTest>


// Drives the real pages with mouse clicks and reads the resulting geometry, accessible names and
// opened addresses back from the QML items. initTestCase brings the application to the main frame
// with the server information loaded; a test then pushes its page over that frame, and cleanup
// pops back to it. Qt Test runs the slots in the order of declaration, which matters here because
// the last test clears the server information the earlier ones compare with.
class TestAboutDownload : public QObject
{
    Q_OBJECT

private:
    // The application, server and opener live for the whole run, so what one test changes in them
    // is still there for the next.
    AppHarness m_app;
    FotariumServer m_server;
    // Borrowed pointer: Platform owns the opener once initTestCase has handed it over. It is null
    // until then.
    RecordingUrlOpener *m_opener = nullptr;

    // Looks once without waiting, so the page must already be loaded. Null means that nothing has
    // this name or that the object found is no QQuickItem.
    QQuickItem *item(const QString &objectName, QObject *root = nullptr) const
    {
        return qobject_cast<QQuickItem *>(m_app.find(objectName, root));
    }

    // The click goes to the window at the item's centre in scene coordinates, not to the item
    // itself, so an item lying on top would receive it. A failed QVERIFY marks the test as failed
    // but returns from this helper alone; the caller runs on.
    void click(QQuickItem *target) const
    {
        QVERIFY(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Returns null on failure instead of asserting, because QVERIFY expands to a plain return and
    // does not fit a function with a result. The wait for a width above 0 ensures the table has
    // been laid out before anyone measures it.
    QQuickItem *openDownloadPage()
    {
        RouteManager::instance()->push(QStringLiteral("/DownloadPage"));
        QQuickItem *page = m_app.waitForScreen(QStringLiteral("/DownloadPage"));
        if (!page || !QTest::qWaitFor([&] {
                QQuickItem *table = item(QStringLiteral("downloadTable"), page);
                return table && table->isVisible() && table->width() > 0;
            }, 5000))
            return nullptr;
        return page;
    }

    // The cells of one table line (header: row -1), left to right, in the table's coordinates.
    QList<QRectF> lineCells(QQuickItem *page, int row) const
    {
        QQuickItem *table = item(QStringLiteral("downloadTable"), page);
        QList<QRectF> cells;
        // The third cell of a row is the link and has its own name. Row 1 is looked up as
        // downloadCell_1_0, downloadCell_1_1, downloadLink_1 and downloadCell_1_3.
        for (int column = 0; column < 4; ++column) {
            QString name;
            if (row < 0)
                name = QStringLiteral("downloadHeader_%1").arg(column);
            else if (column == 2)
                name = QStringLiteral("downloadLink_%1").arg(row);
            else
                name = QStringLiteral("downloadCell_%1_%2").arg(row).arg(column);
            // One missing cell gives an empty list, which the caller notices when it compares the
            // size with 4.
            QQuickItem *cell = item(name, page);
            if (!cell)
                return {};
            cells.append(cell->mapRectToItem(table, QRectF(0, 0, cell->width(), cell->height())));
        }
        return cells;
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        AccessibleReading::activate();
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_app.start(m_server.baseUrl()));
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
        auto opener = std::make_unique<RecordingUrlOpener>();
        m_opener = opener.get();
        Platform::instance().setUrlOpener(std::move(opener));

        // The loading screen fetches the server information with its download addresses.
        QQuickItem *loading = m_app.waitForScreen(QStringLiteral("/AsyncLoadInitDataPage"));
        QVERIFY(loading);
        auto *loader = m_app.findController<LoadDataPageController>(loading);
        QTRY_VERIFY_WITH_TIMEOUT(loader->showServerList(), 15000);
        // The link test compares opened addresses with these values, so an empty one here would
        // leave it nothing to compare.
        QVERIFY(!ServerInfo::instance()->windowsDownloadPath().isEmpty());
        // Leaves "/" as the single route, the state cleanup returns to by popping until one route
        // is left.
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    void init()
    {
        // Runs before each data row too, so the counts of opened addresses start from zero every
        // time.
        m_opener->opened.clear();
    }

    void cleanup()
    {
        // A failed check leaves its test early with the page still pushed, so the popping is done
        // here and not at the end of the tests.
        while (RouteManager::instance()->routeNames().size() > 1)
            RouteManager::instance()->pop();
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    // The weights are shares of their sum, 10 in both rows: the last column gets 7/10 of the width
    // in the wide window and 4/10 in the tall one.
    void tableColumnsFollowTheWindowShape_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QList<double>>("weights");
        QTest::addRow("wide 1800x960") << QSize(1800, 960) << QList<double>{1, 1, 1, 7};
        QTest::addRow("tall 500x960") << QSize(500, 960) << QList<double>{2, 2, 2, 4};
    }

    // Header and rows have the same four columns, each with its share of the width, side by
    // side; each row lies below the one before; every "下载" opens its platform's address.
    void tableColumnsFollowTheWindowShape()
    {
        QFETCH(QSize, window);
        QFETCH(QList<double>, weights);
        // Resized before the page is pushed, so the page is built in the shape under test.
        m_app.resize(window.width(), window.height());
        QQuickItem *page = openDownloadPage();
        QVERIFY(page);
        QQuickItem *table = item(QStringLiteral("downloadTable"), page);
        const double sum = weights[0] + weights[1] + weights[2] + weights[3];

        // The header's cells are kept as the reference for the left edge of the cells below them.
        const QList<QRectF> header = lineCells(page, -1);
        QCOMPARE(header.size(), 4);
        double previousBottom = 0;
        for (int row = -1; row < 4; ++row) {
            const QList<QRectF> cells = row < 0 ? header : lineCells(page, row);
            QCOMPARE(cells.size(), 4);
            for (int column = 0; column < 4; ++column) {
                const QRectF &cell = cells[column];
                const QString where = QStringLiteral("line %1, column %2: x %3 width %4")
                                          .arg(row).arg(column).arg(cell.x()).arg(cell.width());
                QVERIFY2(cell.width() > 0 && cell.height() > 0, qPrintable(where));
                // The 2 is a border of 1 on either side. In a table 502 wide the tall weights
                // share 500, giving columns of 100, 100, 100 and 200; the tolerance allows for
                // rounding to whole pixels.
                QVERIFY2(qAbs(cell.width() - (table->width() - 2) * weights[column] / sum) < 1.5, qPrintable(where));
                QVERIFY2(qAbs(cell.x() - header[column].x()) < 0.5, qPrintable(where + QStringLiteral(" (not under its header)")));
                if (column > 0)
                    QVERIFY2(cell.x() >= cells[column - 1].right() - 0.5, qPrintable(where + QStringLiteral(" (overlaps)")));
                QVERIFY2(cell.right() <= table->width() - 1 + 0.5, qPrintable(where + QStringLiteral(" (past the border)")));
            }
            // The first cell stands for its whole line here. previousBottom starts at 0, so the
            // header may begin at the table's top edge.
            QVERIFY2(cells[0].top() >= previousBottom - 0.5, qPrintable(QStringLiteral("line %1 overlaps the one above").arg(row)));
            previousBottom = cells[0].bottom();
        }
        QCOMPARE(lineCells(page, 0)[3].height(), 80.0);

        // Same order as the table's rows, so that row n must open addresses[n].
        const QStringList addresses{ServerInfo::instance()->windowsDownloadPath(), ServerInfo::instance()->macDownloadPath(),
                                    ServerInfo::instance()->androidDownloadPath(), ServerInfo::instance()->iosDownloadPath()};
        for (int row = 0; row < 4; ++row)
            click(item(QStringLiteral("downloadLink_%1").arg(row), page));
        // Waits for the fourth opening before the order is compared, in case one arrives after its
        // click has returned.
        QTRY_COMPARE(m_opener->opened.size(), 4);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(m_opener->opened[row].toString(), addresses[row]);
        m_app.resize(1800, 960);
    }

    // What a screen reader reads of the table and the page.
    void downloadPageNamesItsControls()
    {
        QQuickItem *page = openDownloadPage();
        QVERIFY(page);
        const QStringList platforms{"Windows", "Mac", "Android", "ios"};
        for (int row = 0; row < 4; ++row) {
            QQuickItem *link = item(QStringLiteral("downloadLink_%1").arg(row), page);
            // The platform is part of the name because the four links would otherwise read alike;
            // row 1 reads "下载 Mac".
            QCOMPARE(AccessibleReading::name(link), QStringLiteral("下载 ") + platforms[row]);
            QCOMPARE(AccessibleReading::role(link), QAccessible::Button);
        }
        QCOMPARE(AccessibleReading::name(item(QStringLiteral("downloadHeader_3"), page)), QStringLiteral("说明"));
        QCOMPARE(AccessibleReading::name(item(QStringLiteral("backButton"), page)), QStringLiteral("返回"));
        // A screen reader's press on a link opens it as a tap does.
        QVERIFY(AccessibleReading::press(item(QStringLiteral("downloadLink_1"), page)));
        // Comparing the whole list also proves that the press opened the address once and nothing
        // else.
        QTRY_COMPARE(m_opener->opened, QList<QUrl>{QUrl(ServerInfo::instance()->macDownloadPath())});
    }

    void aboutPageShowsTheVersion()
    {
        RouteManager::instance()->push(QStringLiteral("/AboutPage"));
        QQuickItem *page = m_app.waitForScreen(QStringLiteral("/AboutPage"));
        QVERIFY(page);
        QQuickItem *version = item(QStringLiteral("versionLine"), page);
        QVERIFY(version);
        QTRY_VERIFY(version->isVisible());
        QCOMPARE(version->property("text").toString(), QStringLiteral("版本号: ") + Upgrade::instance()->appVersion());
        QCOMPARE(AccessibleReading::name(version), QStringLiteral("版本号: ") + Upgrade::instance()->appVersion());
        QCOMPARE(AccessibleReading::name(item(QStringLiteral("backButton"), page)), QStringLiteral("返回"));

        // The text's box takes the whole width and the free height; below it the version line,
        // then a gap of 10, and nothing more round them.
        QQuickItem *box = item(QStringLiteral("aboutText"), page);
        QQuickItem *gap = item(QStringLiteral("aboutBottomGap"), page);
        QVERIFY(box && gap);
        auto *body = page->property("contentItem").value<QQuickItem *>();
        QVERIFY(body);
        // Box, version line and gap are all mapped into the body's coordinates, so their edges can
        // be compared directly.
        const QRectF boxArea = box->mapRectToItem(body, QRectF(0, 0, box->width(), box->height()));
        QCOMPARE(boxArea.left(), 0.0);
        QCOMPARE(boxArea.top(), 0.0);
        QCOMPARE(boxArea.width(), body->width());
        QCOMPARE(version->mapToItem(body, QPointF(0, 0)).y(), boxArea.bottom());
        QCOMPARE(gap->height(), 10.0);
        // The gap's lower edge must meet the body's: in a body 900 high it covers 890 to 900.
        QCOMPARE(gap->mapToItem(body, QPointF(0, gap->height())).y(), body->height());
    }

    // Before any server information the table still has its four rows; their links open nothing.
    void emptyAddressesOpenNothing()
    {
        // Wipes the addresses for the rest of the run, so a test that needs them has to be
        // declared before this one.
        ServerInfo::instance()->clear();
        QQuickItem *page = openDownloadPage();
        QVERIFY(page);
        for (int row = 0; row < 4; ++row) {
            QVERIFY(item(QStringLiteral("downloadRow_%1").arg(row), page));
            click(item(QStringLiteral("downloadLink_%1").arg(row), page));
        }
        // That nothing happens cannot be polled for, so a late opening gets a fixed time to show
        // up.
        QTest::qWait(100);
        QVERIFY(m_opener->opened.isEmpty());
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file and not
// in a header.
FOTARIUM_QML_TEST_MAIN(TestAboutDownload)
#include "tst_about_download.moc"
