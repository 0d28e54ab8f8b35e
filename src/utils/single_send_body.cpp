/*
 * Hands out a byte array as a one-way stream: each read copies from the current offset and moves
 * it on, until readData answers -1.
 */
#include "single_send_body.h"

#include <cstring>

SingleSendBody::SingleSendBody(const QByteArray &bytes, QObject *parent)
    : QIODevice(parent)
    , m_bytes(bytes)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 SingleSendBody::bytesAvailable() const
{
    // The base class adds what QIODevice itself holds, such as bytes put back with ungetChar.
    return m_bytes.size() - m_offset + QIODevice::bytesAvailable();
}

bool SingleSendBody::atEnd() const
{
    return m_offset >= m_bytes.size() && QIODevice::bytesAvailable() == 0;
}

qint64 SingleSendBody::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_bytes.size() - m_offset;
    if (left <= 0)
        return -1; // the end of a sequential device
    const qint64 count = qMin(left, maxSize);
    std::memcpy(data, m_bytes.constData() + m_offset, size_t(count));
    m_offset += count;
    return count;
}
