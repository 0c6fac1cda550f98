/*
 * Builds a WAV header in steps: init() stores the format, setDataSize() enters the length and
 * bytes() writes the fields in file order. init() zeroes both sizes, so it has to come before
 * setDataSize().
 */
#include "values/WavHeader.h"

#include "platform/ByteWriter.h"

void WavHeader::init(int channels, int sampleRate, int bitsPerSample)
{
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    m_riffSize = 0;
    m_dataSize = 0;
}

void WavHeader::setDataSize(uint32_t dataSize)
{
    m_dataSize = dataSize;
    // 1000 data bytes give a RIFF size of 1036; above kMaxDataSize the unsigned sum wraps.
    m_riffSize = dataSize + kRiffOverhead;
}

QByteArray WavHeader::bytes() const
{
    QByteArray out;
    out.reserve(kSize);
    ByteWriter w(&out);
    // Signed divisions truncating toward zero, as the fields are defined.
    const int64_t byteRate = int64_t(m_sampleRate) * m_channels * m_bitsPerSample / 8;
    // Stereo 16-bit at 48000 Hz gives a block of 4 bytes and a byte rate of 192000.
    const int blockAlign = m_channels * m_bitsPerSample / 8;
    w.bytes("RIFF", 4);
    w.u32(m_riffSize);
    w.bytes("WAVE", 4);
    w.bytes("fmt ", 4);
    // Length of the six format fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    w.u32(16);
    w.u16(1); // PCM
    w.u16(uint16_t(m_channels));
    w.u32(uint32_t(m_sampleRate));
    w.u32(uint32_t(byteRate));
    w.u16(uint16_t(blockAlign));
    w.u16(uint16_t(m_bitsPerSample));
    w.bytes("data", 4);
    w.u32(m_dataSize);
    return out;
}

QByteArray makeWavHeader(int channels, int sampleRate, int bitsPerSample)
{
    WavHeader header;
    header.init(channels, sampleRate, bitsPerSample);
    // Both size fields are still 0 here.
    return header.bytes();
}
