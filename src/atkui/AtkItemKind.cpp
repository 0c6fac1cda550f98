/*
 * Describes how each node item kind is drawn: caption, unscaled size, port counts and port
 * letters, plus two colours. Lookups go straight to a table by kind number, and a compile-time
 * check keeps the row positions and the numbers in step. Nothing here changes at run time.
 */
#include "atkui/AtkItemKind.h"

#include <array>

namespace atkui {
namespace {

// Fields left out at the end of a row take the defaults of AtkItemKindSpec. Port letters go by
// position, so their number should equal the port count: kind 9 has three outputs and "LMH".
constexpr std::array<AtkItemKindSpec, kLastItemKind> kKinds{{
    {1, "Source\n16", 80, 50, 0, 1},
    {2, "Sink\n16", 90, 50, 1, 0},
    {3, " EQ\n16->32", 80, 50, 1, 1},
    {4, " EQ\n32->32", 80, 50, 1, 1},
    {5, " DRC\n32->32", 80, 50, 1, 1},
    {6, "Add\n32->32", 100, 100, 2, 1},
    {7, "Add\n32->32", 100, 100, 3, 1},
    {8, "CrossOver\n32->32", 100, 100, 1, 2, false, "", "LH"},
    {9, "CrossOver\n32->32", 100, 100, 1, 3, false, "", "LMH"},
    {10, " Clip\n32->16", 80, 50, 1, 1},
    {11, "  Ext\n16->32", 80, 50, 1, 1},
    {12, "Reverb\n16->16", 80, 50, 1, 1},
    {13, "Split\n16->16", 100, 100, 1, 2},
    {14, "Split\n32->32", 100, 100, 1, 2},
    {15, "Delayp\n16->16", 80, 50, 1, 1},
    {16, "PlateReverb\n16->16", 120, 50, 1, 1},
    {17, "FilterReverb\n16->16", 120, 50, 1, 1},
    {18, " ECHO\n16->16", 80, 50, 1, 1},
    {19, " DynEQ\n16,32->32", 100, 100, 2, 1, false, "DI", ""},
    {20, "Frequency\nShift\n16->16", 120, 50, 1, 1},
    {21, "Howling\nSuppress\n16->16", 100, 50, 1, 1},
    {22, "PSound\n360TD16\n16->16", 100, 50, 1, 1},
    {23, "NoiseGate16\n16->16", 120, 50, 1, 1},
    {24, "Gain16\n16->16", 100, 50, 1, 1},
    {25, "Gain32\n32->32", 100, 50, 1, 1},
    {26, "Split\n16->16", 100, 120, 1, 3},
    {27, "Split\n32->32", 100, 120, 1, 3},
    {28, "VoiceChanger\n16->16", 120, 50, 1, 1},
    {29, "AutoTune\n16->16", 100, 50, 1, 1},
    {30, "Add\n16->16", 100, 100, 2, 1},
    {31, "Add\n16->16", 100, 100, 3, 1},
    {32, "Virtual\nBass\n16->16", 100, 50, 1, 1},
    {33, "VirtualBass\nClassic\n16->16", 120, 50, 1, 1},
    {34, "LowPass\n16->16", 100, 50, 1, 1},
    {35, "HighPass\n16->16", 100, 50, 1, 1},
    {36, "Mixer\n16->16", 100, 50, 2, 1},
    {37, "Mixer\n16->16", 100, 100, 3, 1},
    {38, "Mixer\n16->32", 100, 50, 2, 1},
    {39, "Mixer\n16->32", 100, 100, 3, 1},
    {40, "Mixer\n32->16", 100, 50, 2, 1},
    {41, "Mixer\n32->16", 100, 100, 3, 1},
    {42, "Mixer\n32->32", 100, 50, 2, 1},
    {43, "Mixer\n32->32", 100, 100, 3, 1},
    {44, "TunningEQ\n16->16", 100, 50, 1, 1},
    {45, "SurroundEffect\n16->16", 100, 50, 1, 1},
    {46, "SplitGain\n16->16", 100, 50, 1, 1},
    {47, "SplitGain\n32->32", 100, 50, 1, 1},
    {48, "ChannelSwap\n16->16", 100, 50, 1, 1},
    {49, "ChannelSwap\n32->32", 100, 50, 1, 1},
    {50, "D4\n16->16", 700, 450, 0, 0, true},
    {51, "M1_L1\n16->16", 700, 300, 0, 0, true},
    {52, "SteroMix\n16->16", 100, 50, 1, 1},
    {53, "SteroMix\n32->32", 100, 50, 1, 1},
    {54, "Point360Tf\n16->16", 100, 50, 1, 1},
    {55, "D4\n16->16", 700, 450, 0, 0, true},
    {56, "HarmonicExciter\n16->16", 130, 50, 1, 1},
    {57, "M1_L1_2\n16->16", 100, 50, 0, 0},
    {58, " DynEQPro\n16,32->32", 100, 100, 1, 1},
}};

// Compares each row's number with its position. If rows 3 and 4 were swapped, index 2 would hold 4
// instead of 3 and the build would stop.
constexpr bool rowsInKindOrder()
{
    for (int i = 0; i < kLastItemKind; ++i)
        if (kKinds[size_t(i)].kind != i + 1)
            return false;
    return true;
}
// A forgotten row is caught as well: the array would be filled up with a default row whose kind is
// 0.
static_assert(rowsInKindOrder(), "item kind rows must be 1..58 in order");

} // namespace

// Kind 58 reads index 57, while 0 and 59 give null. The row is static, so the pointer stays valid
// and must not be deleted.
const AtkItemKindSpec* itemKindSpec(int kind)
{
    if (kind < kFirstItemKind || kind > kLastItemKind)
        return nullptr;
    return &kKinds[size_t(kind - 1)];
}

// Kinds 1 and 2, the source and the sink, get the warm tint. Any other number gets the blue one,
// even if it has no row.
QColor itemKindFill(int kind)
{
    return kind == 1 || kind == 2 ? QColor(255, 241, 235) : QColor(237, 245, 255);
}

QColor itemKindBorder(int kind)
{
    return kind == 1 || kind == 2 ? QColor(255, 185, 153) : QColor(151, 195, 255);
}

} // namespace atkui
