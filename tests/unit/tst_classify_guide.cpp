// The category guide: reading "/CountTableAllInfo" (from fotarium-server and from malformed
// objects) and the filter of the guide screen with its toast.
#include "classify_guide_data.h"
#include "classify_guide_page_controller.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "toast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Builds one group's array as the server would send it. The count is set to twice the type, so
// type 1 carries count 2, which lets a test tell the two fields apart.
QJsonArray categories(std::initializer_list<std::pair<int, const char *>> list)
{
    QJsonArray array;
    for (const auto &[type, name] : list)
        array.append(QJsonObject{{"type", type}, {"typeName", QString::fromUtf8(name)}, {"count", type * 2}});
    return array;
}

// A small catalogue: names spread over several groups.
QJsonObject fixture()
{
    QJsonObject data;
    // Each group in the table starts as an empty array, because apply refuses an answer that lacks
    // a group; the lines below then fill some of them.
    for (const ClassifyGuideData::Group &group : ClassifyGuideData::groupTable())
        data.insert(QString::fromLatin1(group.member), QJsonArray());
    // The names serve the filter rows: 星 occurs in types 1, 21 and 101, Nordic in two spellings in
    // 3 and 61, and type 22 has a bracket that is no valid pattern when cut off.
    data["XiuRen"] = categories({{1, "星影社"}, {2, "花漾"}, {3, "Nordic Light"}});
    data["SiZhu"] = categories({{21, "丝语星辰"}, {22, "(旧) 合集"}});
    data["Europe"] = categories({{61, "NORDIC Dream"}, {62, "Golden Hour"}});
    data["Influencer"] = categories({{101, "网红星球"}});
    data["Limit"] = categories({{901, "限定"}});
    return data;
}

} // namespace

// The guide data and the toast are singletons, so what one slot loads or shows would be seen by
// the next without the reset in init.
class TestClassifyGuide : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        ClassifyGuideData::instance()->clear();
        Toast::instance()->hide();
    }

    void readsTheNineGroupsInOrder()
    {
        QString error;
        QVERIFY2(ClassifyGuideData::instance()->apply(fixture(), &error), qPrintable(error));
        const QVariantList groups = ClassifyGuideData::instance()->groups();
        // Groups without categories count too: the fixture fills only four of the nine shown ones.
        QCOMPARE(groups.size(), 9);
        QStringList titles;
        for (const QVariant &g : groups)
            titles << g.toMap().value("title").toString();
        QCOMPARE(titles, QStringList({"秀人系列", "丝足套图", "名站套图", "日韩专区", "欧美专区", "微密圈专区", "私拍专区",
                                      "街拍专区", "网红专区"}));
        const QVariantMap first = groups.first().toMap().value("categories").toList().first().toMap();
        QCOMPARE(first.value("typeName").toString(), QStringLiteral("星影社"));
        QCOMPARE(first.value("count").toInt(), 2);
        // "Limit" is read but never shown.
        QCOMPARE(ClassifyGuideData::instance()->categories("Limit").size(), 0);
    }

    void malformedAnswersFail_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        // Undefined is the mark for taking the member out, as opposed to giving it a value of the
        // wrong kind.
        QTest::addRow("Limit missing") << "Limit" << QJsonValue(QJsonValue::Undefined);
        QTest::addRow("Limit not an array") << "Limit" << QJsonValue("901");
        QTest::addRow("a group missing") << "JiePai" << QJsonValue(QJsonValue::Undefined);
        QTest::addRow("a group is an object") << "SiZhu" << QJsonValue(QJsonObject{{"type", 1}});
    }

    void malformedAnswersFail()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        // Loads a good answer first, so that there are lists which the failing call could damage.
        QVERIFY(ClassifyGuideData::instance()->apply(fixture(), nullptr));
        QJsonObject data = fixture();
        // Changes a valid group as well. If apply stored groups while still checking others,
        // XiuRen would end up with one category instead of the three checked at the end.
        data["XiuRen"] = categories({{7, "其他"}});
        if (value.isUndefined())
            data.remove(member);
        else
            data[member] = value;
        QString error;
        QVERIFY(!ClassifyGuideData::instance()->apply(data, &error));
        QVERIFY(error.contains(member));
        QCOMPARE(ClassifyGuideData::instance()->categories("XiuRen").size(), 3); // untouched
    }

    // The expected types are listed in the order of the groups, and the number in each toast is
    // the length of that list.
    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("matched");
        QTest::addColumn<QString>("toast");
        QTest::addRow("one character across groups") << "星" << QList<int>{1, 21, 101}
                                                       << "查询到与星匹配的结果有3个, 请上下滑动查看";
        QTest::addRow("lowercase matches uppercase") << "nordic" << QList<int>{3, 61}
                                                      << "查询到与nordic匹配的结果有2个, 请上下滑动查看";
        QTest::addRow("regular expression") << "^(花|golden)" << QList<int>{2, 62}
                                             << "查询到与^(花|golden)匹配的结果有2个, 请上下滑动查看";
        QTest::addRow("no match") << "不存在" << QList<int>{} << "没有查询到与不存在匹配的结果";
        // An unclosed bracket is no valid regular expression, so the text is searched for as it
        // stands and finds "(旧) 合集".
        QTest::addRow("invalid pattern is literal text") << "(旧" << QList<int>{22}
                                                          << "查询到与(旧匹配的结果有1个, 请上下滑动查看";
        QTest::addRow("invalid pattern without match") << "[" << QList<int>{} << "没有查询到与[匹配的结果";
        // An empty pattern would match every name as a regular expression, yet here it must match
        // none, and the toast has nothing between 与 and 匹配.
        QTest::addRow("empty clears") << "" << QList<int>{} << "没有查询到与匹配的结果";
    }

    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, matched);
        QFETCH(QString, toast);
        QVERIFY(ClassifyGuideData::instance()->apply(fixture(), nullptr));
        ClassifyGuidePageController controller;
        controller.submitSearch(QStringLiteral("花")); // an earlier filter is replaced
        controller.submitSearch(filter);
        // Walks the shown groups and asks the controller about each name, as a screen would, so
        // matchCount is checked against matches found independently of it.
        QList<int> hits;
        for (const QVariant &g : ClassifyGuideData::instance()->groups())
            for (const QVariant &c : g.toMap().value("categories").toList())
                if (controller.searchMatch(c.toMap().value("typeName").toString()))
                    hits << c.toMap().value("type").toInt();
        QCOMPARE(hits, matched);
        QCOMPARE(controller.matchCount(), matched.size());

        // The toast follows 200 ms after the submit and stays 3 s.
        QTRY_COMPARE_WITH_TIMEOUT(Toast::instance()->text(), toast, 1000);
        // Checked right after the text appears, well within the 3 s for which the toast stays.
        QVERIFY(Toast::instance()->showing());
    }

    void loadsFromFotariumServer()
    {
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        FotariumServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        HttpRequest::instance()->setBaseUrl(server.baseUrl());
        // Three states: empty while the request runs, then true or false. A plain bool could not
        // tell a failure from an answer that is still due.
        std::optional<bool> ok;
        QString error;
        QObject context;
        // The callback writes to ok and error by reference, so this function must not be left
        // normally before the answer has come; the wait below sees to that.
        ClassifyGuideData::instance()->loadDataAsync(&context, [&](bool done, const QString &why) {
            ok = done;
            error = why;
        });
        QTRY_VERIFY(ok.has_value());
        QVERIFY2(*ok, qPrintable(error));
        const QList<int> sizes{20, 12, 24, 14, 10, 8, 7, 6, 16};
        // Types run on from group to group without a gap, so each group's first type is 1 plus the
        // sizes before it: 1, 21, 33, 57 and so on up to 102.
        int next = 1;
        for (int i = 0; i < 9; ++i) {
            const QVariantList list = ClassifyGuideData::instance()->groups().at(i).toMap().value("categories").toList();
            QCOMPARE(list.size(), sizes.at(i));
            QCOMPARE(list.first().toMap().value("type").toInt(), next);
            next += sizes.at(i);
        }

        // A refused request fails the load and keeps the lists.
        server.stop();
        // Without the reset the wait below would end at once on the first load's result.
        ok.reset();
        ClassifyGuideData::instance()->loadDataAsync(&context, [&](bool done, const QString &why) {
            ok = done;
            error = why;
        });
        // A refused connection may take longer to be reported than the 5 s that QTRY_VERIFY waits
        // by default.
        QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), 15000);
        QVERIFY(!*ok);
        QVERIFY(error.startsWith("/CountTableAllInfo"));
        // Still the 20 categories of the first load, so the failure neither cleared nor replaced
        // them.
        QCOMPARE(ClassifyGuideData::instance()->categories("XiuRen").size(), 20);
    }
};

// Network requests and timers need only the event loop of a QCoreApplication, so no display is
// required.
QTEST_GUILESS_MAIN(TestClassifyGuide)
#include "tst_classify_guide.moc"
