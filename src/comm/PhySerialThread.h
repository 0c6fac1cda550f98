#pragma once

#include "comm/SerialLinkWorker.h"

// Worker of the asynchronous serial transport: frames start with 5A AA A5 and
// carry a CRC-16; the stream is re-synchronised on the start bytes, so noise and
// lost bytes cost only the frames they hit.
class PhySerialThread : public SerialLinkWorker
{
    Q_OBJECT
public:
    PhySerialThread(std::shared_ptr<TransportQueues> queues, const CommTiming& timing);

protected:
    void packetRejected() override;
    void logIncoming(const QByteArray& bytes) override;
};
