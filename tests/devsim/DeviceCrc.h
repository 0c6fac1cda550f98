#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace devsim {

// CRC-16/XMODEM as the device firmware computes it (polynomial 0x1021, initial 0,
// no reflection, no final XOR), bit by bit so that it shares nothing with the tool's table.
quint16 deviceCrc16(const char* data, int length);

inline quint16 deviceCrc16(const QByteArray& bytes)
{
    return deviceCrc16(bytes.constData(), bytes.size());
}

} // namespace devsim
