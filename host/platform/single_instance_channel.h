#pragma once
// Keeps one client per user: the first start listens on a local socket in a folder only this
// user may enter; a later start hands its message (an album link, or nothing) to it and ends.
// A socket left behind by a client that died is removed and taken over.
//
//   SingleInstanceChannel channel(SingleInstanceChannel::pathForUser(&error));
//   if (channel.handOff(link) == SingleInstanceChannel::HandOff::Taken) return 0;
//   channel.listen();                          // we are the first
//   connect(&channel, &SingleInstanceChannel::messageReceived, ...);
//
// The folder is $XDG_RUNTIME_DIR when it is this user's own with mode 0700, else a folder of
// mode 0700 made for the user in the temporary folder ("fotarium-<uid>"), else one in the
// home folder; a folder that is another user's, a link, or open to others is never used, so
// nobody else can put a socket where the client looks for its own. Both ends also ask the
// kernel who is on the other end (SO_PEERCRED) and talk only to a process of the same user.
//
// The wire: one message of UTF-8 text ending in "\n", answered with "ok\n" once the first
// client has taken it. A longer message than kMaxMessageBytes is never sent (the sender's
// own refusal), and one that does not arrive in time is dropped.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>
#include <sys/types.h>

class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxMessageBytes = 4096;
    static constexpr int kTimeoutMs = 3000;
    static constexpr int kAnswerTimeoutMs = 15000;

    enum class HandOff {
        Taken,           // a running client confirmed taking it
        NobodyListening, // no client runs: this start is the first
        NotTaken,        // a client of this user runs but did not take it (busy, or went away)
        TooLong,         // the message is longer than kMaxMessageBytes; nothing was sent
        WrongPeer,       // the socket is held by a process of another user; nothing was sent
    };

    // `path`: the socket's full path (or a bare name, placed in the temporary folder).
    explicit SingleInstanceChannel(const QString &path, QObject *parent = nullptr);
    ~SingleInstanceChannel() override;

    // The socket path for the user running this process, "<private folder>/fotarium.socket";
    // empty, with the reason, when no private folder can be had.
    static QString pathForUser(QString *error = nullptr);
    // The private folder chosen from these places, in this order (see above); `runtimeDir` is
    // $XDG_RUNTIME_DIR (may be empty). Made when missing.
    static QString privateFolder(const QString &runtimeDir, const QString &tempDir, const QString &homeDir,
                                 QString *error = nullptr);
    // Whether `path` is a folder (not a link) owned by this user that nobody else may enter;
    // with `create`, a missing one is made so.
    static bool isPrivateFolder(const QString &path, bool create, QString *why = nullptr);
    // The user id of the process at the other end of a connected local socket.
    static std::optional<uid_t> peerUid(qintptr descriptor);

    QString name() const { return m_name; }

    // Gives `message` to a running client.
    HandOff handOff(const QString &message, int timeoutMs = kTimeoutMs, int answerTimeoutMs = kAnswerTimeoutMs);
    // Becomes the first client. A socket nobody answers on is removed first. False (reason in
    // error()) when the name cannot be taken.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    // Whether listen() failed because a client of this user already listens.
    bool anotherClientListens() const { return m_anotherClient; }
    QString error() const { return m_error; }

    // Tests only: the user a peer must be (this process's by default).
    void setPeerUser(uid_t uid) { m_peerUser = uid; }

signals:
    // A later start handed this over (empty when it came without a link).
    void messageReceived(const QString &message);

private:
    void accept();

    QString m_name;
    QLocalServer m_server;
    QString m_error;
    uid_t m_peerUser;
    bool m_anotherClient = false;
};
