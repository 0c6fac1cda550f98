#pragma once

#include "devsim/DeviceCore.h"
#include "devsim/DeviceFault.h"
#include "devsim/DeviceFraming.h"
#include "devsim/DeviceState.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QTemporaryDir;
class QThread;

namespace devsim {

class DeviceLinkWorker;

// A stand-in for the device firmware on one link: a pty for the synchronous, asynchronous
// and Bluetooth framings, a local socket server for the proxy packets. The link runs on its
// own thread; every method here may be called from any thread.
//
//   devsim::SimulatedDevice dev(devsim::Transport::Async);
//   QVERIFY(dev.start());
//   port.setPortName(dev.portPath());          // or dev.stablePortPath() to survive replug
//   dev.editState([](devsim::DeviceState& s) { s.channel(6).passwordRequired = true; });
//   dev.injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply));
//   dev.waitForRequests(1, 2000); dev.requests().last().payload ...
class SimulatedDevice
{
public:
    // Starts from the profile (DeviceProfile::names()); an unknown name gives "standard".
    // linkPath: where the stable link to the pty goes (a person's choice, kept across
    // restarts); empty for a unique one in a temporary directory. Not used by the proxy.
    explicit SimulatedDevice(Transport transport, const QString& profile = QStringLiteral("standard"),
                             const QString& linkPath = QString());
    ~SimulatedDevice();

    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    bool start(QString* error = nullptr);
    // Closes the link and joins the thread; also done by the destructor.
    void stop();
    bool isRunning() const;

    Transport transport() const { return m_transport; }
    // The pty slave ("/dev/pts/N") while plugged; empty for the proxy.
    QString portPath() const;
    // A symlink to the current slave that stays the same across unplug and replug.
    QString stablePortPath() const { return m_linkPath; }
    // The local server name (proxy), unique per device.
    QString serverName() const { return m_serverName; }
    // What a tool connects to: the slave path or the server name.
    QString endpoint() const;
    // Output baud rate of the line as the tool last set it (read from the slave's termios);
    // -1 when not plugged or not a pty.
    int baudRate() const;

    // State, under the device's lock.
    void editState(const std::function<void(DeviceState&)>& edit);
    DeviceState state() const;
    ChannelState channelState(int channel) const;
    bool applyProfile(const QString& name);

    // Faults.
    void injectFault(const DeviceFault& fault);
    void clearFaults();
    QVector<DeviceFault> pendingFaults() const;
    // Answer a request whose CRC failed with "ER" instead of silence.
    void setAnswerBadFramesWithEr(bool on);
    // A re-sent frame (same sequence number, channel and bytes as the last request) gets the
    // last reply again without being carried out twice. Off: every frame is carried out.
    void setReplayResentFrames(bool on);
    // Write `pattern` (default 00 55 AA FF) every intervalMs until switched off.
    void setBabble(bool on, const QByteArray& pattern = QByteArray(), int intervalMs = 5);
    // A keep-alive ping packet every intervalMs (async and Bluetooth channel 2, proxy kind 3).
    void setPeriodicPing(bool on, int intervalMs = 1000);
    // The firmware restarts and asks for all values again.
    void requestResend();

    // The cable: unplug closes the pty master and slave (or the server and its clients);
    // replug opens a new pty (new portPath(), same stablePortPath()) or listens again.
    bool unplug();
    bool replug(QString* error = nullptr);
    bool isPlugged() const;

    // Streams. Packet channels: 1 log, 2 ping, 10 remote, 16+i raw stream i. They travel on
    // the asynchronous and Bluetooth links; the functions return false elsewhere, except
    // pushPing, which on the proxy sends a packet of a kind the tool skips.
    bool pushLog(const QByteArray& text);
    bool pushPing();
    bool pushKeyEvent(qint32 key, quint32 word0 = 0x3100);
    // A finger on the touch key (or off it): the touch readings drop while it is there,
    // and the key reports "touch" (10) as it comes and "release" (11) as it goes. False
    // when the key event cannot travel on this link (the readings change all the same).
    bool setKeyTouched(bool touched);
    bool isKeyTouched() const;
    static constexpr int kTouchKeyChannel = 10;
    static constexpr qint32 kKeyTouch = 10;
    static constexpr qint32 kKeyRelease = 11;
    bool pushRaw(int stream, const QByteArray& data, int maxChunk = 200);
    bool pushRecordPackages(int stream, const QVector<qint32>& seqs, int packageLength, int maxChunk = 200);
    bool pushVarLenPackage(int stream, quint32 position, const QByteArray& audio, int maxChunk = 200);
    // Any packet: a channel on async/Bluetooth, a kind on the proxy, a frame channel on sync.
    void pushPacket(quint32 channel, const QByteArray& data, int maxChunk = 253);
    // Bytes as they are, outside any framing.
    void pushBytes(const QByteArray& bytes);
    // While a record index is started, stream packages of its length every intervalMs.
    void setAutoStream(bool on, int intervalMs = 20);

    // Observation.
    QVector<RecordedRequest> requests() const;
    QVector<QByteArray> payloads() const;
    void clearRequests();
    bool waitForRequests(int count, int timeoutMs) const;
    QStringList rejectedFrames() const;
    bool waitForRejected(int count, int timeoutMs) const;
    // Waits until the predicate holds over the state and the recorded requests.
    bool waitFor(const std::function<bool(const DeviceState&, const QVector<RecordedRequest>&)>& done,
                 int timeoutMs) const;

private:
    // Runs fn on the link thread and waits for it (bounded).
    bool runOnLink(const std::function<void(DeviceLinkWorker&)>& fn, int timeoutMs = 5000) const;
    void postToLink(const std::function<void(DeviceLinkWorker&)>& fn) const;
    bool streamsTravel() const;
    // Waits on the core's condition until done() holds (called under the core's lock).
    bool waitUntil(const std::function<bool()>& done, int timeoutMs) const;

    Transport m_transport;
    std::shared_ptr<DeviceCore> m_core;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_linkPath;
    QString m_serverName;
    std::unique_ptr<QThread> m_thread;
    DeviceLinkWorker* m_worker = nullptr; // lives on m_thread; deleted after it stopped
};

} // namespace devsim
