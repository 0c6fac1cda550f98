#pragma once

#include "devsim/DeviceFault.h"
#include "devsim/DeviceFraming.h"
#include "devsim/DeviceState.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

namespace devsim {

struct RecordedRequest
{
    Transport transport = Transport::Sync;
    quint32 channel = 0;
    quint8 seq = 0;
    QByteArray payload;
    qint64 msecs = 0; // since the device was made
};

// What the test thread and the link thread share; every field under `mutex`.
struct DeviceCore
{
    mutable QMutex mutex;
    QWaitCondition changed;
    DeviceState state;
    QVector<DeviceFault> faults;
    QVector<RecordedRequest> requests;
    QStringList rejected;           // why each dropped frame was dropped
    bool answerBadFramesWithEr = false;
    bool replayResentFrames = false; // a repeat of the last request (same seq and bytes) gets the cached reply
    int slaveFd = -1;               // the kept slave end of the pty, for the baud read-back
    QElapsedTimer clock;

    // Takes the faults that act on this request, counting them down.
    QVector<DeviceFault> takeFaults(const QByteArray& payload);
};

} // namespace devsim
