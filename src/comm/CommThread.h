#pragma once

#include "comm/BlockingQueue.h"
#include "comm/CommCmdResultTy.h"
#include "comm/CommCmdTy.h"
#include "comm/CommTiming.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CommCmd;
class CommTransport;
class OpenPortCommCmd;
class QSerialPort;

// The one thread that talks to the device. Takes one command at a time from its
// queue, runs it on the transport latched at the last open and reports exactly
// one result for it. Without a transport flag it works the synchronous serial
// link on its own port; with one it drives a threaded transport made at the open.
class CommThread : public QThread
{
    Q_OBJECT
public:
    enum class Transport { Sync, Bluetooth, Async, Proxy };
    // Makes the threaded transport of a mode at an open; nullptr when the mode
    // is not available (the open then fails).
    using TransportFactory = std::function<std::unique_ptr<CommTransport>(Transport, CommThread*)>;

    explicit CommThread(QObject* parent = nullptr);
    // Stops and joins the thread.
    ~CommThread() override;

    // GUI thread. An open first discards every command still queued.
    void pushCommand(std::shared_ptr<CommCmd> command);

    // GUI thread. Bluetooth wins over asynchronous, asynchronous over proxy.
    void setBluetoothSerial(bool on);
    void setAsyncSerial(bool on);
    void setProxyMode(bool on);
    bool bluetoothSerial() const;
    bool asyncSerial() const;
    bool proxyMode() const;
    // The transport the flags select now; an open latches it.
    Transport selectedTransport() const;
    static QString transportName(Transport transport);

    void setTransportFactory(TransportFactory factory);
    // What new command threads start with (the threaded transports register it).
    static void setDefaultTransportFactory(TransportFactory factory);

    // Ends the thread after the command in progress; queued commands are dropped
    // and get no result. Follow with wait().
    void stop();

    // Command thread: for the transports.
    uint8_t nextSequence() { return ++m_sequence; }
    const CommTiming& timing() const { return m_timing; }

signals:
    void infoBeginCommand(CommCmdTy type, std::shared_ptr<CommCmd> command);
    void infoResult(CommCmdResultTy result, std::shared_ptr<CommCmd> command);

protected:
    void run() override;

private:
    CommCmdResultTy execute(CommCmd& command);
    CommCmdResultTy open(OpenPortCommCmd& command);
    QSerialPort* syncPort();
    // Closes the own port and stops any threaded transport, so that whatever
    // opens next finds the device free.
    void closeLink();

    BlockingQueue<std::shared_ptr<CommCmd>> m_commandQueue;
    std::atomic<unsigned> m_flags{0};
    std::atomic<bool> m_stopping{false};
    QMutex m_factoryMutex;
    TransportFactory m_factory;
    const CommTiming m_timing;

    // Command thread only.
    Transport m_latched = Transport::Sync;
    std::unique_ptr<CommTransport> m_transport;
    std::unique_ptr<QSerialPort> m_port;
    uint8_t m_sequence = 0;
    QString m_portName;
    int m_baudRate = 0;
};
