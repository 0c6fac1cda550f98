/*
 * Passes each call straight on to the command thread object and keeps no state of its own. Nothing
 * is checked here, so the thread pointer has to be valid for every call, the const queries
 * included.
 */
#include "model/CommThreadSink.h"

#include "comm/CommCmd.h"
#include "comm/CommThread.h"

void CommThreadSink::pushCommand(std::shared_ptr<CommCmd> command)
{
    m_thread->pushCommand(std::move(command));
}

void CommThreadSink::setBluetoothSerial(bool on)
{
    m_thread->setBluetoothSerial(on);
}

void CommThreadSink::setAsyncSerial(bool on)
{
    m_thread->setAsyncSerial(on);
}

void CommThreadSink::setProxyMode(bool on)
{
    m_thread->setProxyMode(on);
}

bool CommThreadSink::isBluetoothSerial() const
{
    return m_thread->bluetoothSerial();
}

bool CommThreadSink::isAsyncSerial() const
{
    return m_thread->asyncSerial();
}

bool CommThreadSink::isProxyMode() const
{
    return m_thread->proxyMode();
}
