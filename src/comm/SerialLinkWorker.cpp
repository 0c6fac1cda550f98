/*
 * Gives the base worker a serial port as its link. openLink stores the name and baud rate,
 * openPort applies them, and reopenLink relies on the stored values.
 */
#include "comm/SerialLinkWorker.h"

#include "comm/PacketSplitter.h"

#include <QDebug>
#include <QSerialPort>

SerialLinkWorker::SerialLinkWorker(std::shared_ptr<TransportQueues> queues, const CommTiming& timing,
                                   std::unique_ptr<PacketSplitter> splitter)
    : TransportWorker(std::move(queues), timing, std::move(splitter))
{
}

SerialLinkWorker::~SerialLinkWorker() = default;

bool SerialLinkWorker::openLink(const QString& name, int baudRate)
{
    if (!m_port) {
        m_port = std::make_unique<QSerialPort>();
        // Connected once per port object, so opening again does not make on_readReady run twice
        // for each arrival.
        connect(m_port.get(), &QSerialPort::readyRead, this, &SerialLinkWorker::on_readReady);
    }
    m_port->close();
    m_portName = name;
    m_baudRate = baudRate;
    return openPort();
}

bool SerialLinkWorker::reopenLink()
{
    if (!m_port)
        return false;
    m_port->close();
    return openPort();
}

void SerialLinkWorker::closeLink()
{
    if (m_port && m_port->isOpen())
        m_port->close();
    // From here on link() returns null and reopenLink fails until the next openLink makes a new
    // port.
    m_port.reset();
}

QIODevice* SerialLinkWorker::link() const
{
    return m_port.get();
}

bool SerialLinkWorker::openPort()
{
    m_port->setPortName(m_portName);
    m_port->setBaudRate(m_baudRate, QSerialPort::AllDirections);
    if (m_port->open(QIODevice::ReadWrite))
        return true;
    qDebug() << "open" << m_portName << "failed:" << m_port->errorString();
    return false;
}
