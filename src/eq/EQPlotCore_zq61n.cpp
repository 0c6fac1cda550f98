/*
 * Assembles the cascade core's device packets from sections the base class has stored. Each
 * builder writes a header with a zero CRC field, appends the payload and patches the CRC last,
 * because the checksum covers the bytes after that field. Point and command packets share
 * headedPacket() and one fixed size, while a rates packet grows with the number of selected
 * points.
 */
#include "eq/EQPlotCore_zq61n.h"

#include "eq/EQFixedPoint.h"
#include "platform/ByteWriter.h"
#include "values/Crc16.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t kPointMagic = 0x5145;  // "EQ"
constexpr uint32_t kRatesMagic = 0x0000A5A0;

void appendWords(ByteWriter* w, const int32_t* words, int n)
{
    for (int i = 0; i < n; ++i)
        w->i32(words[i]);
}

} // namespace

EQPlotCore_zq61n::EQPlotCore_zq61n(const float* plotFreqs, int plotCount, const EQPointParams* points,
                                   int pointCount)
    : EQPlotCore_zq61n(*eqPlotCoreVariant(2), plotFreqs, plotCount, points, pointCount)
{
}

EQPlotCore_zq61n::EQPlotCore_zq61n(const EQPlotCoreVariant& variant, const float* plotFreqs,
                                   int plotCount, const EQPointParams* points, int pointCount)
    : EQPlotCore(variant, plotFreqs, plotCount, points, pointCount)
{
}

int EQPlotCore_zq61n::isUnstable(const BiquadCoeffs* section, int shift)
{
    return section ? quantisedSectionUnstable(section->c, shift) : -1;
}

QByteArray EQPlotCore_zq61n::buildRatesPacket(float value, uint32_t mask) const
{
    // Only points that exist are written, and the count says exactly that.
    const int listed = std::min(pointCount(), 32);
    std::vector<int> selected;
    // The cap of 32 keeps the shift inside a 32-bit word. With 10 points, mask 0x801 selects point
    // 0 only, as bit 11 lies past the list.
    for (int j = 0; j < listed; ++j)
        if (mask & (1u << j))
            selected.push_back(j);
    const int n = int(selected.size());

    QByteArray packet;
    packet.reserve(packetSize(n));
    ByteWriter w(&packet);
    w.u32(kRatesMagic);
    w.u16(0);  // CRC, patched below
    w.u16(uint16_t(n));
    w.f32(value);
    w.u32(mask);
    // Sections are grouped by rate, then by ascending point. With n selected points, selection k
    // at rate r starts at byte 16 + 20 * (r * n + k): for n = 3, r = 2, k = 1 that is 156.
    for (int r = 0; r < kEQRateCount; ++r) {
        for (int j : selected) {
            int32_t words[kEQSectionFloats];
            exportRate(words, j, kEQSampleRates[r]);
            appendWords(&w, words, kEQSectionFloats);
        }
    }
    w.patchU16(4, uint16_t(crc16(packet.constData() + 6, packet.size() - 6)));
    return packet;
}

QByteArray EQPlotCore_zq61n::headedPacket(uint8_t kind, uint8_t index, uint16_t word)
{
    QByteArray packet;
    packet.reserve(kPointPacketSize);
    ByteWriter w(&packet);
    w.u16(kPointMagic);
    w.u16(0);  // CRC, patched when complete
    w.u8(kind);
    w.u8(index);
    w.u16(word);
    return packet;
}

QByteArray EQPlotCore_zq61n::buildPointPacket(int index, int enabled) const
{
    // A disabled point may lie past the list, because its neutral sections need no stored data; an
    // enabled one must exist for exportPoint() to fill the words.
    if (index < 0 || index > 255 || (enabled != 0 && index >= pointCount()))
        return {};
    QByteArray packet = headedPacket(1, uint8_t(index), uint16_t(enabled));
    ByteWriter w(&packet);
    int32_t words[kEQBlockFloats];
    if (enabled != 0) {
        exportPoint(words, index);
    } else {
        for (int r = 0; r < kEQRateCount; ++r)
            exportNeutralSection(words + r * kEQSectionFloats);
    }
    appendWords(&w, words, kEQBlockFloats);
    w.patchU16(2, uint16_t(crc16(packet.constData() + 4, packet.size() - 4)));
    return packet;
}

QByteArray EQPlotCore_zq61n::buildCommandPacket(uint32_t value) const
{
    QByteArray packet = headedPacket(2, 0, 1);
    ByteWriter w(&packet);
    w.u32(value);
    // Header and value take 12 bytes, so 176 zeros pad to the size of a point packet.
    w.fill(0, kPointPacketSize - packet.size());
    w.patchU16(2, uint16_t(crc16(packet.constData() + 4, packet.size() - 4)));
    return packet;
}
