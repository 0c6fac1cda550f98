#pragma once

#include "comm/SerialLinkWorker.h"

// Worker of the Bluetooth serial transport: light packets (length, channel,
// sequence, data) with no synchronisation bytes and no checksum.
class BluetoothSerialThread : public SerialLinkWorker
{
    Q_OBJECT
public:
    BluetoothSerialThread(std::shared_ptr<TransportQueues> queues, const CommTiming& timing);

protected:
    void packetRejected() override;
};
