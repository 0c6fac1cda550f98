/*
 * Writes one frame in order, with a placeholder for the CRC that is patched once everything it
 * covers is in place.
 */
#include "comm/AsyncFrame.h"

#include "values/Crc16.h"

bool AsyncFrame::build(int channel, int seq, const QByteArray& payload, QByteArray* frame)
{
    if (!frame)
        return false;
    frame->clear();
    if (payload.size() > kMaxPayload)
        return false;
    frame->reserve(kHeaderSize + payload.size());
    frame->append(char(kSync0));
    frame->append(char(kSync1));
    frame->append(char(kSync2));
    frame->append(2, '\0'); // CRC, filled in below
    frame->append(char(payload.size() + 2));
    frame->append(char(channel & 0xFF));
    frame->append(char(seq & 0xFF));
    frame->append(payload);
    // Covers the length byte to the end; 4 payload bytes give a 12-byte frame and a CRC over 7.
    const int crc = crc16(frame->constData() + kLengthOffset, frame->size() - kLengthOffset);
    (*frame)[kCrcOffset] = char(crc & 0xFF);
    (*frame)[kCrcOffset + 1] = char((crc >> 8) & 0xFF);
    return true;
}
