#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace devsim {

enum class Transport { Sync, Async, Bluetooth, Proxy };

QString transportName(Transport t);
bool transportFromName(const QString& name, Transport* out);

// One request as the firmware sees it after unframing.
struct DeviceRequest
{
    quint32 channel = 0; // low 16 bits (sync), low 8 bits (async, Bluetooth), all 32 (proxy)
    quint8 seq = 0;      // async and Bluetooth only
    QByteArray payload;
};

// The device end of the four framings: splits request bytes and frames what goes back.
class DeviceFraming
{
public:
    enum class Step { Request, Bad, NeedMore };
    struct Result
    {
        Step step = Step::NeedMore;
        DeviceRequest request;
        QString error; // why bytes were dropped (Step::Bad)
    };

    static constexpr int kSyncMaxPayload = 65531;
    static constexpr int kShortMaxData = 253;      // one-byte length of the async and Bluetooth packets
    static constexpr int kProxyMaxSize = 1 << 20;  // a proxy packet larger than this is treated as garbage

    explicit DeviceFraming(Transport transport) : m_transport(transport) {}

    Transport transport() const { return m_transport; }

    // Looks at the front of buf: removes one complete request (Request), removes bytes that
    // cannot start a good request (Bad) or leaves buf alone (NeedMore).
    Result next(QByteArray& buf) const;

    // The reply to a request: sync echoes the request channel; async and Bluetooth use packet
    // channel 0 and echo the sequence number; the proxy sends a kind-2 packet.
    QByteArray reply(const DeviceRequest& request, const QByteArray& data) const;

    // An unsolicited packet: packet channel on async/Bluetooth (1 log, 2 ping, 10 remote,
    // 16+i raw stream i), packet kind on the proxy, frame channel on sync.
    QByteArray packet(quint32 channel, quint8 seq, const QByteArray& data) const;

    // Largest data one reply or packet can carry.
    int maxData() const;

    // Damages the checksum of a framed reply (sync CRC, async CRC); no-op where there is none.
    QByteArray withBadChecksum(QByteArray frame) const;
    // Damages the sync header check byte; no-op on the other framings.
    QByteArray withBadHeaderCheck(QByteArray frame) const;

    // Frame builders, public so that a test can frame a request the way the tool must.
    static QByteArray syncFrame(quint16 channel, const QByteArray& payload);
    static QByteArray asyncFrame(quint8 channel, quint8 seq, const QByteArray& data);
    static QByteArray bluetoothPacket(quint8 channel, quint8 seq, const QByteArray& data);
    static QByteArray proxyPacket(quint32 kind, const QByteArray& body);

private:
    Result nextSync(QByteArray& buf) const;
    Result nextAsync(QByteArray& buf) const;
    Result nextBluetooth(QByteArray& buf) const;
    Result nextProxy(QByteArray& buf) const;

    Transport m_transport = Transport::Sync;
};

} // namespace devsim
