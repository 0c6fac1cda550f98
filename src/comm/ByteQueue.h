#pragma once

#include <QByteArray>
#include <cstdint>

// Receive buffer of a splitter: bytes are appended at the back and consumed
// from the front without moving the rest each time (the front is compacted
// only once it holds more than half of the storage).
class ByteQueue
{
public:
    void append(const char* bytes, int n);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }

    int size() const { return m_bytes.size() - m_start; }
    bool isEmpty() const { return size() <= 0; }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(m_bytes.constData()) + m_start; }
    uint8_t at(int i) const { return data()[i]; }
    QByteArray mid(int pos, int n) const { return QByteArray(reinterpret_cast<const char*>(data()) + pos, n); }

    // Drops n bytes from the front (all when n >= size()).
    void consume(int n);
    void clear();

private:
    QByteArray m_bytes;
    int m_start = 0;
};
