/*
 * Writes a three-byte header and then the payload; at the 254-byte limit the length byte is 255.
 */
#include "comm/BluetoothFrame.h"

bool BluetoothFrame::build(int channel, int seq, const QByteArray& payload, QByteArray* frame)
{
    if (!frame)
        return false;
    frame->clear();
    if (payload.size() > kMaxPayload)
        return false;
    frame->reserve(kHeaderSize + payload.size());
    frame->append(char(payload.size() + kLengthBias));
    frame->append(char(channel & 0xFF));
    frame->append(char(seq & 0xFF));
    frame->append(payload);
    return true;
}
