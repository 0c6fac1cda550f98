#pragma once

// The frame channels of the device, by what they carry, and the markers the tool uses
// in their place. The one list: code names these, never the numbers.
namespace DeviceChannel {

constexpr int kEqConfig = 5;           // EQ configuration family (and its module panels)
constexpr int kEffects = 6;            // audio effect modules
constexpr int kEchoCancellation = 8;   // call echo cancellation
constexpr int kRecord = 9;             // fixed-length recording
constexpr int kTouchDebug = 10;        // touch keys
constexpr int kIoTest = 11;            // IO pins
constexpr int kAudioToolkit = 17;      // audio-toolkit processing graph
constexpr int kConfigFileWrite = 18;   // flash writes of a configuration file (threaded links)
constexpr int kVarRecord = 19;         // variable-length recording
constexpr int kMicrophone = 32;        // microphone test (mic_dut, mic_spk)

// Not channels on the wire: the multi-channel form, the mic_spk choice of the channel
// selection, and the channel of a reopen command (it belongs to no channel).
constexpr int kMultiChannel = 0x0FFFEEEE;
constexpr int kMicSpkChoice = static_cast<int>(0xFFFF0020u);
constexpr int kNoChannel = -1;

// The channels whose window is an effect view (EQ configuration, effects, echo cancellation).
constexpr bool isEffectChannel(int channel)
{
    return channel == kEqConfig || channel == kEffects || channel == kEchoCancellation;
}

} // namespace DeviceChannel
