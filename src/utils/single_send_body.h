#pragma once
// A request body that can be read once and never rewound.
//
// Qt's HTTP layer sends a request a second time by itself when the connection closes before
// the answer arrives (a kept-alive connection that the server has just dropped, or a server
// that went away after reading the request). It rewinds the body first; a body that refuses
// to rewind turns that second send into a failure of the call. A server call that adds a
// note, registers an account or changes a favourite must not run twice.

#include <QByteArray>
#include <QIODevice>

class SingleSendBody final : public QIODevice
{
public:
    // Opens itself for reading.
    explicit SingleSendBody(const QByteArray &bytes, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    // Always false: what has been handed out once is never handed out again.
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};
