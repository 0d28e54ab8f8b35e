// Upgrade: the version check against the installed version, alone and after real server
// information, and what the update dialog and the main frame's blocking message read.

#include "build_config.h"
#include "client_request.h"
#include "http_request.h"
#include "loopback_http_server.h"
#include "platform.h"
#include "upgrade.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using Response = LoopbackHttpServer::Response;

namespace {

// The package information of an installed application of a given version.
class FixedPackageInfo : public PackageInfo
{
public:
    // The text is kept as given, with no check of its form, so a test can install "1.3" or an
    // empty version.
    explicit FixedPackageInfo(QString version) : m_version(std::move(version)) {}
    QString version() const override { return m_version; }

private:
    QString m_version;
};

// Ownership goes to the Platform singleton, and the version stays in force after the test ends.
// Tests that depend on it therefore set it themselves.
void installVersion(const QString &version)
{
    Platform::instance().setPackageInfo(std::make_unique<FixedPackageInfo>(version));
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the slot
// without that suffix, which then runs once per row.
class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void checkNeedUpdates_data();
    void checkNeedUpdates();
    void afterServerInformation_data();
    void afterServerInformation();
    void installedVersionSource();
    void dialogTexts();
};

void TestUpgrade::initTestCase()
{
    // The instance as created on first use: both versions "1.0.0", which counts as valid.
    Upgrade *u = Upgrade::instance();
    // These checks belong here because initTestCase runs before the first init(), so reset() has
    // not yet touched the instance.
    QCOMPARE(u->serverVersion(), QStringLiteral("1.0.0"));
    QCOMPARE(u->appVersion(), QStringLiteral("1.0.0"));
    QVERIFY(u->checkVersionValid());
    QCOMPARE(u->downloadProgress(), 0.0);
    QCOMPARE(u->downloadProgressText(), QStringLiteral("下载进度:0.0%"));
    QVERIFY(!u->updateDialogOpen());
}

void TestUpgrade::init()
{
    // The instance is shared by the whole run, and init() also runs before every data row, so a
    // server version set by one row is cleared before the next.
    Upgrade::instance()->reset();
}

void TestUpgrade::cleanupTestCase()
{
    Platform::instance().setPackageInfo(nullptr);
}

void TestUpgrade::checkNeedUpdates_data()
{
    // Two answers are tabled because they follow different rules. The update type wants three
    // parts on both sides and looks at each of them, while "valid" depends on the first two parts
    // only.
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("server");
    QTest::addColumn<Upgrade::EUpdateType>("expected");
    QTest::addColumn<bool>("valid");

    const auto no = Upgrade::NoUpdate;
    const auto tip = Upgrade::TipUpdate;
    const auto force = Upgrade::ForceUpdate;
    QTest::addRow("same version") << "1.3.0" << "1.3.0" << no << true;
    QTest::addRow("patch differs") << "1.3.0" << "1.3.1" << tip << true;
    QTest::addRow("minor differs") << "1.3.0" << "1.4.0" << force << false;
    QTest::addRow("major differs") << "1.3.0" << "2.3.0" << force << false;
    // Parts 1 and 3 agree, so the version is valid, yet the missing third part still forces an
    // update.
    QTest::addRow("server has two parts") << "1.3.0" << "1.3" << force << true;
    QTest::addRow("server has four parts") << "1.3.0" << "1.3.0.1" << force << true;
    // A difference in the second part forces an update in either direction: 2 against 3 is treated
    // like 4 against 3.
    QTest::addRow("client newer than server") << "1.3.0" << "1.2.9" << force << false;
    QTest::addRow("server announced no version") << "1.3.0" << "" << force << false;
    QTest::addRow("parts compared as text: 1.03.0") << "1.3.0" << "1.03.0" << force << false;
    // "00" and "0" are equal as numbers but not as text. Only the third part is affected, so the
    // result is a tip and the version stays valid.
    QTest::addRow("parts compared as text: patch 00") << "1.3.0" << "1.3.00" << tip << true;
    QTest::addRow("installed has two parts") << "1.3" << "1.3.0" << force << true;
    QTest::addRow("installed unknown") << "" << "1.3.0" << force << false;
}

void TestUpgrade::checkNeedUpdates()
{
    QFETCH(QString, installed);
    QFETCH(QString, server);
    QFETCH(Upgrade::EUpdateType, expected);
    QFETCH(bool, valid);

    installVersion(installed);
    Upgrade *u = Upgrade::instance();
    u->setServerVersion(server);
    // The spy is attached after the server version is set and before the check, so the single
    // signal counted comes from checkNeedUpdates() taking over the installed version.
    QSignalSpy appChanged(u, &Upgrade::appVersionChanged);

    QCOMPARE(u->checkNeedUpdates(), expected);
    QCOMPARE(u->appVersion(), installed);
    QCOMPARE(u->serverVersion(), server);
    QCOMPARE(appChanged.size(), 1);
    QCOMPARE(u->checkVersionValid(), valid);
    QCOMPARE(Upgrade::compareVersions(installed, server), expected);
    // checkVersionValid changes nothing.
    QCOMPARE(u->appVersion(), installed);
    QCOMPARE(u->serverVersion(), server);
}

void TestUpgrade::afterServerInformation_data()
{
    // The column holds a raw piece of JSON with its trailing comma, so an empty value leaves a
    // well-formed body without the "version" key.
    QTest::addColumn<QByteArray>("versionMember");
    QTest::addColumn<Upgrade::EUpdateType>("expected");

    QTest::addRow("same version") << QByteArray(R"("version":"1.3.0",)") << Upgrade::NoUpdate;
    QTest::addRow("newer patch") << QByteArray(R"("version":"1.3.2",)") << Upgrade::TipUpdate;
    QTest::addRow("newer minor") << QByteArray(R"("version":"1.4.0",)") << Upgrade::ForceUpdate;
    QTest::addRow("no version") << QByteArray() << Upgrade::ForceUpdate;
}

void TestUpgrade::afterServerInformation()
{
    QFETCH(QByteArray, versionMember);
    QFETCH(Upgrade::EUpdateType, expected);

    LoopbackHttpServer server;
    QVERIFY(server.isListening());
    server.on("/ServerInfo",
              Response::json(200, R"({"data":{)" + versionMember
                                      + R"("download_path":{"windows_download_path":"w"},)"
                                        R"("image_banner":[],"image_data":{}}})"));
    HttpRequest::instance()->setBaseUrl(server.baseUrl());
    installVersion("1.3.0");

    bool done = false;
    bool ok = false;
    ClientRequest::instance()->getServerInfo(this, [&](bool success, const QString &) {
        done = true;
        ok = success;
    });
    QTRY_VERIFY(done);
    QVERIFY(ok);
    QCOMPARE(Upgrade::instance()->checkNeedUpdates(), expected);
    // With three-part versions the two answers agree: whatever does not force an update is valid.
    // The two-part and four-part rows of the other table are where they part.
    QCOMPARE(Upgrade::instance()->checkVersionValid(), expected != Upgrade::ForceUpdate);
}

void TestUpgrade::installedVersionSource()
{
    Platform::instance().setPackageInfo(nullptr);
    // With no package information set, the version falls back to the one built in.
    QCOMPARE(Upgrade::installedVersion(), QString::fromUtf8(BuildConfig::version));
    // A built-in version without exactly three parts would make each comparison end in
    // ForceUpdate, as the "1.3" row shows.
    QCOMPARE(QString::fromUtf8(BuildConfig::version).split('.').size(), 3);

    installVersion("2.5.1");
    QCOMPARE(Upgrade::installedVersion(), QStringLiteral("2.5.1"));
}

void TestUpgrade::dialogTexts()
{
    Upgrade *u = Upgrade::instance();
    const QString site = QString::fromUtf8(BuildConfig::siteAddress);
    QCOMPARE(u->dialogTitle(), QStringLiteral("发现新版本 ") + site);
    QCOMPARE(u->blockingMessage(),
             QStringLiteral("该版本已经停止使用! 请在") + site + QStringLiteral("下载最新的版本。。。"));

    // Both spies must exist before the dialog is shown, since a spy records only signals sent
    // after its creation.
    QSignalSpy requested(u, &Upgrade::updateDialogRequested);
    QSignalSpy open(u, &Upgrade::updateDialogOpenChanged);
    QObject screen;
    u->showUpdateAppDialog(&screen);
    QVERIFY(u->updateDialogOpen());
    QCOMPARE(open.size(), 1);
    QCOMPARE(requested.size(), 1);
    // The first argument of the first signal must be the very object passed in, compared by
    // address.
    QCOMPARE(requested.first().first().value<QObject *>(), &screen);
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
