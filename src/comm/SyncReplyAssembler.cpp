/*
 * Judges one reply at a time from a growing buffer. append evaluates only while no verdict stands;
 * a verdict then holds until consumeFrame removes that frame and judges the bytes behind it, or
 * clear empties everything. A caller therefore takes frame() before consumeFrame().
 */
#include "comm/SyncReplyAssembler.h"

#include "comm/SyncFrame.h"
#include "values/Crc16.h"

SyncReplyAssembler::State SyncReplyAssembler::append(const char* bytes, int n)
{
    m_buffer.append(bytes, n);
    if (m_state == State::NeedMore)
        evaluate();
    return m_state;
}

int SyncReplyAssembler::payloadLength() const
{
    if (m_buffer.size() < SyncFrame::kHeaderSize)
        return -1;
    return m_buffer.at(SyncFrame::kLengthOffset) | (m_buffer.at(SyncFrame::kLengthOffset + 1) << 8);
}

int SyncReplyAssembler::frameSize() const
{
    const int n = payloadLength();
    return n < 0 ? -1 : SyncFrame::kHeaderSize + n;
}

SyncReplyAssembler::State SyncReplyAssembler::evaluate()
{
    m_state = State::NeedMore;
    // Trimming comes first because the header offsets used below count from a frame start at index
    // 0.
    const int skip = SyncFrame::findFrameStart(m_buffer.data(), m_buffer.size());
    if (skip > 0) {
        m_discarded += skip;
        m_buffer.consume(skip);
    }
    const int n = payloadLength();
    if (n < 0)
        return m_state;
    if (n == 2 && m_buffer.size() >= SyncFrame::kHeaderSize + 2 && m_buffer.at(12) == 'E'
        && m_buffer.at(13) == 'R') {
        m_state = State::UnknownCommand;
        return m_state;
    }
    const int total = SyncFrame::kHeaderSize + n;
    if (m_buffer.size() < total)
        return m_state;
    const uint8_t* p = m_buffer.data();
    const int crc = p[SyncFrame::kCrcOffset] | (p[SyncFrame::kCrcOffset + 1] << 8);
    // With a payload length of 2 the total is 14 and the body is 6 bytes, so the CRC runs over
    // bytes 8 to 13.
    const int body = total - SyncFrame::kBodyOffset;
    m_state = crc16(p + SyncFrame::kBodyOffset, body) == crc ? State::Complete : State::BadChecksum;
    return m_state;
}

QByteArray SyncReplyAssembler::frame() const
{
    if (m_state == State::NeedMore)
        return QByteArray();
    return m_buffer.mid(0, frameSize());
}

SyncReplyAssembler::State SyncReplyAssembler::consumeFrame()
{
    if (m_state != State::NeedMore)
        m_buffer.consume(frameSize());
    return evaluate();
}

void SyncReplyAssembler::clear()
{
    // The count of discarded bytes is kept and runs on across a clear.
    m_buffer.clear();
    m_state = State::NeedMore;
}
