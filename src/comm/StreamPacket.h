#pragma once

#include <QByteArray>
#include <memory>

// Element of the raw-data and remote-command queues.
struct StreamPacket
{
    static constexpr int kRemoteCommandStream = 10;

    int stream = 0; // raw-data stream 0..7, or kRemoteCommandStream
    std::shared_ptr<QByteArray> data;
};
