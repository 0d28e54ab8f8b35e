// The screens against a hostile application server. Its answers are the real server's (fetched
// from fotarium-server at the start), with every name and title turned into markup: "<b>" and
// an "<img>" whose address is this test's own server. Each screen that shows server names
// (category guide, a category's albums, model directory and works, favourites, the viewer's
// title bar, the home page's tabs, notice and marquee) must draw those characters as typed,
// and nothing may fetch the picture. Then a category whose albums carry titles of a megabyte
// each: shown cut, and the process grows by far less than it would laying them out.
// With FOTARIUM_SCREENSHOT_DIR set to a folder, each screen is saved there as it is checked.
#include "qml_warning_guard.h"
#include "album_list_model.h"
#include "app_harness.h"
#include "aes_encrypt.h"
#include "classify_guide_data.h"
#include "client_request.h"
#include "display_text.h"
#include "fotarium_server.h"
#include "http_request.h"
#include "image_cover_up_glide_page_controller.h"
#include "loopback_http_server.h"
#include "memory_tuning.h"
#include "model_data.h"
#include "paged_album_list_model.h"
#include "resident_memory.h"
#include "route_manager.h"
#include "screenshots.h"
#include "server_cipher.h"
#include "test_images.h"
#include "user.h"
#include "user_favourites.h"
#include "user_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <optional>

namespace {

using Response = LoopbackHttpServer::Response;

// Members that hold a name or a title somewhere in the answers.
const QStringList kNameKeys = {QStringLiteral("typeName"), QStringLiteral("type_name"), QStringLiteral("name"),
                               QStringLiteral("title"),    QStringLiteral("notice"),    QStringLiteral("marquee")};
constexpr int kHugeType = 777;

QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A JSON text literal: the array's brackets taken off.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

struct Hostile {
    QString probe; // the address the markup's picture points at

    QString markup(const QString &name) const
    {
        return QStringLiteral("<b>%1</b><img src=\"%2\">").arg(name, probe);
    }

    QJsonValue rewrite(const QJsonValue &value) const
    {
        if (value.isArray()) {
            QJsonArray array;
            for (const QJsonValue &element : value.toArray())
                array.append(rewrite(element));
            return array;
        }
        if (!value.isObject())
            return value;
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isString() && kNameKeys.contains(it.key()) && !it.value().toString().isEmpty())
                it.value() = markup(it.value().toString());
            else
                it.value() = rewrite(it.value());
        }
        return object;
    }

    // The real answer with its names turned into markup, encrypted members again encrypted in
    // the same form (a JSON document, or a JSON text holding one).
    QJsonObject rewriteAnswer(const QJsonObject &answer) const
    {
        QJsonObject out = answer;
        const QJsonValue data = answer.value("data");
        if (data.isString()) {
            const std::optional<QJsonValue> plain = AesEncrypt::decryptJson(data.toString());
            if (!plain)
                return {};
            if (plain->isString()) {
                const QJsonValue inner = QJsonDocument::fromJson(plain->toString().toUtf8()).isArray()
                    ? QJsonValue(QJsonDocument::fromJson(plain->toString().toUtf8()).array())
                    : QJsonValue(QJsonDocument::fromJson(plain->toString().toUtf8()).object());
                out.insert("data", encryptAsServer(compact(QString::fromUtf8(compact(rewrite(inner))))));
            } else {
                out.insert("data", encryptAsServer(compact(rewrite(*plain))));
            }
        } else if (data.isObject() && data.toObject().value("list").isString()) {
            QJsonObject page = data.toObject();
            const std::optional<QJsonValue> list = AesEncrypt::decryptJson(page.value("list").toString());
            if (!list || !list->isArray())
                return {};
            page.insert("list", encryptAsServer(compact(rewrite(*list))));
            page.insert("totalCount", list->toArray().size()); // one page holds them all
            out.insert("data", page);
        } else {
            out.insert("data", rewrite(data));
        }
        return out;
    }
};

// Every text item below `item` (the window's content holds the popups' overlay too).
void collectTexts(QQuickItem *item, QList<QQuickItem *> *texts)
{
    if (!item)
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))
        texts->append(item);
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

} // namespace

class TestHostileServer : public QObject
{
    Q_OBJECT

private:
    AppHarness m_app;
    FotariumServer m_server;
    LoopbackHttpServer m_hostile;
    Hostile m_rewriter;
    QVariantMap m_category; // of the hostile guide
    QVariantMap m_model;    // of the hostile directory
    QJsonObject m_firstAlbum;

    QJsonObject realAnswer(const QString &path, const QJsonObject &body = {})
    {
        HttpRequest::instance()->setBaseUrl(QUrl(m_server.baseUrl()));
        return AppHarness::post(path, body);
    }

    // Serves the real answer to (path, body), names turned into markup, for any request of the path.
    bool serveRewritten(const QString &path, const QJsonObject &body = {})
    {
        const QJsonObject answer = m_rewriter.rewriteAnswer(realAnswer(path, body));
        if (answer.isEmpty())
            return false;
        m_hostile.on(path, Response::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        return true;
    }

    QQuickItem *open(const QString &route, const QVariantMap &arguments = {})
    {
        RouteManager::instance()->push(route, arguments);
        return m_app.waitForScreen(route);
    }

    // The shown text items whose text holds the markup.
    QList<QQuickItem *> markupTexts() const
    {
        QList<QQuickItem *> texts;
        collectTexts(m_app.window()->contentItem(), &texts);
        QList<QQuickItem *> found;
        for (QQuickItem *text : texts) {
            if (text->property("text").toString().contains(QLatin1String("<b>")))
                found << text;
        }
        return found;
    }

    // Every text item holding the markup draws it as plain text, at least one of them shows
    // a whole marked-up name, and the picture it names is not fetched.
    void checkShownPlain()
    {
        const auto oneShown = [this] {
            const QList<QQuickItem *> texts = markupTexts();
            return std::any_of(texts.cbegin(), texts.cend(), AppHarness::isShown);
        };
        QTRY_VERIFY_WITH_TIMEOUT(oneShown(), 5000);
        QTest::qWait(300); // any picture a text asked for would be on its way by now
        bool wholeName = false;
        for (QQuickItem *text : markupTexts()) {
            const QString shown = text->property("text").toString();
            QVERIFY2(text->property("textFormat").toInt() == 0, // Text.PlainText
                     qPrintable(QStringLiteral("%1 \"%2\" is read as markup").arg(text->objectName(), shown.left(80))));
            if (AppHarness::isShown(text) && shown.contains(QLatin1String("</b><img src=\"")) && shown.contains(m_rewriter.probe))
                wholeName = true;
        }
        QVERIFY2(wholeName, "no shown text holds a whole marked-up name");
        QCOMPARE(m_hostile.requestCount(QStringLiteral("/probe.png")), 0);
    }

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        MemoryTuning::keepLargeBlocksMapped(); // as the application runs
        if (!FotariumServer::available())
            QSKIP("fotarium-server was not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_hostile.isListening());
        m_rewriter.probe = m_hostile.url(QStringLiteral("/probe.png")).toString();
        m_hostile.on(QStringLiteral("/probe.png"), Response::bytes(TestImages::png(QSize(40, 40)), "image/png"));
        QVERIFY(m_app.start(m_server.baseUrl()));
        m_app.resize(1600, 900);

        // The hostile server's answers, from the real ones.
        QVERIFY(serveRewritten("/ServerInfo"));
        QVERIFY(serveRewritten("/CountTableAllInfo"));
        QVERIFY(serveRewritten("/GetModelList"));
        const QJsonObject guide = realAnswer("/CountTableAllInfo");
        QVERIFY(!guide.isEmpty());
        HttpRequest::instance()->setBaseUrl(m_hostile.baseUrl());
        std::optional<bool> guideLoaded, modelsLoaded;
        QObject ctx;
        ClassifyGuideData::instance()->loadDataAsync(&ctx, [&](bool ok, const QString &) { guideLoaded = ok; });
        ModelData::instance()->loadDataAsync(&ctx, [&](bool ok, const QString &) { modelsLoaded = ok; });
        QTRY_VERIFY(guideLoaded && modelsLoaded);
        QVERIFY(*guideLoaded && *modelsLoaded);
        m_category = ClassifyGuideData::instance()->categories("XiuRen").first().toMap();
        m_model = ModelData::instance()->models("XiuRen").first().toMap();
        QVERIFY(m_category.value("typeName").toString().contains("<b>"));
        QVERIFY(m_model.value("name").toString().contains("<b>"));

        const QJsonObject page{{"type", m_category.value("type").toInt()}, {"startIndex", 0}, {"requestCount", 24}};
        QVERIFY(serveRewritten("/GetWorksList", {{"id", m_model.value("id").toInt()}}));
        // The category list: the real page for any category but the one of huge titles.
        const QJsonObject albums = m_rewriter.rewriteAnswer(realAnswer("/Image/AllCategory", page));
        QVERIFY(!albums.isEmpty());
        const QByteArray albumsText = QJsonDocument(albums).toJson(QJsonDocument::Compact);
        QJsonArray huge;
        for (int i = 0; i < 10; ++i) {
            huge.append(QJsonObject{{"type", kHugeType}, {"imageId", 900001 + i},
                                    {"title", QStringLiteral("巨").repeated(4) + QString(1000 * 1000, QChar(u'a' + i))},
                                    {"coverUrl", ""}});
        }
        const QByteArray hugeText = QJsonDocument(QJsonObject{
            {"data", QJsonObject{{"totalCount", huge.size()}, {"list", encryptAsServer(compact(huge))}}}}).toJson(QJsonDocument::Compact);
        m_hostile.on("/Image/AllCategory", [albumsText, hugeText](const LoopbackHttpServer::Request &request) {
            const int type = QJsonDocument::fromJson(request.body).object().value("type").toInt();
            return Response::json(200, type == kHugeType ? hugeText : albumsText);
        });
        m_firstAlbum = AesEncrypt::decryptJson(albums.value("data").toObject().value("list").toString())
                           ->toArray().first().toObject();
        QVERIFY(m_firstAlbum.value("title").toString().contains("<b>"));
        // The favourites: the same albums, the model and the category, as the server keeps them.
        m_hostile.on("/GetUserCollectImageInfo", Response::json(200, albumsText));
        const auto doubleEncoded = [](const QJsonArray &list) {
            return QJsonDocument(QJsonObject{{"data", encryptAsServer(compact(QString::fromUtf8(compact(list))))}})
                .toJson(QJsonDocument::Compact);
        };
        m_hostile.on("/GetUserCollectNameInfo",
                     Response::json(200, doubleEncoded({QJsonObject{{"id", m_model.value("id").toInt()},
                                                                    {"name", m_model.value("name").toString()},
                                                                    {"headImageUrl", m_model.value("headImageUrl").toString()}}})));
        m_hostile.on("/GetUserCollectAlbumInfo",
                     Response::json(200, doubleEncoded({QJsonObject{{"type", m_category.value("type").toInt()},
                                                                    {"type_name", m_category.value("typeName").toString()}}})));
        m_hostile.on("/GetUserCollectImageIdList", Response::json(200, doubleEncoded({})));

        // From here on the application talks to the hostile server only.
        HttpRequest::instance()->setBaseUrl(m_hostile.baseUrl());
        // The server's information, and a signed-in user on this side.
        std::optional<bool> info;
        ClientRequest::instance()->getServerInfo(&ctx, [&](bool ok, const QString &) { info = ok; });
        QTRY_VERIFY(info.has_value());
        QVERIFY(*info);
        User *user = UserManager::instance()->user();
        user->setAccount("hostile");
        user->setEmail("hostile@example.com");
        user->setCollectImageList({});
        user->setCollectModelList({});
        user->setCollectAlbumList({});
        RouteManager::instance()->pushAndRemoveAll(QStringLiteral("/"));
        QVERIFY(m_app.waitForScreen(QStringLiteral("/")));
    }

    // The probe itself: a text that guesses its format does fetch the picture, so a count of
    // zero below means the screens did not.
    void markupInATextThatGuessesFetches()
    {
        QQmlEngine *engine = qmlEngine(m_app.window()->contentItem());
        QVERIFY(engine);
        QQmlComponent component(engine);
        component.setData("import QtQuick\nText { textFormat: Text.AutoText }", QUrl());
        std::unique_ptr<QQuickItem> text(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(text, qPrintable(component.errorString()));
        text->setParentItem(m_app.window()->contentItem());
        text->setProperty("text", m_rewriter.markup(QStringLiteral("样本")));
        QTRY_VERIFY(m_hostile.requestCount(QStringLiteral("/probe.png")) > 0);
        text.reset();
        QTest::qWait(200);
        m_hostile.resetRecords();
    }

    void namesShowAsTyped_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("arguments"); // which of the hostile items it is opened with
        QTest::addColumn<int>("tab");           // of the favourites screen, -1 elsewhere
        QTest::addRow("home: tabs, notice and marquee") << "" << "" << -1;
        QTest::addRow("category guide") << "/ClassifyGuide" << "" << -1;
        QTest::addRow("a category's albums and title bar") << "/ImageCoverUpGlidePage" << "category" << -1;
        QTest::addRow("model directory") << "/ModelMainPage" << "" << -1;
        QTest::addRow("a model's works and title bar") << "/ModelWorksPage" << "model" << -1;
        QTest::addRow("favourite albums") << "/CollectMainPage" << "" << 0;
        QTest::addRow("favourite models") << "/CollectMainPage" << "" << 1;
        QTest::addRow("favourite categories") << "/CollectMainPage" << "" << 2;
        QTest::addRow("viewer's title bar") << "/BigImage" << "album" << -1;
    }

    void namesShowAsTyped()
    {
        QFETCH(QString, route);
        QFETCH(QString, arguments);
        QFETCH(int, tab);
        m_hostile.resetRecords();
        QVariantMap args;
        if (arguments == "category")
            args = {{"type", m_category.value("type")}, {"typeName", m_category.value("typeName")}};
        else if (arguments == "model")
            args = {{"id", m_model.value("id")}, {"name", m_model.value("name")}, {"headImageUrl", m_model.value("headImageUrl")}};
        else if (arguments == "album")
            args = m_firstAlbum.toVariantMap();
        QQuickItem *screen = route.isEmpty() ? m_app.currentScreen() : open(route, args);
        QVERIFY(screen);
        if (tab >= 0) {
            QObject *tabs = m_app.find("collectTabs", screen);
            QVERIFY(tabs);
            tabs->setProperty("currentIndex", tab);
        }
        checkShownPlain();
        Screenshots::save(m_app.window(),
                          QStringLiteral("hostile-names-%1")
                              .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "-")),
                          300);
        if (!route.isEmpty())
            RouteManager::instance()->pop();
        QTRY_COMPARE(m_app.stackDepth(), 1);
    }

    // Ten albums whose titles are a megabyte each: each tile shows its title cut to a few
    // hundred characters, and showing them grows the process by far less than the answer's
    // laying out would (that took over a gigabyte).
    void hugeTitlesAreCutBeforeLayout()
    {
        QVERIFY(ResidentMemory::resetPeak());
        const qint64 before = ResidentMemory::current();
        QQuickItem *screen = open("/ImageCoverUpGlidePage", {{"type", kHugeType}, {"typeName", "巨型标题"}});
        QVERIFY(screen);
        auto *controller = m_app.findController<ImageCoverUpGlidePageController>(screen);
        QVERIFY(controller);
        PagedAlbumListModel *albums = controller->albums();
        QTRY_VERIFY_WITH_TIMEOUT(albums->status() == AlbumListModel::Ready || albums->status() == AlbumListModel::Error, 10000);
        QVERIFY2(albums->count() == 10, qPrintable(albums->errorText() + " " + m_hostile.lastRequest("/Image/AllCategory").body));
        // The tiles are laid out with their titles.
        QList<QQuickItem *> titles;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            QList<QQuickItem *> texts;
            collectTexts(screen, &texts);
            titles.clear();
            for (QQuickItem *text : texts) {
                if (text->property("text").toString().startsWith(QStringLiteral("巨巨巨巨")) && AppHarness::isShown(text))
                    titles << text;
            }
            return titles.size() >= 3;
        }()), 10000);
        QTest::qWait(500);
        const qint64 peak = ResidentMemory::peak() - before;
        const qint64 kept = ResidentMemory::current() - before;
        for (QQuickItem *title : titles) {
            const QString text = title->property("text").toString();
            QCOMPARE(text.size(), DisplayText::kNameChars);
            QVERIFY(text.endsWith(QChar(0x2026)));
        }
        qInfo("ten titles of 1 MB: resident growth %.1f MB while shown, %.1f MB at the peak", kept / 1e6, peak / 1e6);
        QVERIFY2(kept < 50ll * 1000 * 1000, qPrintable(QStringLiteral("grew by %1 bytes").arg(kept)));
        // The peak is the reading of a 13 MB answer (its bytes, the list, the decrypted list and
        // the parser's buffers), freed once the page is read; laying out the titles adds nothing.
        QVERIFY2(peak < 80ll * 1000 * 1000, qPrintable(QStringLiteral("peaked at %1 bytes").arg(peak)));
        RouteManager::instance()->pop();
    }
};

FOTARIUM_QML_TEST_MAIN(TestHostileServer)
#include "tst_hostile_server.moc"
