#pragma once

namespace atk {

// The sample format of one node port.
struct AtkSampleFormat
{
    int bytesPerSample = 2;
    int channels = 1;
    int formatCode = 0;

    // Bytes of one interleaved frame.
    int frameBytes() const { return bytesPerSample * channels; }

    friend bool operator==(const AtkSampleFormat& a, const AtkSampleFormat& b)
    {
        return a.bytesPerSample == b.bytesPerSample && a.channels == b.channels && a.formatCode == b.formatCode;
    }
    friend bool operator!=(const AtkSampleFormat& a, const AtkSampleFormat& b) { return !(a == b); }
};

// 16-bit and 32-bit stereo, the two formats the kinds set; a port left alone keeps the default.
constexpr AtkSampleFormat kFormatS16{2, 2, 0};
constexpr AtkSampleFormat kFormatS32{4, 2, 2};
constexpr AtkSampleFormat kFormatDefault{2, 1, 0};

} // namespace atk
