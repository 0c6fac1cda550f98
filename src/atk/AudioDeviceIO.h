#pragma once

#include "atk/AudioIO.h"
#include "atk/SampleRing.h"

#include <atomic>
#include <memory>

namespace atk {

// A 16-bit stream end on the computer's default input (capture) or output
// (playback) device. The device side runs in the audio callback and the caller
// reads or writes through a ring of at least two seconds of audio.
class AudioDeviceIO : public AudioIO
{
public:
    static constexpr int kBytesPerSample = 2;
    static constexpr int kSampleRate = 44100;
    static constexpr int kFramesPerBuffer = 512;
    // The channel count may come from a device reply; anything outside is refused.
    static constexpr int kMaxChannels = 32;

    AudioDeviceIO(bool isInput, int channels);
    AudioDeviceIO(const AudioDeviceIO&) = delete;
    AudioDeviceIO& operator=(const AudioDeviceIO&) = delete;
    ~AudioDeviceIO() override;

    bool isInput() const { return m_isInput; }
    int channels() const { return m_channels; }
    int bytesPerSample() const { return kBytesPerSample; }
    int sampleRate() const { return kSampleRate; }
    // Ring elements (samples); 0 for a refused channel count.
    int ringSize() const { return m_ring.capacity(); }
    int ringBytes() const { return ringSize() * kBytesPerSample; }
    bool isOpen() const { return m_stream != nullptr; }
    bool isRunning() const { return m_running.load(); }

    // Opens the default device; a stream opened before is closed first. Virtual so
    // that a view's playback can be watched in tests without a sound card.
    virtual bool open();
    virtual void start();
    virtual void stop();
    virtual void restart();
    virtual bool close();

    int read(void* dst, int bytes) override;
    int write(const void* src, int bytes) override;

    // What one device callback of `frames` frames does; called on the audio thread.
    void onDeviceBuffer(const void* input, void* output, unsigned long frames);

protected:
    // For tests that drive the ring and callback without a device stream.
    void setRunning(bool running) { m_running.store(running); }

private:
    bool channelsValid() const { return m_channels >= 1 && m_channels <= kMaxChannels; }

    bool m_isInput = false;
    void* m_stream = nullptr; // PaStream*
    int m_channels = 0;
    SampleRing m_ring;
    std::atomic<bool> m_running{false};
};

} // namespace atk
