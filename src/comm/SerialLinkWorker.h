#pragma once

#include "comm/TransportWorker.h"

#include <memory>

class QSerialPort;

// A transport worker on a serial port: name and baud rate (all directions) are
// set, the port is opened read-write; a reopen closes it and opens it again with
// the remembered settings. The port is made on the worker thread at the first
// open and destroyed there at the stop.
class SerialLinkWorker : public TransportWorker
{
    Q_OBJECT
public:
    SerialLinkWorker(std::shared_ptr<TransportQueues> queues, const CommTiming& timing,
                     std::unique_ptr<PacketSplitter> splitter);
    ~SerialLinkWorker() override;

protected:
    bool openLink(const QString& name, int baudRate) override;
    bool reopenLink() override;
    void closeLink() override;
    QIODevice* link() const override;

private:
    bool openPort();

    std::unique_ptr<QSerialPort> m_port;
    QString m_portName;
    int m_baudRate = 0;
};
