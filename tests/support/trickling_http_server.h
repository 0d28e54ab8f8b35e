#pragma once
// A loopback HTTP server whose answer crawls: after reading a request it sends the first
// `sentAtOnce` bytes of the answer at once and then one byte every `interval`, so that no
// pause is long enough for an idle time-out while the whole answer takes far longer.
//
//   TricklingHttpServer server(answerBytes, 0, 100ms); // from the status line on
//   post to server.baseUrl() + "/Any" ... the call must still end at its deadline
//
// Every path gets the same answer; requests need a Content-Length (or no body).

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <chrono>

class QTcpServer;
class QTcpSocket;

class TricklingHttpServer : public QObject
{
public:
    TricklingHttpServer(QByteArray answer, qsizetype sentAtOnce, std::chrono::milliseconds interval,
                        QObject *parent = nullptr);

    // The raw bytes of an HTTP/1.1 answer with this JSON body.
    static QByteArray jsonAnswer(const QByteArray &body);
    // Where the body starts in such an answer.
    static qsizetype bodyOffset(const QByteArray &answer);

    bool isListening() const;
    QUrl baseUrl() const;
    int requestCount() const { return m_requests; }
    qint64 bytesSent() const { return m_bytesSent; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer *m_server;
    QByteArray m_answer;
    qsizetype m_sentAtOnce;
    std::chrono::milliseconds m_interval;
    int m_requests = 0;
    qint64 m_bytesSent = 0;
};
