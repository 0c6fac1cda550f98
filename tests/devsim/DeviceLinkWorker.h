#pragma once

#include "devsim/DeviceFault.h"
#include "devsim/DeviceFraming.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace devsim {

struct DeviceCore;

// The link end of the simulated device. Lives on its own thread: owns the pty master (and the
// kept slave) or the local server, splits requests, answers them through the shared core and
// writes replies, faults and streams.
class DeviceLinkWorker : public QObject
{
    Q_OBJECT
public:
    DeviceLinkWorker(Transport transport, std::shared_ptr<DeviceCore> core, QString endpoint);
    ~DeviceLinkWorker() override;

    // Opens a new pty (and points the stable link at it) or starts listening.
    bool plug(QString* error);
    // Closes the master and slave ends, or the server and every client.
    void unplug();
    bool isPlugged() const;
    QString portPath() const { return m_portPath; }

    void sendBytes(const QByteArray& bytes);
    // Frames data as unsolicited packets, cut to what one packet can carry.
    void sendPacket(quint32 channel, const QByteArray& data, int maxChunk);
    // Writes `bytes` every intervalMs; each slot (babble, ping, ...) has its own timer.
    void setRepeating(int slot, bool on, const QByteArray& bytes, int intervalMs);
    void setAutoStream(bool on, int intervalMs);

private:
    bool openPty(QString* error);
    void closePty();
    void onMasterReadable();
    void onMasterWritable();
    void onNewConnection();
    void onSocketReadable(QLocalSocket* socket);
    void processInput(QByteArray& buffer);
    void handleRequest(const DeviceRequest& request);
    void deliver(QByteArray frame, const QVector<DeviceFault>& faults);
    void writeNow(const QByteArray& bytes);
    void flushPty();
    void autoStreamTick();
    void dropIncompleteInput();

    Transport m_transport;
    DeviceFraming m_framing;
    std::shared_ptr<DeviceCore> m_core;
    QString m_endpoint;     // stable link path (pty) or server name (proxy)
    QString m_portPath;     // the pty slave path while plugged

    int m_master = -1;
    int m_slave = -1;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_rx;
    QByteArray m_tx;
    QByteArray m_held;       // replies merged into the next write
    bool m_haveLast = false; // the last executed request and its answer, for replaying re-sends
    DeviceRequest m_lastRequest;
    QByteArray m_lastAnswer;

    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_clients;
    QLocalSocket* m_replyTo = nullptr;

    QMap<int, QTimer*> m_repeaters;
    QTimer* m_streamTimer = nullptr;
    QTimer* m_idleTimer = nullptr; // Bluetooth: drops a packet left incomplete
    QMap<QPair<int, int>, qint32> m_streamSeq;   // (channel, record index) -> next package
    QMap<QPair<int, int>, quint32> m_streamPosition; // (channel, index) -> stream position or tick
    QMap<QPair<int, int>, quint32> m_streamStart;    // (channel, index) -> the start it streams for
};

} // namespace devsim
