#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QFileSystemWatcher;
class QTimer;

// Notices serial devices being plugged in or removed, in place of the Windows device
// notifications: watches the device directories, and after a burst of changes has
// settled compares the port list with the last one. A different list emits
// serialDevicesChanged (connected to the port lister's refresh).
class DeviceChangeWatcher : public QObject
{
    Q_OBJECT
public:
    using PortLister = std::function<QStringList()>;

    static constexpr int kSettleMs = 400;
    static constexpr int kRecheckMs = 2000;

    // Watches the device directories, "/dev/pts" and the directories of the extra
    // ports (PortNames::watchedDirectories) and lists ports with PortNames::systemPortNames.
    explicit DeviceChangeWatcher(QObject* parent = nullptr);
    DeviceChangeWatcher(const QStringList& directories, PortLister lister, int settleMs, QObject* parent = nullptr);

    // The Windows message that announces a device arrival or removal
    // (WM_DEVICECHANGE with DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE).
    static bool isSerialDeviceChangeMsg(const QByteArray& eventType, quint32 message, quintptr wParam);

    QStringList lastPorts() const { return m_lastPorts; }

signals:
    void serialDevicesChanged();

private:
    void onDirectoryChanged();
    void comparePorts();

    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
    PortLister m_lister;
    QStringList m_lastPorts;
};
