#pragma once

// Shared by the microphone view tests: a playback end that records what it is told, a
// controller whose microphone information a test answers, and the command capture.
#include "atk/AudioDeviceIO.h"
#include "support/CtrlTestModel.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

namespace mictest {

constexpr int kMicChannel = 32;

// Never opens a device: counts the calls and keeps every byte written.
class RecordingAudioOut : public atk::AudioDeviceIO
{
public:
    explicit RecordingAudioOut(int channels) : atk::AudioDeviceIO(false, channels) {}

    bool open() override { ++opens; return true; }
    void start() override { ++starts; running = true; }
    void stop() override { ++stops; running = false; }
    void restart() override { ++restarts; }
    bool close() override { ++closes; running = false; return true; }
    int write(const void* src, int bytes) override
    {
        written.append(static_cast<const char*>(src), bytes);
        ++writes;
        return bytes;
    }

    QByteArray written;
    int opens = 0, starts = 0, stops = 0, restarts = 0, closes = 0, writes = 0;
    bool running = false;
};

// The factory a view gets: every output it makes is kept for the test.
struct AudioOuts
{
    std::vector<std::shared_ptr<RecordingAudioOut>> made;
    std::vector<int> channels;
    auto factory()
    {
        return [this](int ch) -> std::shared_ptr<atk::AudioDeviceIO> {
            auto out = std::make_shared<RecordingAudioOut>(ch);
            made.push_back(out);
            channels.push_back(ch);
            return out;
        };
    }
    RecordingAudioOut* last() const { return made.empty() ? nullptr : made.back().get(); }
};

// The ten words of the information answer, in reply order.
struct Info
{
    int analogMask = 0x3, digitalMask = 0x1, channelCount = 1, reserved = 0, rateMask = 0x188, rate = 44100,
        micGainMax = 30, micGain = 10, dacGainMax = 20, dacGain = 5;
    std::vector<int> words() const
    {
        return {analogMask, digitalMask, channelCount, reserved, rateMask, rate, micGainMax, micGain, dacGainMax,
                dacGain};
    }
};

class MicTestModel : public CtrlTestModel
{
public:
    void answerInfo(const Info& info) { onMicDutInfo(kMicChannel, info.words()); }

    // Hands every queued command to the "device" and answers it; returns their
    // payloads in order, in hex.
    QStringList drain()
    {
        QStringList out;
        for (int guard = 0; inFlight() > 0 && guard < 200; ++guard) {
            out << QString::fromLatin1(payloadOf(lastPushed()).toHex());
            completeInFlight();
        }
        return out;
    }
};

// A package of 16-bit samples all of value v, alternating in sign when square is set.
inline QByteArray pcm(int samples, int v, bool square)
{
    QByteArray b;
    for (int i = 0; i < samples; ++i) {
        const int s = square && (i & 1) ? -v : v;
        b.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF));
    }
    return b;
}

} // namespace mictest
