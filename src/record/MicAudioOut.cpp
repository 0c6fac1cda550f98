/*
 * Builds a factory that makes a new atk::AudioDeviceIO on each call.
 */
#include "record/MicAudioOut.h"

#include "atk/AudioDeviceIO.h"

MicAudioOutFactory defaultMicAudioOutFactory()
{
    return [](int channels) { return std::make_shared<atk::AudioDeviceIO>(false, channels); };
}
