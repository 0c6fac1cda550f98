#pragma once

#include <QByteArray>
#include <cstdint>

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR).
// Used by every framed transport and by the configuration image items.
int crc16(const uint8_t* data, int length);

inline int crc16(const char* data, int length)
{
    return crc16(reinterpret_cast<const uint8_t*>(data), length);
}

inline int crc16(const QByteArray& bytes)
{
    return crc16(bytes.constData(), bytes.size());
}
