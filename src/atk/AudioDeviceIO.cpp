/*
 * Connects one direction of the default audio device to the program through a ring buffer of
 * 16-bit samples. PortAudio calls the stream callback, which fills the ring for an input or drains
 * it for an output, while read() and write() work on the other side of the ring. The order is
 * open(), start(), then transfers, then stop() or close(); the atomic running flag decides whether
 * read() and write() touch the ring at all.
 */
#include "atk/AudioDeviceIO.h"

#include <QDebug>

#include <portaudio.h>

#include <algorithm>
#include <cstring>

namespace atk {

namespace {

int ringElementsFor(int channels)
{
    if (channels < 1 || channels > AudioDeviceIO::kMaxChannels)
        return 0;
    // Room for two seconds of interleaved samples: with two channels, four times the sample rate.
    return AudioDeviceIO::kSampleRate * channels * 2;
}

int streamCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* userData)
{
    // userData is the object passed to Pa_OpenStream, so it must outlive the stream; the
    // destructor closes the stream for that reason.
    static_cast<AudioDeviceIO*>(userData)->onDeviceBuffer(input, output, frames);
    return paContinue;
}

} // namespace

AudioDeviceIO::AudioDeviceIO(bool isInput, int channels)
    : m_isInput(isInput), m_channels(channels), m_ring(ringElementsFor(channels))
{
}

AudioDeviceIO::~AudioDeviceIO()
{
    close();
}

bool AudioDeviceIO::open()
{
    // Reopening drops the earlier stream first, and leaves m_stream null if a later step fails, so
    // start() and stop() then do nothing.
    close();
    if (!channelsValid()) {
        qDebug() << "audio channels out of range:" << m_channels;
        return false;
    }
    const PaDeviceIndex device = m_isInput ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    qDebug().noquote().nospace() << (m_isInput ? "default device: " : "default output devcie: ") << device;
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info)
        return false;
    qDebug().noquote().nospace() << "  name: " << info->name;

    PaStreamParameters params;
    std::memset(&params, 0, sizeof params);
    params.device = device;
    params.channelCount = m_channels;
    params.sampleFormat = paInt16;
    params.suggestedLatency = m_isInput ? info->defaultHighInputLatency : info->defaultHighOutputLatency;
    params.hostApiSpecificStreamInfo = nullptr;

    PaStream* stream = nullptr;
    // Passing null for the opposite direction makes the stream one-way.
    const PaError err = Pa_OpenStream(&stream, m_isInput ? &params : nullptr, m_isInput ? nullptr : &params,
                                      kSampleRate, kFramesPerBuffer, paClipOff, &streamCallback, this);
    if (err != paNoError) {
        if (!m_isInput)
            qDebug().noquote().nospace() << "open output failed: err " << err;
        return false;
    }
    m_stream = stream;
    // Samples left from an earlier stream must not reach the new one.
    m_ring.flush();
    return true;
}

void AudioDeviceIO::start()
{
    if (!m_stream)
        return;
    Pa_StartStream(static_cast<PaStream*>(m_stream));
    m_running.store(true);
}

void AudioDeviceIO::stop()
{
    if (!m_stream)
        return;
    // Callers see the end stopped before the ring is emptied under them.
    m_running.store(false);
    Pa_StopStream(static_cast<PaStream*>(m_stream));
    m_ring.flush();
}

void AudioDeviceIO::restart()
{
    // An end that was not running stays stopped.
    if (!m_running.load())
        return;
    stop();
    start();
}

bool AudioDeviceIO::close()
{
    if (!m_stream)
        return true;
    auto* stream = static_cast<PaStream*>(m_stream);
    Pa_StopStream(stream);
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
    m_stream = nullptr;
    m_running.store(false);
    return true;
}

int AudioDeviceIO::read(void* dst, int bytes)
{
    if (!m_running.load() || !dst || bytes <= 0)
        return 0;
    // The byte count is rounded down to whole samples, and the result is what the ring delivered,
    // converted back to bytes.
    const int samples = m_ring.read(static_cast<int16_t*>(dst), bytes / kBytesPerSample, m_channels);
    return samples * kBytesPerSample;
}

int AudioDeviceIO::write(const void* src, int bytes)
{
    // A stopped end reports everything as written and discards it, so a producer that loops until
    // its data is taken does not stall.
    if (!m_running.load())
        return bytes;
    if (!src || bytes <= 0)
        return 0;
    const int samples = m_ring.write(static_cast<const int16_t*>(src), bytes / kBytesPerSample, m_channels);
    return samples * kBytesPerSample;
}

void AudioDeviceIO::onDeviceBuffer(const void* input, void* output, unsigned long frames)
{
    // The cap of 1048576 frames keeps the conversion to int and the product with the channel count
    // in range.
    const int wanted = int(std::min<unsigned long>(frames, 1ul << 20)) * m_channels;
    if (m_isInput) {
        if (input)
            m_ring.write(static_cast<const int16_t*>(input), wanted, m_channels);
        return;
    }
    if (!output)
        return;
    auto* out = static_cast<int16_t*>(output);
    // For 512 frames on two channels wanted is 1024; if the ring yields 1000, the last 24 samples
    // are zeroed.
    const int got = m_ring.read(out, wanted, m_channels);
    // An underflow plays silence, not whatever the device buffer held.
    if (got < wanted)
        std::memset(out + got, 0, size_t(wanted - got) * sizeof(int16_t));
}

} // namespace atk
