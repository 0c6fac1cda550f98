/*
 * Computes the checksum by shifting each byte through the top of a 16-bit register; zero length
 * gives 0.
 */
#include "devsim/DeviceCrc.h"

namespace devsim {

quint16 deviceCrc16(const char* data, int length)
{
    quint16 crc = 0;
    for (int i = 0; i < length; ++i) {
        crc ^= quint16(quint8(data[i])) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

} // namespace devsim
