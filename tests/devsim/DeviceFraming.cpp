/*
 * Cuts a growing byte buffer into requests and builds the frames that go back, for one of four
 * transports fixed at construction. next() passes the buffer to the splitter of its transport,
 * which yields one request, one rejected run of bytes or a wait for more; a caller repeats it
 * until NeedMore. No parse state survives a call, so an incomplete frame is read again from its
 * start once more bytes have come. In the other direction reply() and packet() go through the
 * static frame builders, and two further methods damage a finished frame at fixed offsets.
 */
#include "devsim/DeviceFraming.h"

#include "devsim/DeviceBytes.h"
#include "devsim/DeviceCrc.h"

namespace devsim {

namespace {

// Removes at least one byte even for a drop of 0, so a loop over next() makes progress on every
// rejection. The buffer must not be empty, or the upper bound would lie below the lower one.
DeviceFraming::Result bad(QByteArray& buf, int drop, const QString& why)
{
    DeviceFraming::Result r;
    r.step = DeviceFraming::Step::Bad;
    r.error = why;
    buf.remove(0, qBound(1, drop, buf.size()));
    return r;
}

DeviceFraming::Result needMore()
{
    return DeviceFraming::Result{};
}

// total is the length of the whole frame at the front, header included; anything behind it stays
// for the next call.
DeviceFraming::Result request(QByteArray& buf, int total, DeviceRequest req)
{
    DeviceFraming::Result r;
    r.step = DeviceFraming::Step::Request;
    r.request = std::move(req);
    buf.remove(0, total);
    return r;
}

// Offset of the first occurrence of the sync key, or -1.
int findKey(const QByteArray& buf, const QByteArray& key)
{
    return buf.indexOf(key);
}

} // namespace

QString transportName(Transport t)
{
    switch (t) {
    case Transport::Sync: return QStringLiteral("sync");
    case Transport::Async: return QStringLiteral("async");
    case Transport::Bluetooth: return QStringLiteral("bt");
    case Transport::Proxy: return QStringLiteral("proxy");
    }
    return QString();
}

// Compares against transportName(), so both directions share one table. The match is exact, and
// *out keeps its value when nothing fits.
bool transportFromName(const QString& name, Transport* out)
{
    for (Transport t : {Transport::Sync, Transport::Async, Transport::Bluetooth, Transport::Proxy}) {
        if (transportName(t) == name) {
            *out = t;
            return true;
        }
    }
    return false;
}

DeviceFraming::Result DeviceFraming::next(QByteArray& buf) const
{
    switch (m_transport) {
    case Transport::Sync: return nextSync(buf);
    case Transport::Async: return nextAsync(buf);
    case Transport::Bluetooth: return nextBluetooth(buf);
    case Transport::Proxy: return nextProxy(buf);
    }
    return needMore();
}

// Layout: key (2 bytes), a zero, body length (2), header check (1), CRC (2), then the body of
// channel (2), payload length n (2) and payload. With n = 3 the body length is 7 and the frame 15
// bytes.
DeviceFraming::Result DeviceFraming::nextSync(QByteArray& buf) const
{
    static const QByteArray key("\xD6\xBE", 2);
    const int at = findKey(buf, key);
    if (at < 0) {
        // Keep a trailing D6: it may be the first half of the key.
        if (buf.size() > 1 || (buf.size() == 1 && quint8(buf.at(0)) != 0xD6))
            return bad(buf, quint8(buf.at(buf.size() - 1)) == 0xD6 ? buf.size() - 1 : buf.size(),
                       QStringLiteral("no frame start"));
        return needMore();
    }
    if (at > 0)
        return bad(buf, at, QStringLiteral("bytes before frame start"));
    if (buf.size() < 12)
        return needMore();
    const quint16 bodyLength = le16(buf, 3);
    const int n = le16(buf, 10);
    const quint8 check = quint8(deviceCrc16(buf.constData(), 5) & 0xFF);
    // Tested before waiting for the payload, so a damaged length cannot leave the splitter waiting
    // for bytes that will not come. Only the key is dropped, and the search resumes right behind
    // it.
    if (buf.at(2) != 0 || quint8(buf.at(5)) != check)
        return bad(buf, 2, QStringLiteral("bad header check"));
    // The limit follows from the 16-bit body length: 65531 + 4 = 65535.
    if (n > kSyncMaxPayload || bodyLength != n + 4)
        return bad(buf, 2, QStringLiteral("inconsistent lengths"));
    const int total = 12 + n;
    if (buf.size() < total)
        return needMore();
    // The lengths passed the header check, so the end of the frame is known and all of it is
    // dropped, not just the key.
    if (deviceCrc16(buf.constData() + 8, n + 4) != le16(buf, 6))
        return bad(buf, total, QStringLiteral("bad crc"));
    DeviceRequest req;
    req.channel = le16(buf, 8);
    req.payload = buf.mid(12, n);
    return request(buf, total, std::move(req));
}

// Layout: key (3 bytes), CRC (2), length n (1), channel (1), sequence number (1), payload. n
// counts channel, sequence number and payload, so n = 5 means 3 payload bytes and 11 in all.
DeviceFraming::Result DeviceFraming::nextAsync(QByteArray& buf) const
{
    static const QByteArray key("\x5A\xAA\xA5", 3);
    const int at = findKey(buf, key);
    if (at < 0) {
        // The last two bytes may begin the key.
        if (buf.size() > 2)
            return bad(buf, buf.size() - 2, QStringLiteral("no frame start"));
        return needMore();
    }
    if (at > 0)
        return bad(buf, at, QStringLiteral("bytes before frame start"));
    if (buf.size() < 6)
        return needMore();
    const int n = quint8(buf.at(5));
    if (n < 2)
        return bad(buf, 3, QStringLiteral("length below 2"));
    const int total = n + 6;
    if (buf.size() < total)
        return needMore();
    // The CRC covers the length byte, which may be the damaged one, so total proves nothing here.
    // Dropping only the key lets a good frame further on still be found.
    if (deviceCrc16(buf.constData() + 5, n + 1) != le16(buf, 3))
        return bad(buf, 3, QStringLiteral("bad crc"));
    DeviceRequest req;
    req.channel = quint8(buf.at(6));
    req.seq = quint8(buf.at(7));
    req.payload = buf.mid(8, n - 2);
    return request(buf, total, std::move(req));
}

// Layout: length byte, channel, sequence number, payload. A length byte of 4 gives 3 payload bytes
// and a packet of 6. With no key or CRC, a wrong length byte goes unnoticed here.
DeviceFraming::Result DeviceFraming::nextBluetooth(QByteArray& buf) const
{
    if (buf.size() < 3)
        return needMore();
    // A request's length byte counts the payload plus one.
    const int lengthByte = quint8(buf.at(0));
    if (lengthByte < 1)
        return bad(buf, 1, QStringLiteral("length byte 0"));
    const int payloadLength = lengthByte - 1;
    const int total = 3 + payloadLength;
    if (buf.size() < total)
        return needMore();
    DeviceRequest req;
    req.channel = quint8(buf.at(1));
    req.seq = quint8(buf.at(2));
    req.payload = buf.mid(3, payloadLength);
    return request(buf, total, std::move(req));
}

// Layout: size, kind and channel (4 bytes each), then the payload. The size leaves itself out but
// counts kind and channel, hence the minimum of 8.
DeviceFraming::Result DeviceFraming::nextProxy(QByteArray& buf) const
{
    if (buf.size() < 4)
        return needMore();
    const quint32 size = le32(buf, 0);
    // Checked while still unsigned, so the conversion to int below cannot overflow. Without a
    // start mark there is no place to resume, so the whole buffer goes.
    if (size < 8 || size > quint32(kProxyMaxSize))
        return bad(buf, buf.size(), QStringLiteral("impossible packet size"));
    const int total = int(size) + 4;
    if (buf.size() < total)
        return needMore();
    const quint32 kind = le32(buf, 4);
    if (kind != 1)
        return bad(buf, total, QStringLiteral("packet kind %1 is not a command").arg(kind));
    DeviceRequest req;
    req.channel = le32(buf, 8);
    req.payload = buf.mid(12, int(size) - 8);
    return request(buf, total, std::move(req));
}

// The order matters: the header check is taken while f holds exactly its first five bytes, and the
// CRC is computed over the finished body before that is appended.
QByteArray DeviceFraming::syncFrame(quint16 channel, const QByteArray& payload)
{
    QByteArray f;
    f.append(char(0xD6)).append(char(0xBE)).append(char(0));
    putLe16(f, quint32(payload.size() + 4));
    f.append(char(deviceCrc16(f) & 0xFF));
    QByteArray body;
    putLe16(body, channel);
    putLe16(body, quint32(payload.size()));
    body.append(payload);
    putLe16(f, deviceCrc16(body));
    f.append(body);
    return f;
}

QByteArray DeviceFraming::asyncFrame(quint8 channel, quint8 seq, const QByteArray& data)
{
    // Past the key and the CRC the async frame is laid out as a Bluetooth packet.
    const QByteArray tail = bluetoothPacket(channel, seq, data);
    QByteArray f("\x5A\xAA\xA5", 3);
    putLe16(f, deviceCrc16(tail));
    f.append(tail);
    return f;
}

QByteArray DeviceFraming::bluetoothPacket(quint8 channel, quint8 seq, const QByteArray& data)
{
    // Packets from the device count the data plus two, unlike the requests.
    QByteArray f;
    // The sum must fit one byte: 253 data bytes give 255, while 254 would wrap to 0. Callers keep
    // to maxData().
    f.append(char(data.size() + 2)).append(char(channel)).append(char(seq)).append(data);
    return f;
}

QByteArray DeviceFraming::proxyPacket(quint32 kind, const QByteArray& body)
{
    QByteArray f;
    putLe32(f, quint32(body.size() + 4));
    putLe32(f, kind);
    f.append(body);
    return f;
}

QByteArray DeviceFraming::reply(const DeviceRequest& request, const QByteArray& data) const
{
    switch (m_transport) {
    case Transport::Sync: return syncFrame(quint16(request.channel & 0xFFFF), data);
    case Transport::Async: return asyncFrame(0, request.seq, data);
    case Transport::Bluetooth: return bluetoothPacket(0, request.seq, data);
    case Transport::Proxy: return proxyPacket(2, data);
    }
    return QByteArray();
}

QByteArray DeviceFraming::packet(quint32 channel, quint8 seq, const QByteArray& data) const
{
    switch (m_transport) {
    case Transport::Sync: return syncFrame(quint16(channel & 0xFFFF), data);
    case Transport::Async: return asyncFrame(quint8(channel), seq, data);
    case Transport::Bluetooth: return bluetoothPacket(quint8(channel), seq, data);
    case Transport::Proxy: return proxyPacket(channel, data);
    }
    return QByteArray();
}

int DeviceFraming::maxData() const
{
    switch (m_transport) {
    case Transport::Sync: return kSyncMaxPayload;
    case Transport::Async:
    case Transport::Bluetooth: return kShortMaxData;
    // The size field counts the kind word too, so 4 bytes of the limit are not available for data.
    case Transport::Proxy: return kProxyMaxSize - 4;
    }
    return 0;
}

// Expects a frame straight from a builder: the offsets of the CRC, 6 on sync and 3 on async, count
// from the key. XOR with a nonzero value is certain to change the byte.
QByteArray DeviceFraming::withBadChecksum(QByteArray frame) const
{
    if (m_transport == Transport::Sync && frame.size() >= 8)
        frame[6] = char(frame.at(6) ^ 0x5A);
    else if (m_transport == Transport::Async && frame.size() >= 5)
        frame[3] = char(frame.at(3) ^ 0x5A);
    return frame;
}

QByteArray DeviceFraming::withBadHeaderCheck(QByteArray frame) const
{
    if (m_transport == Transport::Sync && frame.size() >= 6)
        frame[5] = char(frame.at(5) ^ 0x5A);
    return frame;
}

} // namespace devsim
