#pragma once

#include "comm/ByteQueue.h"

#include <QByteArray>

// Collects one reply of the synchronous link from the bytes as they arrive.
// Garbage before D6 BE is dropped. Once the 12-byte header is in, its payload
// length says how long the frame is (a longer valid reply is kept whole; the
// kind's parser applies its own minimum). A frame whose payload length is 2
// and whose data is "ER" is the device's "unknown command", decided without
// waiting for the CRC. Otherwise the CRC-16 over the body decides.
class SyncReplyAssembler
{
public:
    enum class State {
        NeedMore,       // no complete reply yet
        Complete,       // frame() holds the checked frame
        UnknownCommand, // the device answered "ER"
        BadChecksum,    // a complete frame whose CRC does not match
    };

    // Appends bytes and re-evaluates; bytes after a finished reply stay buffered.
    State append(const char* bytes, int n);
    State append(const QByteArray& bytes) { return append(bytes.constData(), bytes.size()); }
    State state() const { return m_state; }

    // The finished reply: header and data (empty while NeedMore).
    QByteArray frame() const;
    // Payload length from the header, -1 before 12 bytes are in.
    int payloadLength() const;
    int buffered() const { return m_buffer.size(); }
    qint64 discardedBytes() const { return m_discarded; }

    // Drops the finished (or rejected) frame, keeping what came after it, and
    // evaluates the rest.
    State consumeFrame();
    void clear();

private:
    State evaluate();
    int frameSize() const;

    ByteQueue m_buffer;
    State m_state = State::NeedMore;
    qint64 m_discarded = 0;
};
