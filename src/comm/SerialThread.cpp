/*
 * Enumerates serial ports on a thread of its own, drops duplicates by normalised name and emits
 * two parallel lists, then sleeps until woken. refresh and stop set their flags under the mutex
 * that run holds from its flag check into the wait, so a request cannot fall between the two and
 * be lost.
 */
#include "comm/SerialThread.h"

#include "platform/PortNames.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QSet>

SerialThread::SerialThread(QObject* parent)
    : QThread(parent)
    , m_source(&SerialThread::systemPorts)
{
}

SerialThread::~SerialThread()
{
    stop();
}

void SerialThread::stop()
{
    {
        QMutexLocker locker(&m_mutex);
        m_abort = true;
        m_condition.wakeOne();
    }
    // run() checks the flag between ports, at the top of each cycle and after
    // every wake-up, so this returns once the current port source call is done.
    wait();
}

void SerialThread::refresh()
{
    QMutexLocker locker(&m_mutex);
    if (isRunning()) {
        m_restart = true;
        m_condition.wakeOne();
    } else {
        // No restart flag is needed here, because run() begins with a scan.
        start(QThread::LowPriority);
    }
}

void SerialThread::setPortSource(PortSource source)
{
    QMutexLocker locker(&m_mutex);
    m_source = source ? std::move(source) : PortSource(&SerialThread::systemPorts);
}

// Returns a copy, so setPortSource can replace the source while the old one is still being called;
// the new one counts from the next scan.
SerialThread::PortSource SerialThread::currentSource()
{
    QMutexLocker locker(&m_mutex);
    return m_source;
}

QList<SerialThread::PortEntry> SerialThread::systemPorts()
{
    QList<PortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
        ports.append({info.description(), info.systemLocation()});
    // Asked anew each time: a link that went away leaves the list, one that came back returns.
    for (const QString& path : PortNames::extraPortPaths()) {
        if (QFileInfo::exists(path))
            ports.append({QString(), path});
    }
    return ports;
}

QString SerialThread::normalisedPortName(const QString& name)
{
    return PortNames::normalised(name);
}

bool SerialThread::samePort(const QString& a, const QString& b)
{
    return PortNames::same(a, b);
}

void SerialThread::run()
{
    while (!m_abort) {
        QStringList texts;
        QStringList names;
        QSet<QString> seen;
        const QList<PortEntry> ports = currentSource()();
        for (const PortEntry& port : ports) {
            if (m_restart)
                break;
            if (m_abort)
                return;
            const QString name = normalisedPortName(port.portName);
            // Entries that normalise to the same name are listed once, with the first one's
            // description. systemPorts puts enumerated ports first, so their description wins over
            // the empty one of an extra path.
            if (name.isEmpty() || seen.contains(name))
                continue;
            seen.insert(name);
            texts.append(QStringLiteral("%1(%2)").arg(port.description, name));
            names.append(name);
        }
        if (m_abort)
            return;
        if (!m_restart)
            emit initSerialsInfo(texts, names);

        QMutexLocker locker(&m_mutex);
        // A refresh made during the scan or just after the emit skips the sleep, and the next
        // cycle scans at once.
        if (!m_restart && !m_abort)
            m_condition.wait(&m_mutex);
        m_restart = false;
    }
}
