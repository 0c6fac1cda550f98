/*
 * Fixed lookups from a device channel to its file ids; a channel that is not listed gets 0.
 */
#include "model/DeviceFileIds.h"

#include "comm/DeviceChannels.h"

int configFileIdForChannel(int channel)
{
    switch (channel) {
    case DeviceChannel::kEqConfig:
    case DeviceChannel::kEchoCancellation:
        return 1;
    case DeviceChannel::kEffects:
        return 2;
    case DeviceChannel::kAudioToolkit:
        return 3;
    default:
        return 0;
    }
}

int descFileIdForChannel(int channel)
{
    switch (channel) {
    case DeviceChannel::kEqConfig:
    case DeviceChannel::kEchoCancellation:
        return 17;
    case DeviceChannel::kEffects:
        return 18;
    // The audio toolkit channel has a configuration id but no case here, so it gets 0 as well.
    default:
        return 0;
    }
}

int touchFileIdForChannel(int channel)
{
    return channel == DeviceChannel::kTouchDebug ? -1 : 0;
}
