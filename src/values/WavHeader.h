#pragma once

#include <QByteArray>
#include <cstdint>

// The canonical 44-byte RIFF/WAVE header of uncompressed PCM, little-endian.
class WavHeader
{
public:
    static constexpr int kSize = 44;
    // The RIFF size field counts the 36 header bytes after it besides the data.
    static constexpr uint32_t kRiffOverhead = 36;
    static constexpr uint32_t kMaxDataSize = 0xFFFFFFFFu - kRiffOverhead;

    // Fills every field; both size fields are 0 until setDataSize.
    void init(int channels, int sampleRate, int bitsPerSample);
    // Data size, and RIFF size = data size + 36. Sizes above kMaxDataSize do not fit.
    void setDataSize(uint32_t dataSize);

    QByteArray bytes() const;

private:
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    uint32_t m_riffSize = 0;
    uint32_t m_dataSize = 0;
};

// The header of WavHeader::init as bytes.
QByteArray makeWavHeader(int channels, int sampleRate, int bitsPerSample);
