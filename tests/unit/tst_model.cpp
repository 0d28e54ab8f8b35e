// The model directory: "/GetModelList" from fotarium-server and from a partly broken answer,
// where portraits may come from, and a model's works ("/GetWorksList", decoded twice).
#include "album_list_model.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "model_data.h"
#include "model_works_page_controller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

// Exercises the process-wide ModelData singleton, first with hand-built JSON through apply() and
// direct calls of its helpers, then against a locally started server. In the server test the
// loaded directory supplies the id and name for a ModelWorksPageController, whose album list moves
// from Loading to Ready or Error. Those steps are asynchronous, so results are awaited with the
// QTRY macros. The request counts there add up over one server log, so the order of the loads
// matters.
class TestModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row; without it, lists applied by
    // one test would still be in the singleton for the next.
    void init() { ModelData::instance()->clear(); }

    void tabsInOrder()
    {
        // Collected side by side, so a label paired with the wrong member fails as well as a wrong
        // order.
        QStringList labels, members;
        for (const QVariant &tab : ModelData::instance()->tabs()) {
            labels << tab.toMap().value("label").toString();
            members << tab.toMap().value("member").toString();
        }
        QCOMPARE(labels, QStringList({"秀人系列", "Beautyleg", "LiGui丽柜", "IShow爱秀", "Ugirls爱尤物", "丝慕GIRL", "SSA丝社"}));
        QCOMPARE(members, QStringList({"XiuRen", "Beautyleg", "LiGui", "IShow", "Ugirls", "SiMu", "SSA"}));
    }

    // Lists are replaced in order until one fails; the later ones keep their content.
    void aBrokenListStopsTheRest()
    {
        // The same single entry goes into all seven lists, so a size of 1 further down means the
        // list was left untouched.
        const QJsonArray one{QJsonObject{{"id", 1}, {"name", "甲"}, {"count", 0}, {"headImageUrl", "/images/models/1.jpg"}}};
        QJsonObject full;
        for (const char *m : {"XiuRen", "Beautyleg", "LiGui", "IShow", "Ugirls", "SiMu", "SSA"})
            full.insert(QLatin1String(m), one);
        QVERIFY(ModelData::instance()->apply(full, nullptr));

        QJsonObject broken = full;
        // The numeric name does not make the list fail: it is read as the text "42", and both
        // entries are kept.
        broken["XiuRen"] = QJsonArray{QJsonObject{{"id", 5}, {"name", 42}, {"count", 3}, {"headImageUrl", "/x.jpg"}},
                                      QJsonObject{{"id", 6}, {"name", "丙"}, {"count", 1}, {"headImageUrl", "/y.jpg"}}};
        // An empty array is a valid list. It replaces the old entry with nothing and does not stop
        // the run.
        broken["Beautyleg"] = QJsonArray{};
        broken["LiGui"] = "not a list";
        QString error;
        // There is no rollback: XiuRen has gone from 1 entry to 2 and Beautyleg from 1 to 0, while
        // SSA keeps its 1. The order is that of the tabs, not of the JSON keys: QJsonObject sorts
        // its keys, which would put XiuRen after LiGui and leave it at 1.
        QVERIFY(!ModelData::instance()->apply(broken, &error));
        QVERIFY(error.contains("LiGui"));
        QCOMPARE(ModelData::instance()->models("XiuRen").size(), 2);
        QCOMPARE(ModelData::instance()->models("XiuRen").first().toMap().value("name").toString(), QStringLiteral("42"));
        QCOMPARE(ModelData::instance()->models("Beautyleg").size(), 0);
        QCOMPARE(ModelData::instance()->models("SSA").size(), 1);
    }

    void portraitsStayInsideTheAssets_data()
    {
        QTest::addColumn<QString>("headImageUrl");
        QTest::addColumn<QString>("source");
        QTest::addRow("bundled file") << "/icons/star.svg" << "qrc:/Fotarium/assets/icons/star.svg";
        QTest::addRow("delivered portrait") << "/images/models/1.jpg" << "qrc:/Fotarium/assets/images/models/1.jpg";
        // A well-formed path is not enough: without a file behind it the source is empty.
        QTest::addRow("portrait not delivered") << "/images/models/999.jpg" << "";
        QTest::addRow("parent folder") << "/../icons/star.svg" << "";
        // Refused although it would resolve to the bundled star.svg, so any ".." step rules a path
        // out, not just one that leaves the folder.
        QTest::addRow("parent folder inside") << "/icons/../icons/star.svg" << "";
        QTest::addRow("absolute file URL") << "file:///etc/passwd" << "";
        // The form that portraitSource() returns is not accepted as its input.
        QTest::addRow("resource scheme") << "qrc:/Fotarium/assets/icons/star.svg" << "";
        QTest::addRow("encoded dots") << "/%2e%2e/icons/star.svg" << "";
        QTest::addRow("backslash") << "\\..\\icons\\star.svg" << "";
        QTest::addRow("folder") << "/icons" << "";
        QTest::addRow("empty") << "" << "";
    }

    void portraitsStayInsideTheAssets()
    {
        QFETCH(QString, headImageUrl);
        QFETCH(QString, source);
        QCOMPARE(ModelData::portraitSource(headImageUrl), source);
    }

    void placeholderLetter()
    {
        QCOMPARE(ModelData::initialOf(QStringLiteral("宋芊芊")), QStringLiteral("宋"));
        // Leading space is skipped and the letter keeps its case.
        QCOMPARE(ModelData::initialOf(QStringLiteral(" anna")), QStringLiteral("a"));
        // The four UTF-8 bytes are one character, which QString holds as two UTF-16 units; taking
        // only the first unit would give half a character.
        QCOMPARE(ModelData::initialOf(QString::fromUtf8("\xF0\x9F\x8C\xB8x")), QString::fromUtf8("\xF0\x9F\x8C\xB8"));
        QCOMPARE(ModelData::initialOf(QString()), QStringLiteral("?"));
    }

    void directoryAndWorksFromFotariumServer()
    {
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        FotariumServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        HttpRequest::instance()->setBaseUrl(server.baseUrl());
        // Empty until the callback runs, which keeps "no answer yet" apart from "answered with a
        // failure".
        std::optional<bool> ok;
        QString error;
        // Declared after ok and error, so it is destroyed before the locals that the callback
        // writes to.
        QObject context;
        ModelData::instance()->loadDataAsync(&context, [&](bool done, const QString &why) {
            ok = done;
            error = why;
        });
        QTRY_VERIFY(ok.has_value());
        QVERIFY2(*ok, qPrintable(error));
        for (const QVariant &tab : ModelData::instance()->tabs()) {
            const QVariantList models = ModelData::instance()->models(tab.toMap().value("member").toString());
            QVERIFY(models.size() >= 22 && models.size() <= 32);
        }
        const QVariantMap first = ModelData::instance()->models("XiuRen").first().toMap();
        QCOMPARE(first.value("headImageUrl").toString(), QStringLiteral("/images/models/%1.jpg").arg(first.value("id").toInt()));

        // The first model's works: as many albums as its "count".
        ModelWorksPageController works;
        works.setModelId(first.value("id").toInt());
        works.setName(first.value("name").toString());
        works.load();
        // load() sets Loading before it returns; no event loop has run since the call.
        QCOMPARE(works.albums()->status(), AlbumListModel::Loading);
        QTRY_COMPARE(works.albums()->status(), AlbumListModel::Ready);
        QCOMPARE(works.albums()->count(), first.value("count").toInt());
        // Rules out a match of 0 with 0 above, and the repeated load below stays quiet only
        // because a list is there.
        QVERIFY(works.albums()->count() > 0);
        works.load(); // a list is there: nothing more is asked
        // A request that should not happen cannot be awaited, so a stray one gets time to reach
        // the log.
        QTest::qWait(100);
        QCOMPARE(int(server.log().count("/GetWorksList")), 1);

        // An unknown model has no works: each draw asks again.
        ModelWorksPageController none;
        none.setModelId(99999);
        none.load();
        QTRY_VERIFY(none.albums()->status() != AlbumListModel::Loading);
        QCOMPARE(none.albums()->count(), 0);
        none.load();
        // The log is cumulative: one request from the first controller and two from this one make
        // 3.
        QTRY_COMPARE(int(server.log().count("/GetWorksList")), 3);

        // A failure shows the message of the usual form.
        server.stop();
        ModelWorksPageController failing;
        failing.setModelId(1);
        failing.load();
        // Allows more than the 5 seconds that QTRY_COMPARE waits by default, as the failure may
        // take longer to be reported.
        QTRY_COMPARE_WITH_TIMEOUT(failing.albums()->status(), AlbumListModel::Error, 15000);
        QVERIFY(failing.albums()->errorText().startsWith("Error: "));
    }
};

// A QCoreApplication is enough here: it provides the event loop for the requests and needs no
// display.
QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
