/*
 * Joins the asynchronous splitter to the serial worker and logs its traffic.
 */
#include "comm/PhySerialThread.h"

#include "comm/AsyncSplitter.h"

#include <QDebug>

PhySerialThread::PhySerialThread(std::shared_ptr<TransportQueues> queues, const CommTiming& timing)
    : SerialLinkWorker(std::move(queues), timing, std::make_unique<AsyncSplitter>())
{
}

// Only logs: the link stays open, unlike in the proxy worker.
void PhySerialThread::packetRejected()
{
    qDebug() << "recv invalid packet: checksum mismatch";
}

void PhySerialThread::logIncoming(const QByteArray& bytes)
{
    qDebug().noquote() << "recv:" << bytes.toHex(' ');
}
