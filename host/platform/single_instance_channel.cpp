#include "single_instance_channel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

constexpr char kEnd = '\n';
const QByteArray kAcknowledgement = QByteArrayLiteral("ok\n");

} // namespace

SingleInstanceChannel::SingleInstanceChannel(const QString &name, QObject *parent) : QObject(parent), m_name(name)
{
    // Only this user may hand over links.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::accept);
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    m_server.close();
}

QString SingleInstanceChannel::nameForUser()
{
    return nameForHome(QDir::homePath());
}

QString SingleInstanceChannel::nameForHome(const QString &home)
{
    return QStringLiteral("fotarium-")
        + QString::fromLatin1(QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

bool SingleInstanceChannel::handOff(const QString &message, int timeoutMs, int answerTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray bytes = message.toUtf8();
    bytes.replace(kEnd, ' ');
    bytes.append(kEnd);
    if (bytes.size() > kMaxMessageBytes)
        return false;
    socket.write(bytes);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The first client answers from its event loop, which may still be busy starting.
    QByteArray answer;
    while (!answer.endsWith(kEnd) && answer.size() < kAcknowledgement.size()) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer == kAcknowledgement;
}

bool SingleInstanceChannel::listen()
{
    // Listening would silently take the name from a running client, so ask first; a client
    // that died leaves its socket behind, and nobody answers on it.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        m_error = QStringLiteral("another client is listening on %1").arg(m_name);
        return false;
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
