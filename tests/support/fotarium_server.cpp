/*
 * Runs a server binary as a child process and steers it through its command line, a JSON config
 * file and signals. start() hands over to launch(), which spawns the process and learns the port
 * from the first line on standard output. setFaults() rewrites the same config file and then
 * watches standard error for the server's reply. Everything read from standard error is gathered
 * in m_log, and failures leave their text in m_error. A config has to be set before start(),
 * because launch() passes that file's path only when the config is not empty.
 */
#include "fotarium_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <csignal>

FotariumServer::FotariumServer(QString dataDir, QString configFile)
    : m_dataDir(std::move(dataDir)), m_configFile(std::move(configFile))
{
    if (m_dataDir.isEmpty()) {
        m_ownedDir = std::make_unique<QTemporaryDir>();
        m_dataDir = m_ownedDir->path();
    }
}

FotariumServer::~FotariumServer()
{
    // The child must be gone before the members are destroyed, since m_ownedDir then removes the
    // data folder the child works in.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool FotariumServer::start(QString *error)
{
    const bool ok = launch();
    if (!ok && error)
        *error = m_error;
    return ok;
}

bool FotariumServer::launch()
{
    const QString binary = qEnvironmentVariable("FOTARIUM_SERVER_BIN");
    if (binary.isEmpty()) {
        m_error = QStringLiteral("FOTARIUM_SERVER_BIN is not set");
        return false;
    }
    // Port 0 lets the system pick a free port, so the real number has to be read back from the
    // output below.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_dataDir};
    // A config given through setConfig() wins over m_configFile.
    if (!m_config.isEmpty()) {
        if (!writeConfig())
            return false;
        arguments << QStringLiteral("--config") << configPath();
    } else if (!m_configFile.isEmpty()) {
        arguments << QStringLiteral("--config") << m_configFile;
    }
    m_process.setProgram(binary);
    m_process.setArguments(arguments);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // Waiting in 200 ms slices lets the loop notice a child that exits early instead of sitting
    // out the full 30 seconds.
    while (!out.contains('\n') && timer.elapsed() < 30000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    m_log += m_process.readAllStandardError();
    // The newline in the pattern keeps a port number that is only partly received from matching.
    static const QRegularExpression line(QStringLiteral("^fotarium-server listening on http://127\\.0\\.0\\.1:(\\d+)\n"));
    const auto match = line.match(QString::fromUtf8(out));
    if (!match.hasMatch()) {
        m_error = QStringLiteral("no listening line; stdout: %1 stderr: %2").arg(QString::fromUtf8(out), QString::fromUtf8(m_log));
        return false;
    }
    m_port = match.captured(1).toInt();
    return true;
}

QString FotariumServer::configPath() const
{
    return m_dataDir + QStringLiteral("/test-config.json");
}

bool FotariumServer::writeConfig()
{
    QFile file(configPath());
    // flush() brings out write errors here and puts the whole text in the file before the server
    // is told to read it.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(m_config).toJson()) < 0 || !file.flush()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

bool FotariumServer::setFaults(const QJsonObject &faults, int timeoutMs)
{
    if (m_config.isEmpty() || m_process.state() != QProcess::Running) {
        m_error = QStringLiteral("setFaults needs a running server started with setConfig");
        return false;
    }
    m_config.insert(QStringLiteral("faults"), faults);
    if (!writeConfig())
        return false;
    // Counted before the signal, so that replies to earlier reloads, still in the log, are not
    // taken for the new one.
    const qsizetype seen = log().count("SIGHUP: faults ");
    ::kill(pid_t(m_process.processId()), SIGHUP);
    QElapsedTimer timer;
    timer.start();
    // waitForReadyRead() watches only the current read channel, so standard error is selected
    // while waiting for the reply.
    m_process.setReadChannel(QProcess::StandardError);
    while (log().count("SIGHUP: faults ") == seen && timer.elapsed() < timeoutMs)
        m_process.waitForReadyRead(100);
    m_process.setReadChannel(QProcess::StandardOutput);
    const QByteArray answer = m_log.mid(m_log.lastIndexOf("SIGHUP: faults "));
    if (log().count("SIGHUP: faults ") == seen || !answer.startsWith("SIGHUP: faults reloaded")) {
        m_error = QStringLiteral("the server did not take the faults: %1").arg(QString::fromUtf8(answer.left(200)));
        return false;
    }
    return true;
}

int FotariumServer::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitCode();
    m_process.terminate(); // SIGTERM: the server shuts down cleanly
    // On a timeout the child is still running; the destructor kills it.
    if (!m_process.waitForFinished(timeoutMs))
        return -1;
    m_log += m_process.readAllStandardError();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray FotariumServer::log()
{
    // Reading empties the process's buffer, so the text is appended to m_log to keep the earlier
    // lines.
    m_log += m_process.readAllStandardError();
    return m_log;
}
