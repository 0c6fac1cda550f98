#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// Lists the serial ports present on the machine and reports them; sleeps between
// refreshes. A refresh during a scan abandons that scan unreported and starts anew.
class SerialThread : public QThread
{
    Q_OBJECT
public:
    struct PortEntry
    {
        QString description;
        QString portName;
    };
    using PortSource = std::function<QList<PortEntry>()>;

    explicit SerialThread(QObject* parent = nullptr);
    ~SerialThread() override;
    // Ends the thread once the current port scan returns, and waits for it.
    void stop();

    // Asks for a new list: starts the thread (low priority) or wakes it.
    void refresh();

    // Replaces where the ports come from (tests, platforms without enumeration).
    // The source runs on this thread, outside the lock; it must return promptly.
    void setPortSource(PortSource source);

    // The ports of QSerialPortInfo, plus the existing device paths listed in
    // SONARK_EXTRA_PORTS (colon-separated; pseudo-terminals are not enumerated).
    static QList<PortEntry> systemPorts();

    // PortNames::normalised and PortNames::same, for the lister's callers.
    static QString normalisedPortName(const QString& name);
    static bool samePort(const QString& a, const QString& b);

signals:
    // Parallel lists: "%1(%2)" (description, port name) and the bare port names.
    void initSerialsInfo(const QStringList& texts, const QStringList& portNames);

protected:
    void run() override;

private:
    PortSource currentSource();

    QMutex m_mutex;
    QWaitCondition m_condition;
    std::atomic<bool> m_restart{false};
    std::atomic<bool> m_abort{false};
    PortSource m_source;
};
