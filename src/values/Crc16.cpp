#include "values/Crc16.h"

namespace {
// Entry i is the CRC of the 4-bit value i; two lookups per byte, no allocation.
constexpr uint16_t kNibbleTable[16] = {
    0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
    0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF,
};
}

int crc16(const uint8_t* data, int length)
{
    uint16_t crc = 0;
    if (!data)
        return 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t a = data[i];
        const uint16_t t = uint16_t((crc << 4) ^ kNibbleTable[(crc >> 12) ^ (a >> 4)]);
        crc = uint16_t((t << 4) ^ kNibbleTable[(t >> 12) ^ (a & 0x0F)]);
    }
    return crc;
}
