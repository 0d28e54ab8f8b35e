#pragma once
// Keeps one client per user: the first start listens on a local socket named after the user;
// a later start hands its message (an album link, or nothing) to it and ends. A socket left
// behind by a client that died is removed and taken over.
//
//   SingleInstanceChannel channel(SingleInstanceChannel::nameForUser());
//   if (channel.handOff(link)) return 0;       // a running client took it
//   channel.listen();                          // we are the first
//   connect(&channel, &SingleInstanceChannel::messageReceived, ...);
//
// The wire: one message of UTF-8 text ending in "\n", answered with "ok\n" once the first
// client has taken it. Only the same user may connect; a longer message than kMaxMessageBytes
// or one that does not arrive in time is dropped.

#include <QLocalServer>
#include <QObject>
#include <QString>

class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxMessageBytes = 4096;
    static constexpr int kTimeoutMs = 3000;
    static constexpr int kAnswerTimeoutMs = 15000;

    explicit SingleInstanceChannel(const QString &name, QObject *parent = nullptr);
    ~SingleInstanceChannel() override;

    // The socket name for the user running this process (one per home folder).
    static QString nameForUser();
    static QString nameForHome(const QString &home);
    QString name() const { return m_name; }

    // Gives `message` to a running client; true once it confirmed taking it. False at once when
    // nobody listens.
    bool handOff(const QString &message, int timeoutMs = kTimeoutMs, int answerTimeoutMs = kAnswerTimeoutMs);
    // Becomes the first client. A socket nobody answers on is removed first. False (reason in
    // error()) when the name cannot be taken.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    QString error() const { return m_error; }

signals:
    // A later start handed this over (empty when it came without a link).
    void messageReceived(const QString &message);

private:
    void accept();

    QString m_name;
    QLocalServer m_server;
    QString m_error;
};
