#pragma once

#include "comm/ByteQueue.h"
#include "comm/IncomingPacket.h"

// Incremental splitter of a threaded transport's incoming byte stream. Append
// what the port delivered, then call next() until it answers NeedMore. Every
// Frame or Bad step consumes bytes, so such a loop ends with the buffer.
class PacketSplitter
{
public:
    virtual ~PacketSplitter() = default;

    void append(const char* bytes, int n) { m_buffer.append(bytes, n); }
    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    // One step: a complete packet (written to *packet), a dropped bad one, or
    // "need more bytes". Packets that carry nothing for us are consumed and
    // counted as skipped on the way.
    virtual SplitResult next(IncomingPacket* packet) = 0;

    int buffered() const { return m_buffer.size(); }
    int badCount() const { return m_bad; }
    int skippedCount() const { return m_skipped; }
    // Bytes dropped while looking for a packet start.
    qint64 discardedBytes() const { return m_discarded; }
    void clear() { m_buffer.clear(); }

protected:
    ByteQueue& buffer() { return m_buffer; }
    SplitResult dropBad(int bytes)
    {
        if (bytes < 0)
            m_buffer.clear();
        else
            m_buffer.consume(bytes);
        ++m_bad;
        return SplitResult::Bad;
    }
    void skip(int bytes)
    {
        m_buffer.consume(bytes);
        ++m_skipped;
    }
    void discard(int bytes)
    {
        m_buffer.consume(bytes);
        m_discarded += bytes;
    }

private:
    ByteQueue m_buffer;
    int m_bad = 0;
    int m_skipped = 0;
    qint64 m_discarded = 0;
};
