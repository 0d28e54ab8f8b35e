#pragma once
// Starts the real fotarium-server (the binary named by FOTARIUM_SERVER_BIN) on a free
// loopback port with a fresh data folder, for end-to-end tests of the client.
//
//   FotariumServer server;
//   server.setConfig(QJsonObject{{"faults", ...}});   // optional, before start()
//   QVERIFY2(server.start(), qPrintable(server.error()));
//   HttpRequest::instance()->setBaseUrl(server.baseUrl());

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class FotariumServer {
public:
    // dataDir empty: a fresh temporary folder owned by this object; configFile: an existing
    // --config file (or use setConfig).
    explicit FotariumServer(QString dataDir = {}, QString configFile = {});
    ~FotariumServer();

    // The server's --config file, written before the server starts.
    void setConfig(const QJsonObject &config) { m_config = config; }
    // Starts the binary and waits for its listening line.
    bool start(QString *error = nullptr);
    // SIGTERM, then waits; the exit code, or -1 when it did not stop cleanly in time.
    int stop(int timeoutMs = 10000);

    // Puts new faults in force in the running server (written to its --config file, then
    // SIGHUP) and waits for the server to say so; false when it kept the old ones or did not
    // answer. Needs a server started with setConfig.
    bool setFaults(const QJsonObject &faults, int timeoutMs = 10000);

    QString error() const { return m_error; }
    int port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString dataDir() const { return m_dataDir; }
    // What the server logged (one line per request) so far.
    QByteArray log();
    QProcess &process() { return m_process; }

    // Skips the calling test when no server binary was built.
    static bool available() { return !qEnvironmentVariableIsEmpty("FOTARIUM_SERVER_BIN"); }

private:
    bool launch();
    QString configPath() const;
    bool writeConfig();

    std::unique_ptr<QTemporaryDir> m_ownedDir;
    QString m_dataDir;
    QString m_configFile;
    QJsonObject m_config;
    QProcess m_process;
    QByteArray m_log;
    QString m_error;
    int m_port = 0;
};
