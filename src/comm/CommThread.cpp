/*
 * Runs device commands one at a time on its own thread. Callers fill the queue through pushCommand
 * and stop; run pops a command, announces it, executes it and reports the result. The transport
 * flags may change whenever a caller likes, but only open latches them, so the commands between
 * two opens stay on one link. That link is either the serial port held here or a transport made by
 * the factory, and both are created, used and destroyed inside run.
 */
#include "comm/CommThread.h"

#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommMetaTypes.h"
#include "comm/CommTransport.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSerialPort>

namespace {

constexpr unsigned kBluetoothFlag = 1u;
constexpr unsigned kAsyncFlag = 2u;
constexpr unsigned kProxyFlag = 4u;

// Function-local statics are built on first use, so a factory registered during static
// initialisation finds both the mutex and the slot ready.
QMutex& defaultFactoryMutex()
{
    static QMutex mutex;
    return mutex;
}

CommThread::TransportFactory& defaultFactory()
{
    static CommThread::TransportFactory factory;
    return factory;
}

// Sets `set` and clears `clear` in one step, so a reader never sees half a change.
void updateFlags(std::atomic<unsigned>& flags, unsigned set, unsigned clear)
{
    unsigned old = flags.load();
    // A failed exchange reloads old, so the new value is worked out again from the latest flags.
    // With flags 4, set 2 and clear 1 the result is 6.
    while (!flags.compare_exchange_weak(old, (old & ~clear) | set)) {
    }
}

} // namespace

CommThread::CommThread(QObject* parent)
    : QThread(parent)
    , m_timing(CommTiming::current())
{
    registerCommMetaTypes();
    QMutexLocker locker(&defaultFactoryMutex());
    // This is a copy: a default registered later reaches only threads constructed after it.
    m_factory = defaultFactory();
}

CommThread::~CommThread()
{
    // run uses the queue and the other members, so the thread has to be joined before they are
    // destroyed.
    stop();
    wait();
}

void CommThread::pushCommand(std::shared_ptr<CommCmd> command)
{
    if (!command || m_stopping)
        return;
    if (command->kind() == CommCmdKind::OpenPort)
        m_commandQueue.clear();
    m_commandQueue.push(std::move(command));
}

void CommThread::setBluetoothSerial(bool on)
{
    // The proxy flag is left alone. With proxy on (4), switching Bluetooth on gives 5 and selects
    // Bluetooth; switching it off gives 4 and selects proxy again.
    if (on)
        updateFlags(m_flags, kBluetoothFlag, kAsyncFlag);
    else
        updateFlags(m_flags, 0, kBluetoothFlag);
}

void CommThread::setAsyncSerial(bool on)
{
    if (on)
        updateFlags(m_flags, kAsyncFlag, kBluetoothFlag);
    else
        updateFlags(m_flags, 0, kAsyncFlag);
}

void CommThread::setProxyMode(bool on)
{
    // Both directions clear the two serial flags, so switching the proxy off from 6 gives 0, the
    // synchronous link, and not asynchronous.
    updateFlags(m_flags, on ? kProxyFlag : 0, kBluetoothFlag | kAsyncFlag | (on ? 0 : kProxyFlag));
}

bool CommThread::bluetoothSerial() const { return m_flags.load() & kBluetoothFlag; }
bool CommThread::asyncSerial() const { return m_flags.load() & kAsyncFlag; }
bool CommThread::proxyMode() const { return m_flags.load() & kProxyFlag; }

CommThread::Transport CommThread::selectedTransport() const
{
    // One load serves all three tests, so the answer comes from a single state of the flags.
    const unsigned flags = m_flags.load();
    if (flags & kBluetoothFlag)
        return Transport::Bluetooth;
    if (flags & kAsyncFlag)
        return Transport::Async;
    if (flags & kProxyFlag)
        return Transport::Proxy;
    return Transport::Sync;
}

QString CommThread::transportName(Transport transport)
{
    switch (transport) {
    case Transport::Sync:
        return QStringLiteral("sync");
    case Transport::Bluetooth:
        return QStringLiteral("bluetooth");
    case Transport::Async:
        return QStringLiteral("async");
    case Transport::Proxy:
        return QStringLiteral("proxy");
    }
    return QString();
}

void CommThread::setTransportFactory(TransportFactory factory)
{
    QMutexLocker locker(&m_factoryMutex);
    m_factory = std::move(factory);
}

void CommThread::setDefaultTransportFactory(TransportFactory factory)
{
    QMutexLocker locker(&defaultFactoryMutex());
    defaultFactory() = std::move(factory);
}

void CommThread::stop()
{
    // The flag goes first: a loop woken by the empty entry before the flag was set would go back
    // to waiting in pop.
    m_stopping = true;
    // An empty entry wakes the loop; the flag ends it even if an open cleared the queue.
    m_commandQueue.push(nullptr);
}

void CommThread::run()
{
    while (!m_stopping) {
        std::shared_ptr<CommCmd> command = m_commandQueue.pop();
        // An empty entry only leads back to the loop condition. A command popped after stop is
        // dropped here without either signal.
        if (!command || m_stopping)
            continue;
        emit infoBeginCommand(command->type(), command);
        const CommCmdResultTy result = execute(*command);
        emit infoResult(result, command);
    }
    closeLink();
    // The port belongs to this thread: it goes with it.
    m_port.reset();
}

QSerialPort* CommThread::syncPort()
{
    // Made at the first command, never before: the thread may start before the application object.
    if (!m_port)
        m_port = std::make_unique<QSerialPort>();
    return m_port.get();
}

void CommThread::closeLink()
{
    if (m_port && m_port->isOpen())
        m_port->close();
    if (m_transport) {
        m_transport->stop();
        m_transport.reset();
    }
}

CommCmdResultTy CommThread::open(OpenPortCommCmd& command)
{
    // The old link goes first, because the new one may need the same device.
    closeLink();
    // Latched before anything can fail, so after a failed open later commands are still judged by
    // the mode that was tried.
    m_latched = selectedTransport();
    qDebug() << "open" << command.portName() << command.baudRate() << "on the" << transportName(m_latched)
             << "link";
    if (m_latched == Transport::Sync) {
        // Kept for a later reopen, which takes its name and rate from here.
        m_portName = command.portName();
        m_baudRate = command.baudRate();
        return command.handleCommand(syncPort(), this);
    }
    TransportFactory factory;
    {
        // The factory is copied under the lock and called outside it, so a slow factory does not
        // block setTransportFactory.
        QMutexLocker locker(&m_factoryMutex);
        factory = m_factory;
    }
    m_transport = factory ? factory(m_latched, this) : nullptr;
    if (!m_transport) {
        qDebug() << "no" << transportName(m_latched) << "transport available";
        return CCRT_OpenPortFailed;
    }
    return m_transport->open(command.portName(), command.baudRate());
}

CommCmdResultTy CommThread::execute(CommCmd& command)
{
    switch (command.kind()) {
    case CommCmdKind::OpenPort:
        return open(static_cast<OpenPortCommCmd&>(command));
    case CommCmdKind::Noop:
        // Runs whatever transport is latched and does not create a port, so the handler gets null
        // until a synchronous command has made one.
        return command.handleCommand(m_port.get(), this);
    default:
        break;
    }

    if (m_latched == Transport::Sync) {
        QSerialPort* port = syncPort();
        if (command.kind() == CommCmdKind::ReOpenPort) {
            // The port is closed before it is set up again, so name and rate apply when it is next
            // opened.
            port->close();
            port->setPortName(m_portName);
            port->setBaudRate(m_baudRate, QSerialPort::AllDirections);
        }
        return command.handleCommand(port, this);
    }

    // The transport of the last open; a failed open leaves it in place until the next one.
    if (!m_transport)
        return command.kind() == CommCmdKind::ReOpenPort ? CCRT_ReOpenPortFailed : CCRT_Timeout;
    if (command.kind() == CommCmdKind::ReOpenPort)
        return m_transport->reopen();
    return m_transport->send(command);
}
