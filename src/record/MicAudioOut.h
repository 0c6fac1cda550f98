#pragma once

#include <functional>
#include <memory>

namespace atk {
class AudioDeviceIO;
}

// Makes the playback end of the microphone views for a stream of `channels`
// channels. Production gives the default output device; tests hand in a recorder.
using MicAudioOutFactory = std::function<std::shared_ptr<atk::AudioDeviceIO>(int channels)>;

MicAudioOutFactory defaultMicAudioOutFactory();
