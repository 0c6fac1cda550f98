#include "comm/BluetoothSerialThread.h"

#include "comm/BluetoothSplitter.h"

#include <QDebug>

BluetoothSerialThread::BluetoothSerialThread(std::shared_ptr<TransportQueues> queues, const CommTiming& timing)
    : SerialLinkWorker(std::move(queues), timing, std::make_unique<BluetoothSplitter>())
{
}

void BluetoothSerialThread::packetRejected()
{
    // A length byte below the header's own size: skipped byte by byte.
    qDebug() << "bluetooth: bad packet length, byte dropped";
}
