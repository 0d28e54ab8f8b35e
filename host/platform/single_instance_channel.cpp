#include "single_instance_channel.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kEnd = '\n';
const QByteArray kAcknowledgement = QByteArrayLiteral("ok\n");
const QString kSocketName = QStringLiteral("fotarium.socket");

// Whether a socket at `path` fits the system's limit for socket addresses.
bool fitsSocketAddress(const QString &path)
{
    return size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

} // namespace

SingleInstanceChannel::SingleInstanceChannel(const QString &path, QObject *parent)
    : QObject(parent), m_name(path), m_peerUser(::geteuid())
{
    // The socket file itself is for this user only, besides the folder it lies in.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::accept);
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    m_server.close();
}

bool SingleInstanceChannel::isPrivateFolder(const QString &path, bool create, QString *why)
{
    auto refuse = [why, &path](const QString &reason) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return refuse(QStringLiteral("not an absolute path"));
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT || !create)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        if (::lstat(native.constData(), &info) != 0)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // lstat: a link is refused as itself, wherever it points.
    if (!S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("not a folder"));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("owned by another user"));
    if ((info.st_mode & 077) != 0)
        return refuse(QStringLiteral("open to other users (mode %1)").arg(info.st_mode & 0777, 0, 8));
    return true;
}

QString SingleInstanceChannel::privateFolder(const QString &runtimeDir, const QString &tempDir, const QString &homeDir,
                                             QString *error)
{
    QStringList refused;
    auto usable = [&refused](const QString &folder, bool create) {
        QString why;
        if (!fitsSocketAddress(folder + QLatin1Char('/') + kSocketName)) {
            refused << QStringLiteral("%1: too long a path for a socket").arg(folder);
            return false;
        }
        if (isPrivateFolder(folder, create, &why))
            return true;
        refused << why;
        return false;
    };
    // The runtime folder is the session's, made by the system: used as it is, never made.
    if (!runtimeDir.isEmpty() && usable(QDir::cleanPath(runtimeDir), false))
        return QDir::cleanPath(runtimeDir);
    const QString uid = QString::number(::geteuid());
    if (!tempDir.isEmpty()) {
        const QString folder = QDir(tempDir).filePath(QStringLiteral("fotarium-") + uid);
        if (usable(folder, true))
            return folder;
    }
    if (!homeDir.isEmpty()) {
        // A folder anyone may write to cannot be squatted here: the home folder is the user's.
        const QString cache = QDir(homeDir).filePath(QStringLiteral(".cache"));
        QDir().mkpath(cache);
        const QString folder = QDir(cache).filePath(QStringLiteral("fotarium-run-") + uid);
        if (usable(folder, true))
            return folder;
    }
    if (error)
        *error = QStringLiteral("no private folder for the channel (%1)").arg(refused.join(QStringLiteral("; ")));
    return QString();
}

QString SingleInstanceChannel::pathForUser(QString *error)
{
    const QString folder = privateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), QDir::homePath(), error);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kSocketName);
}

std::optional<uid_t> SingleInstanceChannel::peerUid(qintptr descriptor)
{
    if (descriptor < 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

SingleInstanceChannel::HandOff SingleInstanceChannel::handOff(const QString &message, int timeoutMs, int answerTimeoutMs)
{
    QByteArray bytes = message.toUtf8();
    bytes.replace(kEnd, ' ');
    bytes.append(kEnd);
    if (bytes.size() > kMaxMessageBytes)
        return HandOff::TooLong;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return HandOff::NobodyListening;
    // Whoever holds the socket hears nothing unless it is this user's own client.
    if (peerUid(socket.socketDescriptor()) != m_peerUser) {
        socket.abort();
        return HandOff::WrongPeer;
    }
    socket.write(bytes);
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOff::NotTaken;
    // The first client answers from its event loop, which may still be busy starting.
    QByteArray answer;
    while (!answer.endsWith(kEnd) && answer.size() < kAcknowledgement.size()) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer == kAcknowledgement ? HandOff::Taken : HandOff::NotTaken;
}

bool SingleInstanceChannel::listen()
{
    // Listening would silently take the name from a running client, so ask first; a client
    // that died leaves its socket behind, and nobody answers on it. A socket another user
    // holds is not a client of ours: it is removed like a dead one.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500)) {
        const bool ours = peerUid(probe.socketDescriptor()) == m_peerUser;
        probe.abort();
        if (ours) {
            m_anotherClient = true;
            m_error = QStringLiteral("another client is listening on %1").arg(m_name);
            return false;
        }
    }
    QLocalServer::removeServer(m_name);
    if (m_server.listen(m_name))
        return true;
    m_error = m_server.errorString();
    return false;
}

void SingleInstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUid(socket->socketDescriptor()) != m_peerUser) {
            // Not this user's: not a word is read from it.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that connects and says nothing is let go after the time-out.
        QTimer::singleShot(kTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf(kEnd);
            if (end < 0) {
                if (buffer->size() > kMaxMessageBytes)
                    socket->abort();
                return;
            }
            if (end >= kMaxMessageBytes) {
                socket->abort();
                return;
            }
            // One message per connection: anything after it is not read.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            const QString message = QString::fromUtf8(buffer->left(end));
            socket->write(kAcknowledgement);
            socket->flush();
            socket->disconnectFromServer();
            emit messageReceived(message);
        });
    }
}
