/*
 * Reports when the list of serial ports has changed. Directory events start a short settle timer
 * and a slower timer runs all the time; both lead to the same comparison with the last known list,
 * which alone decides whether the signal is sent. A separate static test recognises the Windows
 * messages for device arrival and removal.
 */
#include "platform/DeviceChangeWatcher.h"

#include "platform/PortNames.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

constexpr quint32 kWmDeviceChange = 537;
constexpr quintptr kDbtDeviceArrival = 0x8000;
constexpr quintptr kDbtDeviceRemoveComplete = 0x8004;

} // namespace

DeviceChangeWatcher::DeviceChangeWatcher(QObject* parent)
    : DeviceChangeWatcher(PortNames::watchedDirectories(), PortNames::systemPortNames, kSettleMs, parent)
{
    // A directory event can be missed (a link replaced in place, a directory made
    // later): the list is also compared now and then.
    auto* recheck = new QTimer(this);
    recheck->setInterval(kRecheckMs);
    connect(recheck, &QTimer::timeout, this, &DeviceChangeWatcher::comparePorts);
    recheck->start();
}

// Takes directories, lister and delay from outside and sets up no periodic check; that belongs to
// the other constructor.
DeviceChangeWatcher::DeviceChangeWatcher(const QStringList& directories, PortLister lister, int settleMs,
                                         QObject* parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_settle(new QTimer(this)),
      m_lister(std::move(lister))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(settleMs);
    connect(m_settle, &QTimer::timeout, this, &DeviceChangeWatcher::comparePorts);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceChangeWatcher::onDirectoryChanged);
    for (const QString& dir : directories) {
        // A directory that does not exist yet is not watched, and nothing here adds it later.
        if (QDir(dir).exists())
            m_watcher->addPath(dir);
    }
    // The starting list is taken now, so ports already present are not reported as a change.
    if (m_lister)
        m_lastPorts = m_lister();
}

bool DeviceChangeWatcher::isSerialDeviceChangeMsg(const QByteArray& eventType, quint32 message, quintptr wParam)
{
    if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
        return false;
    return message == kWmDeviceChange && (wParam == kDbtDeviceArrival || wParam == kDbtDeviceRemoveComplete);
}

// Starting a running timer restarts it, so a burst of events leads to one comparison, settleMs
// after the last of them.
void DeviceChangeWatcher::onDirectoryChanged()
{
    // udev creates and renames several nodes per device: wait until it settles.
    m_settle->start();
}

void DeviceChangeWatcher::comparePorts()
{
    if (!m_lister)
        return;
    const QStringList ports = m_lister();
    if (ports == m_lastPorts)
        return;
    // Stored before the signal, so a slot that leads back here compares with the new list and does
    // not signal again.
    m_lastPorts = ports;
    emit serialDevicesChanged();
}
