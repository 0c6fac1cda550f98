#include "model/DeviceFileIds.h"

int configFileIdForChannel(int channel)
{
    switch (channel) {
    case 5:
    case 8:
        return 1;
    case 6:
        return 2;
    case 17:
        return 3;
    default:
        return 0;
    }
}

int descFileIdForChannel(int channel)
{
    switch (channel) {
    case 5:
    case 8:
        return 17;
    case 6:
        return 18;
    default:
        return 0;
    }
}

int touchFileIdForChannel(int channel)
{
    return channel == 10 ? -1 : 0;
}
