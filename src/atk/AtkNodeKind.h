#pragma once

#include "atk/AtkSampleFormat.h"

#include <cstdint>

namespace atk {

// Every node class, in type-id order; kind 32 has two classes.
enum class AtkNodeKind : uint8_t {
    Source, Sink, EQ, DRC, CrossOver, MergeBand, Clip, Ext, Reverb, Duplication,
    Delayp, PlateReverb, FilterReverb, Echo, DynamicEQ, HowlingPitchShift, NotchHowling,
    PointSound360TD, NoiseGate, Gain, VoiceChanger, AutoTune, VirtualBass, VirtualBassClassic,
    LowHighPass, Mixer, TunningEQ, SurroundEffect, SplitGain, ChannelSwap, DacPga, AdcPga,
    AdcPga2, SteroMix, Point360Tf, HarmonicExciter, DynamicEQPro,
    Count
};

// How a side of a node chooses its port formats.
enum class PortFormatRule : uint8_t {
    Default,       // {2, 1, 0}
    S16,           // 16-bit stereo
    S32,           // 32-bit stereo
    ByWidth,       // width 2: 16-bit, width 4: 32-bit, any other: default
    ByWidthElse32, // width 2: 16-bit, any other: 32-bit
};

// What the constructor arguments of a kind decide about its ports.
struct NodeShape
{
    int inputCount = 0;  // used where the kind's row says kPortsFromArgs
    int outputCount = 0;
    int inWidth = 0;     // bytes per sample, for the width rules
    int outWidth = 0;
};

constexpr int kPortsFromArgs = -1;

// One record per node class: its type id, ports and formats, and what init does.
struct NodeKindSpec
{
    AtkNodeKind kind;
    int typeId;
    const char* className;
    int inputs;              // a count, or kPortsFromArgs
    int outputs;
    PortFormatRule inRule;
    PortFormatRule outRule;
    PortFormatRule secondInRule; // input 1 when it differs from the others (DynamicEQ), else Default = same
    bool allocatesOnInit;    // Source, Sink and Duplication allocate no buffers
};

const NodeKindSpec& nodeKindSpec(AtkNodeKind kind);
// The format a rule gives for a width.
AtkSampleFormat portFormat(PortFormatRule rule, int width);

} // namespace atk
