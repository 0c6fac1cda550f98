#pragma once

#include <cstdint>

// The block frame shared by every configuration image (the full audio-toolkit profile
// and the effects profile): 16-bit tag, 16-bit content length, content. A tag is either
// one of the markers below or a mode's sequence number.
namespace ConfigTag {
constexpr uint16_t CaseNames = 0xFFF6;
constexpr uint16_t CaseIndex = 0xFFF7;
constexpr uint16_t CaseImages = 0xFFF8;
constexpr uint16_t Password = 0xFFF9;
constexpr uint16_t Section = 0xFFFA;
constexpr uint16_t Graph = 0xFFFC;
constexpr uint16_t ModeTable = 0xFFFD;
constexpr uint16_t ExtraData = 0xFFFE;
constexpr uint16_t ModeNames = 0xFFFF;

// Markers start here; a mode block's tag (its sequence number) lies below.
constexpr int FirstMarker = 0xFFF6;
constexpr bool isModeSeq(int tag) { return tag >= 0 && tag < FirstMarker; }
} // namespace ConfigTag

namespace ConfigLimit {
constexpr int HeaderBytes = 4;          // block tag and length
constexpr int ItemHeaderBytes = 6;      // CRC, group id, image length
constexpr int MaxField16 = 0xFFFF;      // lengths, offsets, ids
constexpr int MaxCount8 = 0xFF;         // modes, groups per mode, cases per group
constexpr int MaxNameBytes = 0xFF;      // UTF-8 bytes of a mode or case name
} // namespace ConfigLimit

// One block: offsets are absolute in the bytes the block was read from.
struct ConfigBlock
{
    uint16_t tag = 0;
    int start = 0;   // the tag field
    int content = 0; // first content byte
    int length = 0;  // content bytes
    int end() const { return content + length; }
};

// One group item of a mode block.
struct ConfigItem
{
    int offset = 0; // the CRC field
    uint16_t groupId = 0;
    int image = 0;  // first image byte
    int length = 0; // image bytes
};
