/*
 * Describes the table-driven effect kinds as compile-time data. A field table lists labels,
 * defaults, ranges and units in editor row order, which is also the order of the device block
 * unless the kind supplies a block order of its own. Inserting or moving a row therefore changes
 * the block as well as the editor. One master array ties a kind to its id, class name and table;
 * paramKindSpec looks rows up there, and blockSize adds up the field widths.
 */
#include "atk/params/AtkParamKinds.h"

#include <array>

namespace atk {

namespace {

using K = AtkParamKind;

// The numbers are default, minimum and maximum: "dry" starts at 20 within 0 to 200 percent.
// "Ewidth" and "ErbassB" have negative minimums, which makes addIntValue mark them as signed.
constexpr FieldSpec kReverb[] = {
    bypassField(),
    intField("dry", 20, 0, 200, "%"),
    intField("wet", 130, 0, 300, "%"),
    intField("delay", 100, 0, 100, "ms"),
    intField("rot60", 6000, 100, 15000, "ms"),
    intField("Erwet", 100, 5, 250, "%"),
    intField("Erfactor", 240, 50, 250, "%"),
    intField("Ewidth", 150, -1000, 1000, "%"),
    intField("Ertolate", 0, 0, 100, "%"),
    intField("Erbasslpf", 150, 0, 18000),
    intField("ErbassB", 10, -100, 100, "%"),
    intField("predelay", 20, 0, 20, "ms"),
    intField("allpassfeedback", 60, 0, 100, "%"),
    intField("diffusion", 0, 0, 100, "%"),
    intField("dampinglpf", 10000, 0, 18000),
    intField("baselpf", 500, 0, 11000),
    intField("baseB", 0, 0, 80, "%"),
    intField("lowcut", 800, 0, 10000, "khz"),
};

constexpr FieldSpec kDelayp[] = {
    bypassField(),
    intField("delay", 10, 0, 3000, "ms"),
    intField("vol", 160, 0, 200),
};

constexpr FieldSpec kPlateReverb[] = {
    bypassField(),
    intField("wet", 100, 0, 300, "%"),
    intField("dry", 70, 0, 200, "%"),
    intField("pre_delay", 0, 0, 50, "ms"),
    intField("hightcutoff", 12200, 0, 20000),
    intField("diffusion", 33, 0, 100, "%"),
    intField("decayfactor", 60, 0, 100, "%"),
    intField("hightfrequencydamping", 26, 0, 100, "%"),
    intField("modulate", 1, 0, 1),
    intField("roomsize", 100, 0, 100),
};

constexpr FieldSpec kFilterReverb[] = {
    bypassField(),
    intField("wet", 130, 0, 300, "%"),
    intField("dry", 20, 0, 200, "%"),
    intField("damping", 60, 0, 100, "", 2),
    intField("feedback", 60, 0, 100, "", 2),
    intField("roomsize", 100, 0, 100, "", 2),
    intField("highcut_freq", 17000, 0, 18000, "", 2),
    intField("lowcut_freq", 130, 0, 18000, "", 2),
};

constexpr FieldSpec kEcho[] = {
    bypassField(),
    intField("delay", 400, 0, 10000, "ms"),
    intField("decayval", 60, 0, 90, "%"),
    intField("filt enable", 1, 0, 1),
    intField("lpf_cutoff", 5000, 0, 20000),
    intField("wetgain", 50, 0, 200, "%"),
    intField("drygain", 60, 0, 100, "%"),
};

// Real fields add a step and a number of decimals after the range: "notch_Q" starts at 2.0, runs
// from 0.3 to 12.0 and moves by 0.1 with one decimal.
constexpr FieldSpec kNotchHowling[] = {
    bypassField(),
    realField("notch_Q", 2.0, 0.3, 12.0, 0.1, 1),
    realField("notch_gain", -20.0, -25.0, 0.0, 0.1, 1, "dB"),
    intField("fadetime", 10, 5, 100, "ms"),
    realField("threshold", 25.0, 10.0, 35.0, 0.1, 1, "dB"),
};

constexpr FieldSpec kPointSound360TD[] = {
    bypassField(),
    intField("theta", 0, 0, 360),
    intField("volume", 100, 0, 160),
};

// The threshold starts at its minimum and is stored in thousandths, so -90.3 goes out as -90300.
// The spaces ending "threshold " and "gain " belong to the text passed to tr, so translations must
// use the same key.
constexpr FieldSpec kNoiseGate[] = {
    bypassField(),
    intField("attackTime", 300, 1, 1500, "ms"),
    intField("releaseTime", 5, 1, 1500, "ms"),
    realField("threshold ", -90.3, -90.3, 0.0, 0.1, 1, "dB", FieldCodec::MilliUnit),
    realField("gain ", 0.0, 0.0, 1.0, 0.1, 1, "", FieldCodec::Q30),
};

constexpr ComboItem kVoiceEffects[] = {
    {"PITCHSHIFT", 0}, {"CARTOON", 1}, {"SPECTRUM", 2}, {"ROBORT", 3},   {"MELODY", 4},
    {"WHISPER", 5},    {"F0_DOMAIN", 6}, {"F0_TD", 7},  {"FEEDBACK", 8},
};
constexpr FieldSpec kVoiceChanger[] = {
    bypassField(),
    comboField("effect_v", 2, kVoiceEffects),
    intField("shiftv", 56, 40, 250),
    intField("formant_shift", 90, 40, 250),
};

constexpr ComboItem kMajorKeys[] = {
    {"C_MAJOR", 0}, {"Cshop_MAJOR", 1}, {"D_MAJOR", 2}, {"Dshop_MAJOR", 3},  {"E_MAJOR", 4},  {"F_MAJOR", 5},
    {"Fshop_MAJOR", 6}, {"G_MAJOR", 7}, {"Gshop_MAJOR", 8}, {"A_MAJOR", 9}, {"Ashop_MAJOR", 10}, {"B_MAJOR", 11},
};
constexpr FieldSpec kAutoTune[] = {
    bypassField(),
    comboField("mode", 0, kMajorKeys),
};

// "boost" is an ordinary check box: AtkTableParam declares it without a node, so it does not
// recolour the item.
constexpr FieldSpec kVirtualBass[] = {
    bypassField(),
    intField("ratio", 56, 0, 100),
    checkField("boost", 1),
    intField("cutoff frequency", 100, 30, 300),
};

constexpr FieldSpec kVirtualBassClassic[] = {
    bypassField(),
    intField("intensity", 56, 0, 100),
    intField("f_cut", 100, 0, 5000),
};

// The pass filter's defaults follow its low-pass flag.
constexpr FieldSpec kLowPass[] = {
    bypassField(),
    intField("cutoff frequency", 20000, 20, 20000, "Hz"),
    intField("order", 1, 1, 6),
    hiddenField("pass type", 1),
};
// The fields match the low-pass table in order, so both blocks are laid out alike and "pass type"
// tells them apart. The low-pass cutoff starts at the top of the range and this one at the bottom,
// so both begin by letting nearly the whole range through.
constexpr FieldSpec kHighPass[] = {
    bypassField(),
    intField("cutoff frequency", 20, 20, 20000, "Hz"),
    intField("order", 1, 1, 6),
    hiddenField("pass type", 0),
};

// The codes are single bits with a gap between 8 and 32, so a list position cannot stand in for a
// code: the default 2 means TYPE1, the second entry.
constexpr ComboItem kSurroundEffects[] = {
    {"TYPE0", 1}, {"TYPE1", 2}, {"LRDRIFT", 4}, {"ROTATE", 8}, {"LRDRIFT2", 32},
};
constexpr FieldSpec kSurroundEffect[] = {
    bypassField(),
    comboField("effectflag", 2, kSurroundEffects),
    intField("rotatestep", 0, 0, 800),
    intField("dampling", 3100, 0, 4096),
    intField("feedback", 70, 0, 128),
    intField("roomsize", 128, 0, 128),
};

constexpr FieldSpec kChannelSwap[] = {
    bypassField(),
};

// The reverb codes start at 2, so the default of 2 below means P360_R0 and is not a list index.
constexpr ComboItem kP360Reverbs[] = {{"P360_R0", 2}, {"P360_R1", 3}};
constexpr ComboItem kP360Tracks[] = {{"P360_T0", 0}, {"P360_T1", 1}};
constexpr FieldSpec kPoint360Tf[] = {
    bypassField(),
    comboField("reverb kind", 2, kP360Reverbs),
    comboField("track kind", 0, kP360Tracks),
    intField("reverbance", 50, 0, 100),
    intField("dampingval", 40, 0, 80),
    intField("wetgain", 60, 0, 100),
    intField("angle", 0, 0, 360),
    intField("volume", 130, 0, 200),
};
// The stored presets carry the track code before the reverb code: that is what the device takes.
constexpr int kPoint360TfBlock[] = {0, 2, 1, 3, 4, 5, 6, 7};
// Slot 1 holds field 2 (track kind) and slot 2 holds field 1 (reverb kind). blockOrderOf copies
// fieldCount entries, so a shorter array would be read past its end. Only the length is checked
// here; the indices must also name each field exactly once, or a field would get no value.
static_assert(std::size(kPoint360TfBlock) == std::size(kPoint360Tf), "one block slot per field");

constexpr ComboItem kExciterTypes[] = {{"SOFT", 0}, {" MID", 1}, {"HARD", 2}};
constexpr FieldSpec kHarmonicExciter[] = {
    bypassField(),
    intField("flow_cut", 100, 0, 20000),
    intField("fhigh_cut", 20000, 0, 20000),
    intField("wetgain", 50, 0, 200),
    intField("drygain", 100, 0, 100),
    comboField("excit_type", 0, kExciterTypes),
};

// N is deduced from the array, so the stored field count follows the table when rows are added.
template <size_t N>
constexpr ParamKindSpec row(K kind, int id, const char* name, const FieldSpec (&fields)[N],
                            const int* blockOrder = nullptr)
{
    return {kind, id, name, fields, int(N), blockOrder};
}

// LowPass and HighPass share id 19 and a class name, so the id alone does not identify a row.
constexpr std::array<ParamKindSpec, size_t(K::Count)> kKinds{{
    row(K::Reverb, 4, "AtkNodeReverbParam", kReverb),
    row(K::Delayp, 5, "AtkNodeDelaypParam", kDelayp),
    row(K::PlateReverb, 6, "AtkNodePlateReverbParam", kPlateReverb),
    row(K::FilterReverb, 7, "AtkNodeFilterReverbParam", kFilterReverb),
    row(K::Echo, 8, "AtkNodeEchoParam", kEcho),
    row(K::NotchHowling, 11, "AtkNodeNotchHowlingParam", kNotchHowling),
    row(K::PointSound360TD, 12, "AtkNodePointSound360TDParam", kPointSound360TD),
    row(K::NoiseGate, 13, "AtkNodeNoiseGateParam", kNoiseGate),
    row(K::VoiceChanger, 15, "AtkNodeVoiceChangerParam", kVoiceChanger),
    row(K::AutoTune, 16, "AtkNodeAutoTuneParam", kAutoTune),
    row(K::VirtualBass, 17, "AtkNodeVirtualBassParam", kVirtualBass),
    row(K::VirtualBassClassic, 18, "AtkNodeVirtualBassClassicParam", kVirtualBassClassic),
    row(K::LowPass, 19, "AtkNodeLowHighPassParam", kLowPass),
    row(K::HighPass, 19, "AtkNodeLowHighPassParam", kHighPass),
    row(K::SurroundEffect, 22, "AtkNodeSurroundEffectParam", kSurroundEffect),
    row(K::ChannelSwap, 24, "AtkNodeChannelSwapParam", kChannelSwap),
    row(K::Point360Tf, 28, "AtkNodePoint360TfParam", kPoint360Tf, kPoint360TfBlock),
    row(K::HarmonicExciter, 29, "AtkNodeHarmonicExciterParam", kHarmonicExciter),
}};

// Catches a missing row as well as a swapped one: leaving a row out zero-initialises the last
// entry, whose kind then reads as Reverb and does not match its index.
constexpr bool rowsInKindOrder()
{
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (size_t(kKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(rowsInKindOrder(), "one row per parameter kind, in AtkParamKind order");

} // namespace

const ParamKindSpec& paramKindSpec(AtkParamKind kind)
{
    // at() throws std::out_of_range for Count or anything larger. The reference points into a
    // static table, so callers may keep it.
    return kKinds.at(size_t(kind));
}

// A sum does not depend on order, so blockOrder plays no part here.
int blockSize(const ParamKindSpec& kindRow)
{
    int bytes = 0;
    for (int i = 0; i < kindRow.fieldCount; ++i)
        bytes += kindRow.fields[i].bytes;
    return bytes;
}

} // namespace atk
