/*
 * Checks the packet framing of four transports against byte strings written out by hand: building
 * requests, cutting replies out of a byte stream and recovering from noise. Builder tests compare
 * whole frames, so a change in field order, byte order or length rule shows up as a hex
 * difference. The sync assembler is driven directly, through append, state and consumeFrame. The
 * Bluetooth, async and proxy splitters share one table, whose rows pass through a common helper
 * that turns the delivered packets into text lines. The rows run twice, first in the chunks given
 * and then byte by byte, so results cannot depend on how reads are divided.
 */
#include "comm/AsyncFrame.h"
#include "comm/AsyncSplitter.h"
#include "comm/BluetoothFrame.h"
#include "comm/BluetoothSplitter.h"
#include "comm/CommandReply.h"
#include "comm/IncomingPacket.h"
#include "comm/ProxyPacket.h"
#include "comm/ProxySplitter.h"
#include "comm/SyncFrame.h"
#include "comm/SyncReplyAssembler.h"

#include <QtTest>

#include <memory>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the literals
// merely group fields. "06 01" and "0601" give the same two bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The switch has no default label, so a compiler that warns about unhandled enumerators points
// here when a kind is added. The empty string at the end covers a value outside the enumeration,
// and makes the row's text comparison fail.
QString kindName(IncomingPacket::Kind kind)
{
    switch (kind) {
    case IncomingPacket::Kind::Reply:
        return QStringLiteral("reply");
    case IncomingPacket::Kind::Log:
        return QStringLiteral("log");
    case IncomingPacket::Kind::Ping:
        return QStringLiteral("ping");
    case IncomingPacket::Kind::RemoteCommand:
        return QStringLiteral("remote");
    case IncomingPacket::Kind::RawData:
        return QStringLiteral("raw");
    }
    return QString();
}

// One line per packet delivered, in the form the rows below expect:
// "reply seq=7 status=1 4552", "raw stream=2 0102", "bad".
QStringList runSplitter(PacketSplitter& splitter, const QStringList& chunks)
{
    QStringList out;
    for (const QString& chunk : chunks) {
        splitter.append(QByteArray::fromHex(chunk.toLatin1()));
        // The bound turns a splitter that keeps returning something other than NeedMore into a
        // failed comparison instead of a hung test. It allows 1000 results per chunk, far above
        // what the rows produce.
        for (int guard = 0; guard < 1000; ++guard) {
            // A fresh packet for each call, so a field the splitter leaves unset cannot carry over
            // from the previous packet into the printed line.
            IncomingPacket p;
            const SplitResult r = splitter.next(&p);
            if (r == SplitResult::NeedMore)
                break;
            // A framing error does not end the drain: a good packet behind the bad bytes must
            // still come out of the same chunk, and the position of "bad" in the list shows the
            // order.
            if (r == SplitResult::Bad) {
                out << QStringLiteral("bad");
                continue;
            }
            QString line = kindName(p.kind);
            // The sequence number and status are printed for replies alone. Status comes from
            // toReply, which gives 1 when the data is exactly the two bytes 4552 ("ER") and 0 for
            // the other replies in the table.
            if (p.kind == IncomingPacket::Kind::Reply)
                line += QStringLiteral(" seq=%1 status=%2").arg(p.seq).arg(p.toReply()->status);
            if (p.kind == IncomingPacket::Kind::RawData || p.kind == IncomingPacket::Kind::RemoteCommand)
                line += QStringLiteral(" stream=%1").arg(p.toStream().stream);
            if (!p.data.isEmpty())
                line += QLatin1Char(' ') + QString::fromLatin1(p.data.toHex().toUpper());
            out << line;
        }
    }
    return out;
}

} // namespace

class TstFraming : public QObject
{
    Q_OBJECT

private slots:
    void syncFrameOfPayload_data();
    void syncFrameOfPayload();
    void syncFrameRefusesPayloadBeyondLengthFields();
    void resyncToFrameStart_data();
    void resyncToFrameStart();
    void syncReplyAssembly_data();
    void syncReplyAssembly();
    void syncBytesAfterReplyStayForTheNext();
    void syncHugeLengthWaitsWithoutAllocating();

    void bluetoothRequestFrame();
    void bluetoothPayloadTooLongIsRefused();

    void asyncRequestFrame();
    void asyncPayloadTooLongIsRefused();
    void asyncNoiseWithoutHeaderKeepsOnlyAPossibleStart();

    void proxyCommandPacket_data();
    void proxyCommandPacket();
    void proxyOutOfStepSizeClearsTheBuffer();

    void splitting_data();
    void splitting();
    void streamPacketsOfRawAndRemoteChannels();
};

// In the first row the bytes after D6BE are 0008, the big-endian count of the 4-byte inner header
// plus 4 payload bytes. Four check bytes follow, then channel 0600 and payload size 0400, both
// little-endian. The two byte orders in one frame are part of the format.
void TstFraming::syncFrameOfPayload_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("version query on channel 6")
        << 6 << hex("05000000") << hex("D6BE000800452F3A 0600 0400 05000000");
    // The channel field is two bytes wide, so 0x0FFFEEEE goes out as EEEE. The proxy packet, by
    // contrast, carries the full 32 bits.
    QTest::newRow("channel keeps its low 16 bits")
        << 0x0FFFEEEE << hex("05000000") << hex("D6BE00080045 A77E EEEE 0400 05000000");
    QTest::newRow("empty payload") << 6 << QByteArray() << hex("D6BE000400 28 9927 0600 0000");
}

void TstFraming::syncFrameOfPayload()
{
    QFETCH(int, channel);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, frame);
    QCOMPARE(SyncFrame::buildFrame(channel, payload).toHex(' '), frame.toHex(' '));
}

// The outer length is the tighter limit, as it counts 4 bytes more than the payload. 65531 + 4 =
// 65535 just fits 16 bits; 65532 + 4 = 65536 would wrap to 0, so the builder returns an empty
// array. The 12 added to the expected size are the bytes in front of the payload.
void TstFraming::syncFrameRefusesPayloadBeyondLengthFields()
{
    QCOMPARE(SyncFrame::buildFrame(6, QByteArray(65531, 'x')).size(), 65531 + 12);
    QVERIFY(SyncFrame::buildFrame(6, QByteArray(65532, 'x')).isEmpty());
}

void TstFraming::resyncToFrameStart_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("garbage before the pair") << hex("00FFD6BE01") << hex("D6BE01");
    // The first D6 is followed by another D6, not BE, so the search must go on from the second
    // one. Stopping at any D6 would leave the buffer at D6D6BE00, which does not start a frame.
    QTest::newRow("lone D6 before the pair") << hex("00FFD6D6BE00") << hex("D6BE00");
    // The last byte may be the first half of a pair whose BE is still to come, so it has to
    // survive. Dropping it would lose a frame split between D6 and BE.
    QTest::newRow("no pair keeps the last byte") << hex("0102D6") << hex("D6");
    QTest::newRow("already at the start") << hex("D6BE") << hex("D6BE");
    QTest::newRow("one byte is left alone") << hex("00") << hex("00");
}

void TstFraming::resyncToFrameStart()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, after);
    SyncFrame::resyncToFrameStart(buffer);
    QCOMPARE(buffer.toHex(' '), after.toHex(' '));
}

void TstFraming::syncReplyAssembly_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("frame");
    const int needMore = int(SyncReplyAssembler::State::NeedMore);
    const int complete = int(SyncReplyAssembler::State::Complete);
    const int er = int(SyncReplyAssembler::State::UnknownCommand);
    const int badCrc = int(SyncReplyAssembler::State::BadChecksum);
    // The reply most rows build on: outer length 0006 is 4 + 2, channel 6, payload size 2, payload
    // "OK". The whole frame is 12 + 2 = 14 bytes.
    const QByteArray ok = hex("D6BE0006004AD484 0600 0200 4F4B");

    QTest::newRow("OK reply") << QStringList{"D6BE0006004AD48406000200 4F4B"} << complete << ok;
    QTest::newRow("garbage 00 FF D6 before it")
        << QStringList{"00FFD6 D6BE0006004AD48406000200 4F4B"} << complete << ok;
    QTest::newRow("split over three reads")
        << QStringList{"D6BE00", "06004AD4840600", "02004F4B"} << complete << ok;
    // A complete 12-byte header announcing 2 payload bytes is not yet a frame, and frame() stays
    // empty while the state is NeedMore.
    QTest::newRow("header only") << QStringList{"D6BE0006004AD48406000200"} << needMore << QByteArray();
    QTest::newRow("one data byte missing")
        << QStringList{"D6BE0006004AD48406000200 4F"} << needMore << QByteArray();
    QTest::newRow("ER reply") << QStringList{"D6BE0006004A07E806000200 4552"} << er
                              << hex("D6BE0006004A07E8 0600 0200 4552");
    QTest::newRow("ER is decided before the CRC")
        << QStringList{"D6BE0006004A000006000200 4552"} << er << hex("D6BE0006004A0000 0600 0200 4552");
    // ER counts as a refusal when it is the whole payload. This one is 4 bytes long, 45526162, so
    // it goes through the checksum and is returned as ordinary data.
    QTest::newRow("data beginning with ER is data")
        << QStringList{"D6BE00080045E21006000400 45526162"} << complete
        << hex("D6BE00080045E210 0600 0400 45526162");
    // The last check byte is 85 where the good reply has 84. The frame is complete by length, so
    // it is still handed out beside the BadChecksum state.
    QTest::newRow("bad CRC") << QStringList{"D6BE0006004AD48506000200 4F4B"} << badCrc
                             << hex("D6BE0006004AD485 0600 0200 4F4B");
    // The frame ends where its own header says: 1800 is 24 bytes of payload here, and 1300 is 19
    // in the next row. The assembler is never told how long a reply to expect.
    QTest::newRow("longer reply than a kind asks for is kept whole")
        << QStringList{"D6BE001C00F23EBC06001800 5A5133324E0000000000000000000000 00070200 09090909"}
        << complete
        << hex("D6BE001C00F23EBC06001800 5A5133324E0000000000000000000000 00070200 09090909");
    QTest::newRow("shorter reply is complete by its header")
        << QStringList{"D6BE0017000814CE06001300 5A5133324E0000000000000000000000 000702"} << complete
        << hex("D6BE0017000814CE06001300 5A5133324E0000000000000000000000 000702");
}

void TstFraming::syncReplyAssembly()
{
    QFETCH(QStringList, chunks);
    QFETCH(int, state);
    QFETCH(QByteArray, frame);
    SyncReplyAssembler a;
    for (const QString& c : chunks)
        a.append(QByteArray::fromHex(c.toLatin1()));
    // The state is compared as int because the table column holds plain ints, which need no
    // metatype for the enumeration.
    QCOMPARE(int(a.state()), state);
    QCOMPARE(a.frame().toHex(' '), frame.toHex(' '));
}

// consumeFrame removes the finished frame and reports the state of what remains. The buffer starts
// with 14 + 1 + 14 bytes. The first call takes 14, drops the stray 00 as one discarded byte and
// finds the ER reply; the second takes that and leaves nothing.
void TstFraming::syncBytesAfterReplyStayForTheNext()
{
    SyncReplyAssembler a;
    a.append(hex("D6BE0006004AD48406000200 4F4B 00 D6BE0006004A07E806000200 4552"));
    QCOMPARE(a.state(), SyncReplyAssembler::State::Complete);
    QCOMPARE(a.buffered(), 14 + 1 + 14);
    QCOMPARE(a.consumeFrame(), SyncReplyAssembler::State::UnknownCommand);
    QCOMPARE(a.discardedBytes(), qint64(1));
    QCOMPARE(a.consumeFrame(), SyncReplyAssembler::State::NeedMore);
    QCOMPARE(a.buffered(), 0);
}

// The payload length is read from the inner little-endian field, FFFF, not from the outer length,
// which is 00FF here. The assembler then waits for 12 + 65535 bytes while holding just the 14
// received. The test checks the count of buffered bytes, not memory.
void TstFraming::syncHugeLengthWaitsWithoutAllocating()
{
    SyncReplyAssembler a;
    a.append(hex("D6BE00FFFF00000006 00FFFF 4F4B"));
    QCOMPARE(a.state(), SyncReplyAssembler::State::NeedMore);
    QCOMPARE(a.payloadLength(), 0xFFFF);
    QCOMPARE(a.buffered(), 14);
}

void TstFraming::bluetoothRequestFrame()
{
    QByteArray frame;
    // The length byte of a Bluetooth request is payload size + 1: 4 + 1 = 05. Incoming packets in
    // the splitting table count differently, payload size + 2, so 04 precedes a two-byte reply.
    // The two rules must not be merged.
    QVERIFY(BluetoothFrame::build(6, 1, hex("05000000"), &frame));
    QCOMPARE(frame.toHex(' '), hex("05 06 01 05000000").toHex(' '));
    // Channel and sequence number each keep their low byte: 0x1FF becomes FF and 0x102 becomes 02.
    // With no payload the length byte is 01.
    QVERIFY(BluetoothFrame::build(0x1FF, 0x102, QByteArray(), &frame));
    QCOMPARE(frame.toHex(' '), hex("01 FF 02").toHex(' '));
}

// 254 + 1 = 255 is the largest value the length byte can hold, and 255 + 1 would not fit. A
// refusal also empties the output, so a caller that ignores the result cannot send the previous
// frame again.
void TstFraming::bluetoothPayloadTooLongIsRefused()
{
    QByteArray frame = "stale";
    QVERIFY(BluetoothFrame::build(6, 1, QByteArray(254, 'x'), &frame));
    QCOMPARE(quint8(frame.at(0)), quint8(0xFF));
    QVERIFY(!BluetoothFrame::build(6, 1, QByteArray(255, 'x'), &frame));
    QVERIFY(frame.isEmpty());
}


// After the three sync bytes and two CRC bytes comes the length, 06, which counts channel,
// sequence number and the 4 payload bytes. It is one more than in the Bluetooth request for the
// same payload.
void TstFraming::asyncRequestFrame()
{
    QByteArray frame;
    QVERIFY(AsyncFrame::build(6, 1, hex("05000000"), &frame));
    QCOMPARE(frame.toHex(' '), hex("5AAAA5 D03A 06 06 01 05000000").toHex(' '));
}

// The length byte includes channel and sequence number, so the limit is one lower than for
// Bluetooth: 253 + 2 = 255 fits, 254 + 2 does not.
void TstFraming::asyncPayloadTooLongIsRefused()
{
    QByteArray frame;
    QVERIFY(AsyncFrame::build(6, 1, QByteArray(253, 'x'), &frame));
    QCOMPARE(quint8(frame.at(5)), quint8(0xFF));
    QVERIFY(!AsyncFrame::build(6, 1, QByteArray(254, 'x'), &frame));
    QVERIFY(frame.isEmpty());
}


// Of the 8 bytes, 01 to 06 cannot begin a frame and are dropped, while 5AAA may be the start of
// 5AAAA5 and is kept. The next read opens with A5, which completes the mark, so the reply is
// delivered.
void TstFraming::asyncNoiseWithoutHeaderKeepsOnlyAPossibleStart()
{
    AsyncSplitter s;
    s.append(hex("0102030405065AAA"));
    IncomingPacket p;
    QCOMPARE(s.next(&p), SplitResult::NeedMore);
    QCOMPARE(s.buffered(), 2);
    QCOMPARE(s.discardedBytes(), qint64(6));
    s.append(hex("A56B5A0400014F4B"));
    QCOMPARE(s.next(&p), SplitResult::Frame);
    QCOMPARE(p.data, QByteArray("OK"));
}

// The fields are 32-bit little-endian: size, kind 1 for a command, and channel. The size leaves
// itself out, so 4 payload bytes give 4 + 4 + 4 = 12, or 0C, and an empty payload gives 8.
void TstFraming::proxyCommandPacket_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("packet");
    QTest::newRow("version query on channel 6")
        << 6 << hex("05000000") << hex("0C000000 01000000 06000000 05000000");
    QTest::newRow("channel keeps all 32 bits")
        << int(0xFFFF0020) << hex("05000000") << hex("0C000000 01000000 2000FFFF 05000000");
    QTest::newRow("empty payload") << 6 << QByteArray() << hex("08000000 01000000 06000000");
}

void TstFraming::proxyCommandPacket()
{
    QFETCH(int, channel);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, packet);
    QCOMPARE(ProxyPacket::buildCommand(channel, payload).toHex(' '), packet.toHex(' '));
}


// Proxy packets have no sync mark to search for, so after an impossible size the rest of the
// buffer cannot be trusted and is thrown away whole. The sizes tried are 3, too short for the
// 4-byte kind field; FFFFFFFF; and 0x00100001, one byte over 1 MiB. The error is reported once,
// and the following call asks for more data.
void TstFraming::proxyOutOfStepSizeClearsTheBuffer()
{
    for (const char* bad : {"03000000020000004F4B", "FFFFFFFF020000004F4B", "01001000020000004F4B"}) {
        ProxySplitter s;
        s.append(hex(bad));
        IncomingPacket p;
        QCOMPARE(s.next(&p), SplitResult::Bad);
        QCOMPARE(s.buffered(), 0);
        QCOMPARE(s.badCount(), 1);
        QCOMPARE(s.next(&p), SplitResult::NeedMore);
    }
}

// The skipped column counts well-formed packets that are consumed without being delivered, and
// left is the number of bytes still buffered after the last read. Errors have no column, as they
// are counted from the "bad" lines.
void TstFraming::splitting_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("packets");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("left");

    QTest::newRow("bt: ER reply") << QStringLiteral("bt") << QStringList{"04000745 52"} << QStringList{"reply seq=7 status=1 4552"} << 0 << 0;
    QTest::newRow("bt: ER and one more byte is data") << QStringLiteral("bt")
        << QStringList{"050007455200"} << QStringList{"reply seq=7 status=0 455200"} << 0 << 0;
    QTest::newRow("bt: reply split over two reads") << QStringLiteral("bt")
        << QStringList{"040001", "4F4B"} << QStringList{"reply seq=1 status=0 4F4B"} << 0 << 0;
    QTest::newRow("bt: two packets in one read") << QStringLiteral("bt")
        << QStringList{"0400014F4B 04010068 69"} << QStringList{"reply seq=1 status=0 4F4B", "log 6869"} << 0 << 0;
    // Raw data channels start at 16, so channel byte 12 (18) becomes stream 2. Remote commands
    // keep their channel number as the stream, which is why the next row shows 10.
    QTest::newRow("bt: raw data on channel 18 is stream 2") << QStringLiteral("bt")
        << QStringList{"04120001 02"} << QStringList{"raw stream=2 0102"} << 0 << 0;
    QTest::newRow("bt: remote command on channel 10") << QStringLiteral("bt")
        << QStringList{"0E0A00 00310000 00000000 05000000"}
        << QStringList{"remote stream=10 003100000000000005000000"} << 0 << 0;
    QTest::newRow("bt: channel 2 is skipped") << QStringLiteral("bt") << QStringList{"04020045 52"} << QStringList{} << 1 << 0;
    QTest::newRow("bt: channel 24 is skipped") << QStringLiteral("bt")
        << QStringList{"03180001 0400014F4B"} << QStringList{"reply seq=1 status=0 4F4B"} << 1 << 0;
    QTest::newRow("bt: empty packet at the end is delivered") << QStringLiteral("bt")
        << QStringList{"020009"} << QStringList{"reply seq=9 status=0"} << 0 << 0;
    // A length below 2 cannot cover channel and sequence number. Each such byte is dropped singly
    // as one error, so 00 and 01 give two "bad" lines and the reply behind them is still found.
    QTest::newRow("bt: length bytes 0 and 1 are framing errors") << QStringLiteral("bt")
        << QStringList{"0001 0400014F4B"} << QStringList{"bad", "bad", "reply seq=1 status=0 4F4B"} << 0 << 0;
    QTest::newRow("bt: incomplete packet stays buffered") << QStringLiteral("bt")
        << QStringList{"0400014F4B 0A0000 01"} << QStringList{"reply seq=1 status=0 4F4B"} << 0 << 4;
    QTest::newRow("bt: nothing") << QStringLiteral("bt") << QStringList{""} << QStringList{} << 0 << 0;

    QTest::newRow("async: OK reply") << QStringLiteral("async") << QStringList{"5AAAA56B5A0400014F4B"} << QStringList{"reply seq=1 status=0 4F4B"} << 0
                              << 0;
    QTest::newRow("async: noise 00 11 before a frame") << QStringLiteral("async")
        << QStringList{"0011 5AAAA56B5A0400014F4B"} << QStringList{"reply seq=1 status=0 4F4B"} << 0 << 0;
    QTest::newRow("async: split over two reads") << QStringLiteral("async")
        << QStringList{"5AAAA56B5A04", "00014F4B"} << QStringList{"reply seq=1 status=0 4F4B"} << 0 << 0;
    QTest::newRow("async: split inside the sync bytes") << QStringLiteral("async")
        << QStringList{"005AAA", "A56B5A0400014F4B"} << QStringList{"reply seq=1 status=0 4F4B"} << 0 << 0;
    // The CRC ends in 5B where 5A is right. The failed frame must not take the following one with
    // it, so the splitter has to find the next 5AAAA5.
    QTest::newRow("async: bad CRC dropped, next frame delivered") << QStringLiteral("async")
        << QStringList{"5AAAA56B5B0400014F4B 5AAAA5BE800401006869"} << QStringList{"bad", "log 6869"} << 0 << 0;
    QTest::newRow("async: ER reply") << QStringLiteral("async") << QStringList{"5AAAA518840400074552"} << QStringList{"reply seq=7 status=1 4552"} << 0
                              << 0;
    QTest::newRow("async: ER and one more byte is data") << QStringLiteral("async")
        << QStringList{"5AAAA5AC8C050007455200"} << QStringList{"reply seq=7 status=0 455200"} << 0 << 0;
    QTest::newRow("async: ping") << QStringLiteral("async") << QStringList{"5AAAA502080202 00"} << QStringList{"ping"} << 0 << 0;
    QTest::newRow("async: raw data on channel 18 is stream 2") << QStringLiteral("async")
        << QStringList{"5AAAA5BA6C0412000102"} << QStringList{"raw stream=2 0102"} << 0 << 0;
    QTest::newRow("async: remote key event") << QStringLiteral("async")
        << QStringList{"5AAAA5CC770E0A00 003100000000000005000000"}
        << QStringList{"remote stream=10 003100000000000005000000"} << 0 << 0;
    // The CRC is good but a length of 1 leaves no room for a sequence number. The frame counts as
    // skipped, not bad, and its 7 bytes are removed so that the log packet behind it is reached.
    QTest::newRow("async: good frame with n = 1 is consumed") << QStringLiteral("async")
        << QStringList{"5AAAA531330100 5AAAA5BE800401006869"} << QStringList{"log 6869"} << 1 << 0;
    QTest::newRow("async: unknown channel 5 is skipped") << QStringLiteral("async") << QStringList{"5AAAA50D6003050001"} << QStringList{} << 1 << 0;
    QTest::newRow("async: incomplete frame stays buffered") << QStringLiteral("async")
        << QStringList{"5AAAA56B5A0400014F4B 5AAAA5BE8004"} << QStringList{"reply seq=1 status=0 4F4B"} << 0 << 6;

    QTest::newRow("proxy: ER reply") << QStringLiteral("proxy") << QStringList{"06000000020000004552"} << QStringList{"reply seq=0 status=1 4552"} << 0
                              << 0;
    QTest::newRow("proxy: OK and two zero bytes") << QStringLiteral("proxy")
        << QStringList{"08000000020000004F4B0000"} << QStringList{"reply seq=0 status=0 4F4B0000"} << 0 << 0;
    // The first packet has size 5: the kind field and one byte. It is skipped, and the reply's
    // header starts in the same read, which ends in the middle of its size field. Proxy replies
    // carry no sequence number, so seq stays 0.
    QTest::newRow("proxy: split reply after a kind-3 packet") << QStringLiteral("proxy")
        << QStringList{"0500000003000000 01 0600", "0000020000004F", "4B"}
        << QStringList{"reply seq=0 status=0 4F4B"} << 1 << 0;
    QTest::newRow("proxy: empty reply is delivered at once") << QStringLiteral("proxy")
        << QStringList{"0400000002000000"} << QStringList{"reply seq=0 status=0"} << 0 << 0;
    // Size 8 means 12 bytes in all with the size field itself; 10 have come, so they stay
    // buffered.
    QTest::newRow("proxy: incomplete reply waits") << QStringLiteral("proxy")
        << QStringList{"0800000002000000 4F4B"} << QStringList{} << 0 << 10;
}

void TstFraming::splitting()
{
    QFETCH(QString, transport);
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, packets);
    QFETCH(int, skipped);
    QFETCH(int, left);
    // Both passes need a splitter of their own, since counters and buffered bytes persist inside
    // the object. A transport name other than "bt" or "async" selects the proxy splitter.
    auto make = [&transport]() -> std::unique_ptr<PacketSplitter> {
        if (transport == QLatin1String("bt"))
            return std::make_unique<BluetoothSplitter>();
        if (transport == QLatin1String("async"))
            return std::make_unique<AsyncSplitter>();
        return std::make_unique<ProxySplitter>();
    };
    const std::unique_ptr<PacketSplitter> s = make();
    QCOMPARE(runSplitter(*s, chunks), packets);
    QCOMPARE(s->skippedCount(), skipped);
    QCOMPARE(s->buffered(), left);
    QCOMPARE(s->badCount(), int(packets.count(QStringLiteral("bad"))));

    // The same bytes arriving one at a time give the same packets.
    QStringList bytes;
    // The spaces go first so that the text can be cut into two-digit pieces. An incomplete packet
    // must leave the same number of bytes buffered as in the first pass.
    const QString all = chunks.join(QString()).remove(QLatin1Char(' '));
    for (int i = 0; i + 1 < all.size(); i += 2)
        bytes << all.mid(i, 2);
    const std::unique_ptr<PacketSplitter> slow = make();
    QCOMPARE(runSplitter(*slow, bytes), packets);
    QCOMPARE(slow->buffered(), left);
}

// Channel 23 is the last raw channel and maps to 23 - 16 = 7. Its neighbours 15 and 24 are refused
// on either side of the range.
void TstFraming::streamPacketsOfRawAndRemoteChannels()
{
    IncomingPacket raw;
    raw.kind = IncomingPacket::Kind::RawData;
    raw.channel = 23;
    raw.data = hex("0102");
    const StreamPacket s = raw.toStream();
    QCOMPARE(s.stream, 7);
    // QVERIFY leaves the test on failure, so the dereference on the next line is not reached with
    // empty data.
    QVERIFY(s.data);
    QCOMPARE(*s.data, hex("0102"));

    // Left uninitialised on purpose of the calls below: it is read just once, after classify has
    // returned true. Channel 2 is a ping or nothing depending on the second argument, in line with
    // the table, where async delivers it and Bluetooth skips it.
    IncomingPacket::Kind kind;
    QVERIFY(!IncomingPacket::classify(24, true, &kind));
    QVERIFY(!IncomingPacket::classify(15, true, &kind));
    QVERIFY(!IncomingPacket::classify(2, false, &kind));
    QVERIFY(IncomingPacket::classify(2, true, &kind));
    QCOMPARE(kind, IncomingPacket::Kind::Ping);
}

// No application object is created, which is enough because these tests use neither an event loop
// nor queued signals.
QTEST_APPLESS_MAIN(TstFraming)
#include "tst_framing.moc"
