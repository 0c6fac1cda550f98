// Self-test of the simulated device: raw clients written here (not the tool's link code)
// drive each transport with request frames typed out byte by byte and compare the replies
// with frames typed out the same way.

#include "devsim/DeviceFraming.h"
#include "devsim/DeviceProfile.h"
#include "devsim/DeviceState.h"
#include "devsim/DeviceStreams.h"
#include "devsim/SimulatedDevice.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSerialPort>
#include <QtTest>

#include <cstdlib>
#include <memory>

using devsim::DeviceFault;
using devsim::SimulatedDevice;
using devsim::Transport;
using Kind = devsim::DeviceFault::Kind;

// Qt Test data tables keep their cells in QVariant, so a type used as a column has to be declared
// as a metatype. Without these two declarations, addColumn and QFETCH could not carry a transport
// or a fault from a table row into the test body.
Q_DECLARE_METATYPE(devsim::Transport)
Q_DECLARE_METATYPE(devsim::DeviceFault)

namespace {

// The spaces in the frame literals are harmless, because fromHex skips characters that are not hex
// digits. A mistyped letter is skipped in the same way, so a typo shortens the frame instead of
// raising an error.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Opens the client end that fits the device's transport: a local socket for the proxy, a serial
// port on the pty for the others. It returns null when the connection fails, so callers check the
// pointer before use. The baud rate and path arguments have no effect on a proxy device.
std::unique_ptr<QIODevice> openClient(SimulatedDevice& dev, int baud = 115200, const QString& path = QString())
{
    if (dev.transport() == Transport::Proxy) {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(dev.serverName());
        if (!s->waitForConnected(2000))
            return nullptr;
        return s;
    }
    auto p = std::make_unique<QSerialPort>();
    // An explicit path replaces the current pty path. The replug test uses this to open the stable
    // link, which outlives the pty it first pointed to.
    p->setPortName(path.isEmpty() ? dev.portPath() : path);
    p->setBaudRate(baud);
    if (!p->open(QIODevice::ReadWrite))
        return nullptr;
    return p;
}

bool sendAll(QIODevice* io, const QByteArray& bytes)
{
    // Both client types buffer writes, so a full count here means only that the bytes were
    // accepted. The wait below is what pushes them out.
    if (io->write(bytes) != bytes.size())
        return false;
    // The local socket flushes on its own in waitForBytesWritten too.
    return io->bytesToWrite() == 0 || io->waitForBytesWritten(2000);
}

// Reads until n bytes have come or the time is up.
QByteArray readBytes(QIODevice* io, int n, int timeoutMs = 2000)
{
    // Bytes that are already buffered are taken first, because waitForReadyRead waits for new data
    // and would sit out its time over bytes that had come earlier. The result can be longer than
    // n, since readAll takes whatever is there; an exact comparison in the caller then exposes
    // surplus bytes.
    QByteArray got = io->readAll();
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < n && !deadline.hasExpired()) {
        // The remaining time can fall to 0 between the loop test and this call. The floor of 1 ms
        // keeps the wait short but positive.
        if (io->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            got.append(io->readAll());
    }
    return got;
}

// Everything that arrives within ms.
QByteArray readFor(QIODevice* io, int ms)
{
    // Unlike readBytes, this uses up the whole period however much arrives. Tests compare its
    // result with an empty array to prove that the device stays silent, or call it and drop the
    // result to drain bytes still under way.
    QByteArray got = io->readAll();
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (io->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            got.append(io->readAll());
    }
    return got;
}

// A failed send gives an empty array, which then shows up as a mismatch in the caller's
// comparison. Callers pass the exact size of the expected reply, so a good exchange returns as
// soon as the last byte is in and does not wait for the timeout.
QByteArray exchange(QIODevice* io, const QByteArray& request, int replySize, int timeoutMs = 2000)
{
    if (!sendAll(io, request))
        return QByteArray();
    return readBytes(io, replySize, timeoutMs);
}

// Proxy request and reply packets, built by hand here rather than with the fixture.
QByteArray proxyRequest(quint32 channel, const QByteArray& payload)
{
    QByteArray f;
    QDataStream ds(&f, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, while the proxy header is
    // little-endian.
    ds.setByteOrder(QDataStream::LittleEndian);
    // The length counts the kind and the channel, 4 bytes each, plus the payload, but not itself.
    // A 4-byte payload gives 12, seen as 0C 00 00 00 in the typed-out rows; an 8-byte payload
    // gives 16, or 10 00 00 00. Kind 1 marks a request.
    ds << quint32(payload.size() + 8) << quint32(1) << channel;
    // The payload is joined on by hand because streaming a QByteArray through QDataStream would
    // put a length field of its own in front of it.
    return f + payload;
}

// Replies are of kind 2 and carry no channel, so only 4 bytes are added to the data size: "OK"
// gives length 6, and an empty answer gives length 4. With one connection and no sequence number,
// a reply can be matched to its request by order alone.
QByteArray proxyReply(const QByteArray& data)
{
    QByteArray f;
    QDataStream ds(&f, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds << quint32(data.size() + 4) << quint32(2);
    return f + data;
}

// Golden frames (CRC-16/XMODEM worked out independently of the fixture).
const char* kSyncVersionReq = "D6 BE 00 08 00 45 2F 3A 06 00 04 00 05 00 00 00";
// Synchronous layout: the marker D6 BE, a zero byte, a 16-bit length, a header check byte, a
// 16-bit CRC, then the channel, the payload length and the payload. The first length covers
// everything after the CRC, so the 8 payload bytes here give 0C, that is 2 + 2 + 8 = 12. The
// payload is the command word 14 followed by mode 0.
const char* kSyncModeChange0 = "D6 BE 00 0C 00 81 64 DF 06 00 08 00 0E 00 00 00 00 00 00 00";
// The reply has the same layout and repeats the channel of the request, here 6. Two bytes of text
// give the lengths 6 and 2.
const char* kSyncOk = "D6 BE 00 06 00 4A D4 84 06 00 02 00 4F 4B";
const char* kSyncEr = "D6 BE 00 06 00 4A 07 E8 06 00 02 00 45 52";
// Asynchronous layout: the marker 5A AA A5, a 16-bit CRC, a length byte, the channel, a sequence
// number and the payload. The length counts channel, sequence and payload, so 1 + 1 + 8 = 0A.
const char* kAsyncModeChange0Seq9 = "5A AA A5 4F 2D 0A 06 09 0E 00 00 00 00 00 00 00";
// Asynchronous replies travel on channel 0 rather than on the channel of the request. The echoed
// sequence number, 9 here, is what ties a reply to its request.
const char* kAsyncOkSeq9 = "5A AA A5 CA F3 04 00 09 4F 4B";
// The same answer under the following sequence number. It stands for the stray reply that comes
// ahead of the right one in the wrong-sequence test.
const char* kAsyncOkSeq10 = "5A AA A5 9A AA 04 00 0A 4F 4B";

} // namespace

// Each test builds its own SimulatedDevice or DeviceState, so no mode change, file or fault
// carries over and the tests can run in any order. Tests about command meaning call
// DeviceState::execute directly with a channel and a payload; tests about framing, timing and
// faults go through a real pty or local socket. Since the device answers on its own time, the
// latter wait for a counter, a state or a byte count before they compare.
class TestDevsim : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds the table for a test by name: the slot with the suffix _data runs first, then
    // the test runs once for each row. Renaming one of a pair without the other leaves the test
    // without its rows.
    void goldenExchangeOnEachTransport_data();
    void goldenExchangeOnEachTransport();
    void commandAnswers_data();
    void commandAnswers();
    void ioPayloadIsToldApartByChannel();
    void damagedRequestsAreDroppedAndCounted_data();
    void damagedRequestsAreDroppedAndCounted();
    void badCrcCanBeAnsweredWithEr();
    void requestsAreRecordedInOrder();

    void fileWriteAndChunkedRead();
    void flashChainRewritesTheAliasedFile();
    void valueWritesAreStoredPerModeAndGroup();
    void resendFlagIsAnsweredOnceAndCleared();
    void profilesChangeIdentity();
    void standardProfileFilesAreWhole();
    void slowProfileAnswersWritesLate();

    void replyFaults_data();
    void replyFaults();
    void noReplyLosesOnlyTheNextRequest();
    void faultCanActOnEveryNthRequest();
    void bluetoothAnswersAgainAfterAnotherFraming();
    void lostReplyStillCarriesTheRequestOut();
    void resentFrameCanBeAnsweredFromTheLastReply();
    void lateReplyArrivesAfterTheDelay();
    void wrongSequenceComesBeforeTheRightOne();
    void splitReplyArrivesInPieces();
    void mergedReplyTravelsWithTheNext();
    void faultCanTargetOneCommandWord();
    void babblingLinkKeepsSendingUntilStopped();
    void unplugClosesThePtyAndReplugOpensANewOne();
    void unplugClosesTheProxyServer();

    void streamPacketsAreFramedPerTransport_data();
    void streamPacketsAreFramedPerTransport();
    void recordPackagesKeepGapsRepeatsAndWraps();
    void autoStreamFollowsStartAndStopRecord();
    void autoStreamCarriesTouchReadingsAndMicrophone();
    void autoStreamBeginsAgainAtEachStart();
    void microphoneStreamCarriesItsChannelCount_data();
    void microphoneStreamCarriesItsChannelCount();
    void fingerOnTheKeyLowersReadingsAndReportsKeys();
    void periodicPingKeepsComing();

    void baudRateIsReadBackFromTheLine_data();
    void baudRateIsReadBackFromTheLine();
    void portCanBeClosedAndReopened();
    void stopReleasesPtyAndSocket();
};

void TestDevsim::goldenExchangeOnEachTransport_data()
{
    // Column names and types have to agree with the QFETCH lines in the test body; a mismatch is
    // found only when the test runs, not when it is compiled.
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // The version answer is 20 bytes: a text padded with zeros to 16 bytes, then four more bytes.
    // That gives 14 hex for the payload length and 18 hex for the outer length, which adds the 4
    // bytes of channel and inner length.
    QTest::newRow("sync-version") << Transport::Sync << hex(kSyncVersionReq)
        << hex("D6 BE 00 18 00 36 BE 87 06 00 14 00 53 4F 4E 41 52 4B 2D 53 49 4D 00 00 00 00 00 00 01 00 00 00");
    QTest::newRow("sync-mode-change") << Transport::Sync << hex(kSyncModeChange0) << hex(kSyncOk);
    QTest::newRow("sync-mode-count") << Transport::Sync << hex("D6 BE 00 08 00 45 5A B1 06 00 04 00 00 01 00 00")
                                     << hex("D6 BE 00 08 00 45 02 6B 06 00 04 00 02 00 00 00");
    // The payload is the same as in the mode-count row above, but on channel 11 it is answered
    // with "OK" instead of a count. The channel, not the word alone, decides what a request means.
    QTest::newRow("sync-io-port1") << Transport::Sync << hex("D6 BE 00 08 00 45 3E E7 0B 00 04 00 00 01 00 00")
                                   << hex("D6 BE 00 06 00 4A 97 CA 0B 00 02 00 4F 4B");
    QTest::newRow("async-version") << Transport::Async << hex("5A AA A5 D0 3A 06 06 01 05 00 00 00")
        << hex("5A AA A5 28 84 16 00 01 53 4F 4E 41 52 4B 2D 53 49 4D 00 00 00 00 00 00 01 00 00 00");
    QTest::newRow("async-mode-change") << Transport::Async << hex(kAsyncModeChange0Seq9) << hex(kAsyncOkSeq9);
    // Bluetooth packets have neither marker nor CRC, and the length byte is counted differently in
    // each direction. A request counts its payload plus 1, so 4 bytes give 05; a reply counts its
    // data plus 2, so 20 bytes give 16 hex. Keep this difference when typing new frames.
    QTest::newRow("bt-version") << Transport::Bluetooth << hex("05 06 01 05 00 00 00")
        << hex("16 00 01 53 4F 4E 41 52 4B 2D 53 49 4D 00 00 00 00 00 00 01 00 00 00");
    // The sequence number C8 is 200, above the range of a signed byte, so a sign error in the echo
    // would show here.
    QTest::newRow("bt-mode-change-seq-echo") << Transport::Bluetooth << hex("09 06 C8 0E 00 00 00 00 00 00 00")
                                             << hex("04 00 C8 4F 4B");
    QTest::newRow("proxy-version") << Transport::Proxy << hex("0C 00 00 00 01 00 00 00 06 00 00 00 05 00 00 00")
        << hex("18 00 00 00 02 00 00 00 53 4F 4E 41 52 4B 2D 53 49 4D 00 00 00 00 00 00 01 00 00 00");
    // The word 63 hex is no known command. The answer is "ER" inside an ordinary reply frame, not
    // silence.
    QTest::newRow("proxy-unknown-word") << Transport::Proxy << hex("0C 00 00 00 01 00 00 00 06 00 00 00 63 00 00 00")
                                        << hex("06 00 00 00 02 00 00 00 45 52");
    // The proxy carries all 32 channel bits; "MIC SPK" lands on channel 32.
    QTest::newRow("proxy-mic-spk-channel") << Transport::Proxy << hex("0C 00 00 00 01 00 00 00 20 00 FF FF 00 03 00 00")
        << hex("1C 00 00 00 02 00 00 00 00 00 03 00 01 00 02 00 FF 01 00 00 80 3E 00 00 1E 00 0A 00 14 00 05 00");
}

void TestDevsim::goldenExchangeOnEachTransport()
{
    QFETCH(Transport, transport);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimulatedDevice dev(transport);
    QString error;
    // The error text is passed to QVERIFY2 so that a machine without a usable pty or socket
    // reports its reason instead of a bare false.
    QVERIFY2(dev.start(&error), qPrintable(error));
    auto io = openClient(dev);
    QVERIFY(io);
    // Comparing the spaced hex text makes a failure print both frames in the notation used in the
    // tables.
    QCOMPARE(exchange(io.get(), request, reply.size()).toHex(' '), reply.toHex(' '));
    // Nothing else follows the reply.
    QCOMPARE(readFor(io.get(), 50), QByteArray());
}

void TestDevsim::commandAnswers_data()
{
    QTest::addColumn<quint32>("channel");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("answer");
    // The length 6 is given explicitly so that the closing zero byte stays part of the expected
    // answer; built from the text alone, the array would end at "Movie".
    QTest::newRow("mode-name") << 6u << hex("01 01 00 00 01 00 00 00") << QByteArray("Movie\0", 6);
    // The standard profile has two modes, so index 1 is the last good one and index 2 is the first
    // that is refused.
    QTest::newRow("mode-name-out-of-range") << 6u << hex("01 01 00 00 02 00 00 00") << QByteArray("ER");
    QTest::newRow("mode-seq") << 6u << hex("06 01 00 00 01 00 00 00") << hex("01 30 00 00");
    QTest::newRow("mode-group-count") << 6u << hex("02 01 00 00 00 00 00 00") << hex("03 00 00 00");
    // Word 103 hex takes a mode, a first index and a count. Mode 0 has three groups; two groups
    // from index 1 come back as the 16-bit numbers 1002 and 1009 hex, lowest byte first.
    QTest::newRow("mode-group-range") << 6u << hex("03 01 00 00 00 00 00 00 01 00 00 00 02 00 00 00")
                                      << hex("02 10 09 10");
    // Two groups from index 2 would need index 3, one more than the three groups provide. The
    // whole request is refused with "ER"; the group that does exist is not returned on its own.
    QTest::newRow("mode-group-range-past-end") << 6u << hex("03 01 00 00 00 00 00 00 02 00 00 00 02 00 00 00")
                                               << QByteArray("ER");
    QTest::newRow("eq-group-count") << 5u << hex("04 01 00 00") << hex("03 00 00 00");
    QTest::newRow("eq-group-range") << 5u << hex("05 01 00 00 00 00 00 00 03 00 00 00") << hex("01 20 02 20 03 20");
    QTest::newRow("valid-points") << 5u << hex("0D 00 00 00 03 20 00 00") << hex("08");
    QTest::newRow("valid-points-unknown-group") << 5u << hex("0D 00 00 00 09 20 00 00") << QByteArray("ER");
    QTest::newRow("password-not-required") << 6u << hex("09 00 00 00") << hex("00");
    // By default an absent file is answered with size 0 and not with an error. A channel can be
    // switched to answer "ER" instead, as the file write test does.
    QTest::newRow("file-size-absent") << 6u << hex("0B 00 00 00 05 00 00 00") << hex("00 00 00 00");
    // 77 01 is 0177 hex, or 375 bytes, the size that standardProfileFilesAreWhole expects for the
    // same file.
    QTest::newRow("effects-config-size") << 6u << hex("0B 00 00 00 02 00 00 00") << hex("77 01 00 00");
    // FF FF FF FF is file number -1, the key under which the touch channel keeps its description
    // file of 15 bytes.
    QTest::newRow("touch-file-size") << 10u << hex("0B 00 00 00 FF FF FF FF") << hex("0F 00 00 00");
    // Arguments are the file number, the offset and the length. Offset 4 with length 4 yields
    // bytes 4 to 7 of the touch description.
    QTest::newRow("touch-file-chunk") << 10u << hex("0C 00 00 00 FF FF FF FF 04 00 00 00 04 00 00 00")
                                      << hex("03 0A 0B 00");
    // Offset 12 plus length 4 ends at 16, one byte beyond the 15-byte file. The chunk is refused
    // with "ER" and not shortened to the 3 bytes that remain.
    QTest::newRow("file-chunk-past-end") << 10u << hex("0C 00 00 00 FF FF FF FF 0C 00 00 00 04 00 00 00")
                                         << QByteArray("ER");
    QTest::newRow("change-mode-unknown") << 6u << hex("0E 00 00 00 05 00 00 00") << QByteArray("NO");
    QTest::newRow("resend-not-needed") << 6u << hex("04 00 00 00 07 00 00 00") << QByteArray("NO");
    QTest::newRow("sysinfo") << 5u << hex("0F 00 00 00 00 00 00 00")
                             << hex("02 00 00 00 00 00 10 00 00 00 40 00 25 00 00 00 01 00 00 00");
    QTest::newRow("sysinfo-unsupported") << 8u << hex("0F 00 00 00 00 00 00 00") << QByteArray("ER");
    QTest::newRow("touch-config") << 10u << hex("01 31 00 00 00 00 00 00") << hex("03 03 03 00 07 07");
    QTest::newRow("record-count") << 9u << hex("00 02 00 00") << hex("02 00 00 00");
    // 04 02 is 0204 hex, or 516. The stream tests further down cut the record stream at this
    // package length.
    QTest::newRow("package-length") << 9u << hex("03 02 00 00 01 00 00 00") << hex("04 02 00 00");
    // Starting and stopping a record answer with four bytes, "OK" and two zeros, where other
    // commands send two. The explicit length keeps the zeros in the expected array.
    QTest::newRow("start-record-four-bytes") << 9u << hex("01 02 00 00 FF FF FF FF") << QByteArray("OK\0\0", 4);
    QTest::newRow("stop-record-four-bytes") << 9u << hex("02 02 00 00 00 00 00 00") << QByteArray("OK\0\0", 4);
    QTest::newRow("mic-info") << 32u << hex("00 03 00 00")
        << hex("00 00 03 00 01 00 02 00 FF 01 00 00 80 3E 00 00 1E 00 0A 00 14 00 05 00");
    // The gain limit is inclusive: 1E hex, or 30, is accepted and the next value, 31, is answered
    // with "NO". The limit also appears in the information record above as 1E 00.
    QTest::newRow("mic-gain-at-max") << 32u << hex("01 03 00 00 1E 00") << QByteArray("OK");
    QTest::newRow("mic-gain-above-max") << 32u << hex("01 03 00 00 1F 00") << QByteArray("NO");
    QTest::newRow("dac-gain-above-max") << 32u << hex("07 03 00 00 15 00") << QByteArray("NO");
    // 80 BB is 48000 in little-endian order. The next row sends 48001, so a rate has to match a
    // known one exactly; it is not rounded to the nearest.
    QTest::newRow("mic-rate-48k") << 32u << hex("02 03 00 00 80 BB 00 00") << QByteArray("OK");
    QTest::newRow("mic-rate-unknown") << 32u << hex("02 03 00 00 81 BB 00 00") << QByteArray("NO");
    QTest::newRow("analog-mic-1") << 32u << hex("05 03 00 00 01 00 00 00") << QByteArray("OK");
    QTest::newRow("digital-mic-1-absent") << 32u << hex("06 03 00 00 01 00 00 00") << QByteArray("NO");
    QTest::newRow("resync-start") << 17u << hex("30 00 00 00") << QByteArray("OK");
    // For a group write the command word is the group number itself, here 1001 hex. The mode
    // follows as four bytes, and the rest, AA BB, is the value.
    QTest::newRow("group-write") << 6u << hex("01 10 00 00 00 00 00 00 AA BB") << QByteArray("OK");
    // Two bytes are too few for a 4-byte command word. The device still has to answer, with "ER",
    // and not drop the request.
    QTest::newRow("short-unknown") << 6u << hex("63 00") << QByteArray("ER");
    // A known command about a missing file is not an unknown command.
    QTest::newRow("prepare-placed-file-absent") << 18u << hex("22 00 00 00 07 00 00 00 10 00 00 00")
                                                << QByteArray("NO");
}

// Through the proxy, where the reply data arrives unframed.
void TestDevsim::commandAnswers()
{
    QFETCH(quint32, channel);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, answer);
    // A new device for each row keeps rows that change something, such as the gain and record
    // rows, from affecting the rows after them.
    SimulatedDevice dev(Transport::Proxy);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    const QByteArray expected = proxyReply(answer);
    QCOMPARE(exchange(io.get(), proxyRequest(channel, payload), expected.size()).toHex(' '), expected.toHex(' '));
}

void TestDevsim::ioPayloadIsToldApartByChannel()
{
    devsim::DeviceState s;
    devsim::DeviceProfile::apply(QStringLiteral("standard"), s);
    const QByteArray port1 = hex("00 01 00 00");
    QCOMPARE(s.execute(11, port1), QByteArray("OK"));
    // The payload bytes after the first are port, pin and level, so 00 01 00 00 sets port 1, pin 0
    // to level 0. The fallback -1 is needed because 0 is a real level: a plain default would make
    // a pin that was not written look like one that was set low.
    QCOMPARE(s.channel(11).ioLevels.value(qMakePair(1, 0), -1), 0);
    QCOMPARE(s.execute(11, hex("00 02 05 01")), QByteArray("OK"));
    QCOMPARE(s.channel(11).ioLevels.value(qMakePair(2, 5), -1), 1);
    QCOMPARE(s.channel(11).ioLog.size(), 2);
    // The same bytes on another channel are the mode-count query.
    QCOMPARE(s.execute(6, port1), hex("02 00 00 00"));
    QVERIFY(s.channel(6).ioLog.isEmpty());
}

void TestDevsim::damagedRequestsAreDroppedAndCounted_data()
{
    // The damaged bytes have to raise the rejected count by themselves, before the good frame is
    // sent. Each good frame must be a change to mode 0 on channel 6, because the test body checks
    // that channel's list of mode changes at the end.
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("good");
    QTest::addColumn<QByteArray>("reply");
    // The header check byte is 80 where the intact frame has 81; nothing else differs.
    QTest::newRow("sync-bad-header-check") << Transport::Sync
        << hex("D6 BE 00 0C 00 80 64 DF 06 00 08 00 0E 00 00 00 00 00 00 00") << hex(kSyncModeChange0) << hex(kSyncOk);
    QTest::newRow("sync-bad-crc") << Transport::Sync
        << hex("D6 BE 00 0C 00 81 65 DF 06 00 08 00 0E 00 00 00 00 00 00 00") << hex(kSyncModeChange0) << hex(kSyncOk);
    // The outer length says 13 while the inner one still says 8, and 8 + 4 is 12. A frame is
    // refused for such a contradiction between its two lengths.
    QTest::newRow("sync-lengths-disagree") << Transport::Sync
        << hex("D6 BE 00 0D 00 B0 64 DF 06 00 08 00 0E 00 00 00 00 00 00 00") << hex(kSyncModeChange0) << hex(kSyncOk);
    // The noise ends in D6, so the good frame that follows makes the device see D6 D6 BE. The
    // search for the marker has to start again at the second D6; skipping both would lose the good
    // frame.
    QTest::newRow("sync-garbage-with-d6-d6-be") << Transport::Sync << hex("00 FF D6")
        << hex(kSyncModeChange0) << hex(kSyncOk);
    QTest::newRow("async-bad-crc") << Transport::Async << hex("5A AA A5 4F 2E 0A 06 09 0E 00 00 00 00 00 00 00")
        << hex(kAsyncModeChange0Seq9) << hex(kAsyncOkSeq9);
    QTest::newRow("async-noise") << Transport::Async << hex("00 11 22") << hex(kAsyncModeChange0Seq9)
                                 << hex(kAsyncOkSeq9);
    // A length of 0 cannot hold a packet. The device has to pass over such bytes and still find
    // the real packet after them.
    QTest::newRow("bt-length-zero") << Transport::Bluetooth << hex("00 00 00") << hex("09 06 07 0E 00 00 00 00 00 00 00")
                                    << hex("04 00 07 4F 4B");
    // The header is well formed and its length is right, but kind 3 is not a request. The device
    // skips the packet by its length, so the next one starts at the right byte.
    QTest::newRow("proxy-wrong-kind") << Transport::Proxy << hex("08 00 00 00 03 00 00 00 06 00 00 00")
        << hex("10 00 00 00 01 00 00 00 06 00 00 00 0E 00 00 00 00 00 00 00")
        << hex("06 00 00 00 02 00 00 00 4F 4B");
}

void TestDevsim::damagedRequestsAreDroppedAndCounted()
{
    QFETCH(Transport, transport);
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, good);
    QFETCH(QByteArray, reply);
    SimulatedDevice dev(transport);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    QVERIFY(sendAll(io.get(), damaged));
    // Waiting for the rejected count comes before the silence check. Otherwise an empty read could
    // only mean that the device had not yet looked at the bytes.
    QVERIFY(dev.waitForRejected(1, 2000));
    QCOMPARE(readFor(io.get(), 100), QByteArray());
    QCOMPARE(dev.requests().size(), 0);
    QCOMPARE(exchange(io.get(), good, reply.size()).toHex(' '), reply.toHex(' '));
    QCOMPARE(dev.requests().size(), 1);
    // One entry with value 0 proves that the good frame was carried out once and the damaged one
    // not at all.
    QCOMPARE(dev.channelState(6).modeChanges, QVector<quint32>{0});
}

void TestDevsim::badCrcCanBeAnsweredWithEr()
{
    SimulatedDevice dev(Transport::Sync);
    QVERIFY(dev.start());
    // This has to be switched on; by default a damaged frame gets no answer, as the previous test
    // shows.
    dev.setAnswerBadFramesWithEr(true);
    auto io = openClient(dev);
    QVERIFY(io);
    // The reply names channel 0, not the 6 written in the damaged request.
    const QByteArray er = hex("D6 BE 00 06 00 4A E6 65 00 00 02 00 45 52");
    QCOMPARE(exchange(io.get(), hex("D6 BE 00 0C 00 81 65 DF 06 00 08 00 0E 00 00 00 00 00 00 00"), er.size())
                 .toHex(' '),
             er.toHex(' '));
}

void TestDevsim::requestsAreRecordedInOrder()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    // Two requests in one write, the second on another channel.
    QVERIFY(sendAll(io.get(), hex("05 06 03 05 00 00 00 09 05 04 0E 00 00 00 01 00 00 00")));
    QVERIFY(dev.waitForRequests(2, 2000));
    // The two requests came in one write, so this also shows that the device splits its input by
    // packet length and not by the chunks in which it arrives.
    const auto reqs = dev.requests();
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[0].channel, 6u);
    QCOMPARE(reqs[0].seq, quint8(3));
    QCOMPARE(reqs[0].payload, hex("05 00 00 00"));
    QCOMPARE(reqs[1].channel, 5u);
    QCOMPARE(reqs[1].seq, quint8(4));
    QCOMPARE(reqs[1].payload, hex("0E 00 00 00 01 00 00 00"));
    // Equal times are allowed, since both requests can be handled within the same millisecond.
    QVERIFY(reqs[0].msecs <= reqs[1].msecs);
    // The two replies are 23 and 5 bytes long: the version packet is 1 + 22, the "OK" packet 1 +
    // 4. Reading all 28 and looking at the last 5 shows that the replies keep the order of the
    // requests.
    QCOMPARE(readBytes(io.get(), 28).right(5).toHex(' '), hex("04 00 04 4F 4B").toHex(' '));
    dev.clearRequests();
    QVERIFY(dev.requests().isEmpty());
}

void TestDevsim::fileWriteAndChunkedRead()
{
    devsim::DeviceState s;
    devsim::DeviceProfile::apply(QStringLiteral("standard"), s);
    // Word 20 hex declares the size of a file, here 5 bytes for file 2. The content then comes in
    // chunks under word 21 hex, each with file number, offset, length and data.
    QCOMPARE(s.execute(6, hex("20 00 00 00 02 00 00 00 05 00 00 00")), QByteArray("OK"));
    QCOMPARE(s.execute(6, hex("21 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 02 04 06")), QByteArray("OK"));
    // A chunk past the declared size is refused.
    QCOMPARE(s.execute(6, hex("21 00 00 00 02 00 00 00 03 00 00 00 03 00 00 00 08 0A 0C")), QByteArray("FAIL"));
    // Offset 3 plus 2 bytes ends exactly at the declared size of 5. The refused chunk before it
    // does not block this one.
    QCOMPARE(s.execute(6, hex("21 00 00 00 02 00 00 00 03 00 00 00 02 00 00 00 08 0A")), QByteArray("OK"));
    // A declared length that disagrees with the bytes is no content write at all.
    QCOMPARE(s.execute(6, hex("21 00 00 00 02 00 00 00 03 00 00 00 05 00 00 00 08 0A")), QByteArray("OK"));
    // The request whose declared length was 5 but which held only 2 bytes was kept as an ordinary
    // value write, which explains its "OK". Proper content chunks do not enter this log, so it has
    // one entry.
    QCOMPARE(s.channel(6).writeLog.size(), 1);
    QCOMPARE(s.execute(6, hex("0B 00 00 00 02 00 00 00")), hex("05 00 00 00"));
    // Four bytes from offset 1 span both accepted chunks and show that neither the refused chunk
    // nor the mismatched write changed the content.
    QCOMPARE(s.execute(6, hex("0C 00 00 00 02 00 00 00 01 00 00 00 04 00 00 00")), hex("04 06 08 0A"));
    // Size 0 clears the file.
    QCOMPARE(s.execute(6, hex("20 00 00 00 02 00 00 00 00 00 00 00")), QByteArray("OK"));
    QCOMPARE(s.execute(6, hex("0B 00 00 00 02 00 00 00")), hex("00 00 00 00"));
    // Clearing the file made it count as missing, so with this switch on the same size query
    // changes from 0 to "ER".
    s.channel(6).missingFileAnswersEr = true;
    QCOMPARE(s.execute(6, hex("0B 00 00 00 02 00 00 00")), QByteArray("ER"));
    s.channel(6).fileWriteSupported = false;
    QCOMPARE(s.execute(6, hex("20 00 00 00 02 00 00 00 05 00 00 00")), QByteArray("ER"));
    // The fault sits in the content write only: declaring the size still succeeds, and the chunk
    // at offset 0 is the one that answers "FAIL".
    s.channel(5).failContentWriteAtOffset = 0;
    QCOMPARE(s.execute(5, hex("20 00 00 00 01 00 00 00 02 00 00 00")), QByteArray("OK"));
    QCOMPARE(s.execute(5, hex("21 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 01 02")), QByteArray("FAIL"));
}

void TestDevsim::flashChainRewritesTheAliasedFile()
{
    devsim::DeviceState s;
    devsim::DeviceProfile::apply(QStringLiteral("standard"), s);
    // The file is 300 hex bytes long and is placed at 1100 hex, so it begins inside a 1000 hex
    // erase unit. That position lets the test tell file addresses from unit addresses.
    s.channel(5).files[1] = QByteArray(0x300, char(0x11));
    s.placeFileInFlash(5, 1, 0x1100);
    // Word 22 hex asks for a file by number and size. The answer gives its address 1100, its size
    // 300 and the erase unit 1000, all hex.
    QCOMPARE(s.execute(18, hex("22 00 00 00 01 00 00 00 00 03 00 00")),
             hex("00 11 00 00 00 03 00 00 00 10 00 00"));
    // The read starts two bytes ahead of the file, at 10FE hex. It returns two bytes of blank
    // flash, FF, and then the first two bytes of the file.
    QCOMPARE(s.execute(18, hex("27 00 00 00 FE 10 00 00 04 00 00 00")), hex("FF FF 11 11"));
    // Erase needs whole units.
    QCOMPARE(s.execute(18, hex("24 00 00 00 00 11 00 00 00 10 00 00")), QByteArray("NO"));
    // Programming without erasing only clears bits: 0x11 & 0x22 = 0x00.
    QCOMPARE(s.execute(18, hex("25 00 00 00 00 11 00 00 01 00 00 00 22")), QByteArray("OK"));
    // The file is compared after a flash write, not after a file write: the bytes in flash and the
    // channel's file are two views of the same content.
    QCOMPARE(s.channel(5).files[1].left(1), hex("00"));
    // The erase covers 1000 to 1FFF hex and therefore the whole file at 1100 to 13FF. It sets each
    // byte to FF, after which programming can store any value, as the next write shows.
    QCOMPARE(s.execute(18, hex("24 00 00 00 00 10 00 00 00 10 00 00")), QByteArray("OK"));
    QCOMPARE(s.channel(5).files[1], QByteArray(0x300, char(0xFF)));
    QCOMPARE(s.execute(18, hex("25 00 00 00 00 11 00 00 02 00 00 00 22 33")), QByteArray("OK"));
    QCOMPARE(s.channel(5).files[1].left(3), hex("22 33 FF"));
    // The erase at 1100 hex that was answered with "NO" is not counted. Both programming requests
    // are, including the one made without an erase.
    QCOMPARE(s.flash().erases, 1);
    QCOMPARE(s.flash().writes, 2);
    // The read would end at 10010 hex. It is refused as a whole with "ER" and not cut off at the
    // end of the flash.
    QCOMPARE(s.execute(18, hex("27 00 00 00 F0 FF 00 00 20 00 00 00")), QByteArray("ER"));
}

void TestDevsim::valueWritesAreStoredPerModeAndGroup()
{
    devsim::DeviceState s;
    devsim::DeviceProfile::apply(QStringLiteral("standard"), s);
    QCOMPARE(s.execute(17, hex("1A 00 00 00 00 10 00 00 01 02")), QByteArray("OK"));
    QCOMPARE(s.execute(17, hex("1A 00 00 00 01 10 00 00 03")), QByteArray("OK"));
    QCOMPARE(s.execute(17, hex("1A 00 00 00 00 10 00 00 04 05")), QByteArray("OK"));
    const devsim::ChannelState& c = s.channel(17);
    // Values are kept under the pair of mode and command word. The third write replaced 01 02 for
    // mode 1000 hex and left the value of mode 1001 hex alone.
    QCOMPARE(c.values.value(qMakePair(0x1000u, 0x1Au)), hex("04 05"));
    QCOMPARE(c.values.value(qMakePair(0x1001u, 0x1Au)), hex("03"));
    // The log keeps each write, including the one that was overwritten later, so a test can check
    // order and repeats as well as the final value.
    QCOMPARE(c.writeLog.size(), 3);
    QCOMPARE(c.writeLog[1].modeKey, 0x1001u);
    // Channel 17 changes mode by sequence number.
    QCOMPARE(s.execute(17, hex("0E 00 00 00 01 10 00 00")), QByteArray("OK"));
    QCOMPARE(s.channel(17).currentMode, 0x1001u);
}

void TestDevsim::resendFlagIsAnsweredOnceAndCleared()
{
    devsim::DeviceState s;
    devsim::DeviceProfile::apply(QStringLiteral("standard"), s);
    // A reboot raises the flag that asks the host to send its settings again. The first query with
    // word 4 gets "OK" and lowers the flag; the next one gets "NO".
    s.reboot();
    QCOMPARE(s.execute(6, hex("04 00 00 00 00 00 00 00")), QByteArray("OK"));
    QCOMPARE(s.execute(6, hex("04 00 00 00 01 00 00 00")), QByteArray("NO"));
    // The number sent with each query is kept in order of arrival, so a test can see what the host
    // counted.
    QCOMPARE(s.channel(6).resendCounters, (QVector<quint32>{0, 1}));
    s.reboot();
    // Word 28 hex ends a resynchronisation and lowers the flag as well. That is why the query
    // after it is answered with "NO" although the device has just rebooted.
    QCOMPARE(s.execute(17, hex("28 00 00 00")), QByteArray("OK"));
    QCOMPARE(s.execute(17, hex("04 00 00 00 02 00 00 00")), QByteArray("NO"));
    QCOMPARE(s.channel(17).resyncFinishes, 1);
    s.channel(6).passwordRequired = true;
    s.channel(6).password = QByteArray("abc");
    // The password comes with its length and is padded to whole 4-byte units. Only the first 3
    // bytes count, so the trailing zero does not spoil the match.
    QCOMPARE(s.execute(6, hex("0A 00 00 00 03 00 00 00 61 62 63 00")), hex("01"));
    QCOMPARE(s.execute(6, hex("0A 00 00 00 03 00 00 00 61 62 64 00")), hex("00"));
    QCOMPARE(s.execute(6, hex("09 00 00 00")), hex("01"));
}

void TestDevsim::profilesChangeIdentity()
{
    devsim::DeviceState s;
    // An unknown profile name is reported by the return value. The later calls apply several
    // profiles to the same state object, one after the other.
    QVERIFY(!devsim::DeviceProfile::apply(QStringLiteral("no-such-profile"), s));
    QVERIFY(devsim::DeviceProfile::apply(QStringLiteral("zq33n-0711"), s));
    QCOMPARE(s.execute(5, hex("05 00 00 00")), hex("5A 51 33 33 4E 00 00 00 00 00 00 00 00 00 00 00 00 07 01 01"));
    QVERIFY(devsim::DeviceProfile::apply(QStringLiteral("many-groups"), s));
    QCOMPARE(s.execute(5, hex("04 01 00 00")), hex("28 00 00 00"));
    // Index 20 hex is 32. Group numbers start at 2001 hex, so the two groups from there are 2021
    // and 2022 hex. The 40 groups of this profile make it possible to ask for a range that does
    // not start at the beginning.
    QCOMPARE(s.execute(5, hex("05 01 00 00 20 00 00 00 02 00 00 00")), hex("21 20 22 20"));
    QCOMPARE(s.execute(5, hex("02 01 00 00 00 00 00 00")), hex("28 00 00 00"));
    // This profile starts with the resend flag raised, so the first query is answered with "OK"
    // without a reboot.
    QVERIFY(devsim::DeviceProfile::apply(QStringLiteral("resend"), s));
    QCOMPARE(s.execute(6, hex("04 00 00 00 00 00 00 00")), QByteArray("OK"));
}

void TestDevsim::standardProfileFilesAreWhole()
{
    devsim::DeviceState s;
    QVERIFY(devsim::DeviceProfile::apply(QStringLiteral("standard"), s));
    // Touch description: format 1, "K1" with touch, release, single click, "K2" with
    // touch, release, double click; nothing after the last code.
    QCOMPARE(s.channel(10).files.value(-1).toHex(' '),
             hex("01 4B 31 00 03 0A 0B 00 4B 32 00 03 0A 0B 04").toHex(' '));
    // The effects configuration (channel 6, file 2) lies in flash where the flash chain
    // finds it: the placement has the file's size, and the flash holds its bytes.
    const QByteArray config = s.channel(6).files.value(2);
    QCOMPARE(config.size(), 375);
    QCOMPARE(config.left(4).toHex(' '), hex("02 01 00 00").toHex(' '));
    // The request gives size 0, yet the answer carries the file's own size, 177 hex or 375 bytes,
    // along with the address 6000 hex.
    QCOMPARE(s.execute(18, hex("22 00 00 00 02 00 00 00 00 00 00 00")).toHex(' '),
             hex("00 60 00 00 77 01 00 00 00 10 00 00").toHex(' '));
    // The file is stored on channel 6 while the flash commands use channel 18. Reading the flash
    // memory directly proves that the placement points at real content and not only at a matching
    // size.
    QCOMPARE(s.flash().memory.mid(0x6000, config.size()), config);
    // Not over the audio-toolkit file's region.
    QVERIFY(s.flash().placements.value(3).address + s.flash().placements.value(3).size <= 0x6000);
}

void TestDevsim::slowProfileAnswersWritesLate()
{
    SimulatedDevice dev(Transport::Bluetooth, QStringLiteral("slow"));
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    // A mode change is answered at once, ...
    QCOMPARE(exchange(io.get(), hex("09 06 07 0E 00 00 00 00 00 00 00"), 5).toHex(' '), hex("04 00 07 4F 4B").toHex(' '));
    // ... an erase of the effects file's sector (channel 18) only after 0.6 s.
    QElapsedTimer t;
    // The clock starts before the request is sent, so the measured time can only be longer than
    // the device's own delay.
    t.start();
    // Length 13, channel 18 and sequence 8, then word 24 hex with address 6000 and size 1000 hex.
    QVERIFY(sendAll(io.get(), hex("0D 12 08 24 00 00 00 00 60 00 00 00 10 00 00")));
    QCOMPARE(readBytes(io.get(), 5, 5000).toHex(' '), hex("04 00 08 4F 4B").toHex(' '));
    // The limit lies a little under 600 ms to leave room for timer granularity. There is no upper
    // limit, so a busy machine does not fail the test.
    QVERIFY2(t.elapsed() >= 550, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(dev.state().flash().erases, 1);
}

void TestDevsim::replyFaults_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<DeviceFault>("fault");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("sync-er") << Transport::Sync << DeviceFault::make(Kind::AnswerEr) << hex(kSyncModeChange0)
                             << hex(kSyncEr);
    QTest::newRow("sync-fail") << Transport::Sync << DeviceFault::make(Kind::AnswerFail) << hex(kSyncModeChange0)
                               << hex("D6 BE 00 08 00 45 EE DB 06 00 04 00 46 41 49 4C");
    QTest::newRow("sync-not-ok") << Transport::Sync << DeviceFault::answer("NO") << hex(kSyncModeChange0)
                                 << hex("D6 BE 00 06 00 4A 61 F7 06 00 02 00 4E 4F");
    // The fault changes one byte of the CRC: D4 XOR 5A gives 8E. The header-check row (4A to 10)
    // and the asynchronous row (CA to 90) follow the same pattern, and the rest of the frame stays
    // intact.
    QTest::newRow("sync-bad-crc") << Transport::Sync << DeviceFault::make(Kind::BadChecksum) << hex(kSyncModeChange0)
                                  << hex("D6 BE 00 06 00 4A 8E 84 06 00 02 00 4F 4B");
    QTest::newRow("sync-bad-header-check") << Transport::Sync << DeviceFault::make(Kind::BadHeaderCheck)
                                           << hex(kSyncModeChange0) << hex("D6 BE 00 06 00 10 D4 84 06 00 02 00 4F 4B");
    // The garbage ends in D6 so that the receiver meets D6 D6 BE, the mirror image of the
    // damaged-request row that tests the device's own parser.
    QTest::newRow("sync-garbage") << Transport::Sync << DeviceFault::withBytes(Kind::GarbagePrefix, hex("00 FF D6"))
                                  << hex(kSyncModeChange0) << hex("00 FF D6 D6 BE 00 06 00 4A D4 84 06 00 02 00 4F 4B");
    // The extra bytes look like the start of another frame but have a wrong third byte and no
    // continuation.
    QTest::newRow("sync-trailing") << Transport::Sync << DeviceFault::withBytes(Kind::TrailingBytes, hex("D6 BE 01"))
                                   << hex(kSyncModeChange0) << hex("D6 BE 00 06 00 4A D4 84 06 00 02 00 4F 4B D6 BE 01");
    QTest::newRow("async-bad-crc") << Transport::Async << DeviceFault::make(Kind::BadChecksum)
                                   << hex(kAsyncModeChange0Seq9) << hex("5A AA A5 90 F3 04 00 09 4F 4B");
    QTest::newRow("async-er") << Transport::Async << DeviceFault::make(Kind::AnswerEr) << hex("5A AA A5 55 F7 06 06 07 05 00 00 00")
                              << hex("5A AA A5 18 84 04 00 07 45 52");
    QTest::newRow("async-noise-first") << Transport::Async << DeviceFault::withBytes(Kind::GarbagePrefix, hex("00 11"))
                                       << hex(kAsyncModeChange0Seq9) << hex("00 11 5A AA A5 CA F3 04 00 09 4F 4B");
    QTest::newRow("bt-er") << Transport::Bluetooth << DeviceFault::make(Kind::AnswerEr) << hex("05 06 07 05 00 00 00")
                           << hex("04 00 07 45 52");
    QTest::newRow("proxy-er") << Transport::Proxy << DeviceFault::make(Kind::AnswerEr)
                              << hex("0C 00 00 00 01 00 00 00 06 00 00 00 05 00 00 00")
                              << hex("06 00 00 00 02 00 00 00 45 52");
    // An empty answer is still a complete packet: the length 4 covers the kind and no data. A
    // receiver has to tell it from no answer at all.
    QTest::newRow("proxy-empty-reply") << Transport::Proxy << DeviceFault::answer(QByteArray())
                                       << hex("0C 00 00 00 01 00 00 00 06 00 00 00 05 00 00 00")
                                       << hex("04 00 00 00 02 00 00 00");
}

void TestDevsim::replyFaults()
{
    QFETCH(Transport, transport);
    QFETCH(DeviceFault, fault);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimulatedDevice dev(transport);
    QVERIFY(dev.start());
    // The fault is set before the client connects, so it is in place for the first request.
    dev.injectFault(fault);
    auto io = openClient(dev);
    QVERIFY(io);
    QCOMPARE(exchange(io.get(), request, reply.size()).toHex(' '), reply.toHex(' '));
    QCOMPARE(readFor(io.get(), 50), QByteArray());
    // One-shot: gone after use.
    QVERIFY(dev.pendingFaults().isEmpty());
}

void TestDevsim::noReplyLosesOnlyTheNextRequest()
{
    SimulatedDevice dev(Transport::Async);
    QVERIFY(dev.start());
    dev.injectFault(DeviceFault::make(Kind::NoReply));
    auto io = openClient(dev);
    QVERIFY(io);
    QVERIFY(sendAll(io.get(), hex(kAsyncModeChange0Seq9)));
    // The request is recorded even though it is neither answered nor carried out. Waiting for the
    // record makes the silence that follows meaningful.
    QVERIFY(dev.waitForRequests(1, 2000));
    QCOMPARE(readFor(io.get(), 200), QByteArray());
    // The lost request was not carried out.
    QVERIFY(dev.channelState(6).modeChanges.isEmpty());
    // A re-send with the same bytes gets its answer.
    QCOMPARE(exchange(io.get(), hex(kAsyncModeChange0Seq9), 10).toHex(' '), hex(kAsyncOkSeq9).toHex(' '));
    // Both copies were received, which shows that the fault used itself up on the first one only.
    QCOMPARE(dev.requests().size(), 2);
}

void TestDevsim::faultCanActOnEveryNthRequest()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    // The count -1 keeps the fault in place without limit, and everyNth(2) makes it act on the
    // second, fourth and later requests.
    dev.injectFault(DeviceFault::make(Kind::ReplyLost, -1).everyNth(2));
    auto io = openClient(dev);
    QVERIFY(io);
    for (int seq = 1; seq <= 4; ++seq) {
        QByteArray request = hex("09 06 00 0E 00 00 00 00 00 00 00");
        // Byte 2 of a Bluetooth packet is the sequence number, in requests and replies alike, so
        // one template serves for all four rounds.
        request[2] = char(seq);
        QVERIFY(sendAll(io.get(), request));
        QVERIFY(dev.waitForRequests(seq, 2000));
        QByteArray ok = hex("04 00 00 4F 4B");
        ok[2] = char(seq);
        // The 2nd and 4th answers are lost; every request is carried out.
        QCOMPARE(readFor(io.get(), 150).toHex(' '), seq % 2 ? ok.toHex(' ') : QByteArray());
    }
    // ReplyLost drops only the answer: all four mode changes took place, although two of them were
    // not confirmed.
    QCOMPARE(dev.channelState(6).modeChanges.size(), 4);
    QCOMPARE(dev.pendingFaults().size(), 1); // until cleared
}

void TestDevsim::bluetoothAnswersAgainAfterAnotherFraming()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    // An asynchronous frame read as a Bluetooth packet: length byte 0x5A wants 92 bytes.
    QVERIFY(sendAll(io.get(), hex(kAsyncModeChange0Seq9)));
    // The device has only 16 of the 92 bytes it expects. It must give up waiting after a time and
    // drop them; otherwise the next good packet would be swallowed as the missing part.
    QVERIFY(dev.waitForRejected(1, 3000));
    // The test looks for this wording, so a change to the message text in the device has to be
    // made here too.
    QVERIFY2(dev.rejectedFrames().last().contains("16 bytes of an incomplete packet"),
             qPrintable(dev.rejectedFrames().join('|')));
    QCOMPARE(dev.requests().size(), 0);
    // The right framing afterwards is answered.
    QCOMPARE(exchange(io.get(), hex("09 06 07 0E 00 00 00 00 00 00 00"), 5).toHex(' '), hex("04 00 07 4F 4B").toHex(' '));
}

void TestDevsim::lostReplyStillCarriesTheRequestOut()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    dev.injectFault(DeviceFault::make(Kind::ReplyLost));
    auto io = openClient(dev);
    QVERIFY(io);
    QVERIFY(sendAll(io.get(), hex("09 06 01 0E 00 00 00 01 00 00 00")));
    // The condition is checked against the device's state, since no reply will come to mark the
    // moment when the request has been carried out.
    QVERIFY(dev.waitFor([](const devsim::DeviceState& s, const QVector<devsim::RecordedRequest>&) {
        return s.channelCopy(6).modeChanges == QVector<quint32>{1};
    }, 2000));
    QCOMPARE(readFor(io.get(), 200), QByteArray());
}

void TestDevsim::resentFrameCanBeAnsweredFromTheLastReply()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    // A group write of 0x1001 in mode 0, sent twice with the same sequence number.
    const QByteArray write = hex("0B 06 05 01 10 00 00 00 00 00 00 AA BB");
    const QByteArray ok = hex("04 00 05 4F 4B");
    QCOMPARE(exchange(io.get(), write, ok.size()), ok);
    QCOMPARE(exchange(io.get(), write, ok.size()), ok);
    // Without replay a repeated frame is simply a second request, and the write is carried out
    // twice.
    QCOMPARE(dev.channelState(6).writeLog.size(), 2);
    dev.setReplayResentFrames(true);
    QCOMPARE(exchange(io.get(), write, ok.size()), ok);
    // The client gets the same "OK" for the third copy, but the log stays at 2: the answer came
    // from the last reply and the write was not repeated.
    QCOMPARE(dev.channelState(6).writeLog.size(), 2);
    // Another sequence number is a new request.
    QCOMPARE(exchange(io.get(), hex("0B 06 06 01 10 00 00 00 00 00 00 AA BB"), ok.size()), hex("04 00 06 4F 4B"));
    QCOMPARE(dev.channelState(6).writeLog.size(), 3);
    // Four frames were received and three writes carried out. A replayed frame still counts as a
    // request.
    QCOMPARE(dev.requests().size(), 4);
}

void TestDevsim::lateReplyArrivesAfterTheDelay()
{
    SimulatedDevice dev(Transport::Sync);
    QVERIFY(dev.start());
    dev.injectFault(DeviceFault::late(400));
    auto io = openClient(dev);
    QVERIFY(io);
    QElapsedTimer t;
    t.start();
    QVERIFY(sendAll(io.get(), hex(kSyncModeChange0)));
    // The first 150 ms have to be silent. Together with the lower time limit below, this tells a
    // late reply from one that is merely read late.
    QCOMPARE(readFor(io.get(), 150), QByteArray());
    QCOMPARE(readBytes(io.get(), 14, 3000).toHex(' '), hex(kSyncOk).toHex(' '));
    QVERIFY2(t.elapsed() >= 350, qPrintable(QString::number(t.elapsed())));
}

void TestDevsim::wrongSequenceComesBeforeTheRightOne()
{
    SimulatedDevice dev(Transport::Async);
    QVERIFY(dev.start());
    dev.injectFault(DeviceFault::make(Kind::WrongSeqFirst));
    auto io = openClient(dev);
    QVERIFY(io);
    // The frame with sequence 10 comes first, then the one with 9 that was asked for. A client has
    // to skip the first and go on waiting.
    const QByteArray both = hex(kAsyncOkSeq10) + hex(kAsyncOkSeq9);
    QCOMPARE(exchange(io.get(), hex(kAsyncModeChange0Seq9), both.size()).toHex(' '), both.toHex(' '));
}

void TestDevsim::splitReplyArrivesInPieces()
{
    SimulatedDevice dev(Transport::Sync);
    QVERIFY(dev.start());
    dev.injectFault(DeviceFault::split(5, 150));
    auto io = openClient(dev);
    QVERIFY(io);
    QVERIFY(sendAll(io.get(), hex(kSyncModeChange0)));
    // One wait and one read are used on purpose: readBytes would collect both pieces and hide the
    // split.
    QVERIFY(io->waitForReadyRead(2000));
    const QByteArray first = io->readAll();
    QCOMPARE(first.toHex(' '), hex("D6 BE 00 06 00").toHex(' '));
    // The reply is 14 bytes long, so 9 are left after the first 5. Joining the pieces must give
    // the unchanged frame.
    QCOMPARE((first + readBytes(io.get(), 9, 3000)).toHex(' '), hex(kSyncOk).toHex(' '));
}

void TestDevsim::mergedReplyTravelsWithTheNext()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    dev.injectFault(DeviceFault::make(Kind::MergeWithNext));
    auto io = openClient(dev);
    QVERIFY(io);
    QVERIFY(sendAll(io.get(), hex("09 06 01 0E 00 00 00 00 00 00 00")));
    QVERIFY(dev.waitForRequests(1, 2000));
    // The reply is held back until the device has something else to send, so nothing may arrive
    // yet.
    QCOMPARE(readFor(io.get(), 150), QByteArray());
    QVERIFY(dev.pushLog("hi"));
    // The held reply comes first, then the log packet on channel 1: two packets of 5 bytes each.
    QCOMPARE(readBytes(io.get(), 10).toHex(' '), hex("04 00 01 4F 4B 04 01 00 68 69").toHex(' '));
}

void TestDevsim::faultCanTargetOneCommandWord()
{
    SimulatedDevice dev(Transport::Proxy);
    QVERIFY(dev.start());
    // The fault is tied to word 15, which is 0F hex, and has no limit on its uses. Requests with
    // word 0E hex in between are answered normally and do not use it up.
    dev.injectFault(DeviceFault::make(Kind::AnswerEr, -1).forWord(15));
    auto io = openClient(dev);
    QVERIFY(io);
    const QByteArray er = proxyReply("ER");
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(exchange(io.get(), proxyRequest(5, hex("0F 00 00 00 00 00 00 00")), er.size()), er);
        const QByteArray ok = proxyReply("OK");
        QCOMPARE(exchange(io.get(), proxyRequest(5, hex("0E 00 00 00 00 00 00 00")), ok.size()), ok);
    }
    QCOMPARE(dev.pendingFaults().size(), 1);
    dev.clearFaults();
    QVERIFY(dev.pendingFaults().isEmpty());
}

void TestDevsim::babblingLinkKeepsSendingUntilStopped()
{
    SimulatedDevice dev(Transport::Sync);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    dev.setBabble(true, hex("55"), 5);
    const QByteArray noise = readFor(io.get(), 200);
    // At 5 ms intervals about 40 bytes would fit into 200 ms. Asking for only 5 keeps the test
    // steady on a loaded machine.
    QVERIFY2(noise.size() >= 5, qPrintable(QString::number(noise.size())));
    QCOMPARE(noise, QByteArray(noise.size(), char(0x55)));
    dev.setBabble(false);
    // Noise sent before the stop can still be on its way. It is read and dropped here so that the
    // next check sees only what comes afterwards.
    readFor(io.get(), 50);
    QCOMPARE(readFor(io.get(), 100), QByteArray());
}

void TestDevsim::unplugClosesThePtyAndReplugOpensANewOne()
{
    SimulatedDevice dev(Transport::Async);
    QVERIFY(dev.start());
    const QString first = dev.portPath();
    QVERIFY(QFileInfo::exists(first));
    // The stable path is a link, so it is resolved before it is compared with the path of the
    // current pty.
    QCOMPARE(QFileInfo(dev.stablePortPath()).canonicalFilePath(), first);
    {
        auto io = openClient(dev);
        QVERIFY(io);
        // The unplug happens while the client still has the port open, as when a cable is pulled.
        // The inner scope then closes that client before the device is plugged in again.
        QVERIFY(dev.unplug());
        QVERIFY(!dev.isPlugged());
        QCOMPARE(dev.baudRate(), -1);
        QVERIFY(dev.portPath().isEmpty());
        // The pty is gone although the client still holds its end.
        QVERIFY(!QFileInfo::exists(first));
        // The result is not checked, because writing to a port whose other end is gone may fail or
        // may seem to succeed. What matters is that no request reaches the device.
        io->write(hex(kAsyncModeChange0Seq9));
        io->waitForBytesWritten(300);
        QVERIFY(!io->waitForReadyRead(300));
        QCOMPARE(dev.requests().size(), 0);
    }
    QString error;
    QVERIFY2(dev.replug(&error), qPrintable(error));
    QVERIFY(dev.isPlugged());
    QVERIFY(QFileInfo::exists(dev.portPath()));
    // The new pty may have another number, so the link has to be moved to it. A client that keeps
    // to the stable path can then reconnect without knowing the new one.
    QCOMPARE(QFileInfo(dev.stablePortPath()).canonicalFilePath(), dev.portPath());
    auto io = openClient(dev, 115200, dev.stablePortPath());
    QVERIFY(io);
    QCOMPARE(exchange(io.get(), hex(kAsyncModeChange0Seq9), 10).toHex(' '), hex(kAsyncOkSeq9).toHex(' '));
}

void TestDevsim::unplugClosesTheProxyServer()
{
    SimulatedDevice dev(Transport::Proxy);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    // The cast is sound because openClient makes a QLocalSocket whenever the device uses the proxy
    // transport.
    auto* socket = static_cast<QLocalSocket*>(io.get());
    QVERIFY(dev.unplug());
    // The state is looked at first because the socket may already be disconnected, and
    // waitForDisconnected returns false for a socket that has no connection.
    QVERIFY(socket->state() == QLocalSocket::UnconnectedState || socket->waitForDisconnected(2000));
    QVERIFY(!openClient(dev));
    QVERIFY(dev.replug());
    auto again = openClient(dev);
    QVERIFY(again);
    const QByteArray ok = proxyReply("OK");
    QCOMPARE(exchange(again.get(), proxyRequest(6, hex("0E 00 00 00 00 00 00 00")), ok.size()), ok);
}

void TestDevsim::streamPacketsAreFramedPerTransport_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("async-log") << Transport::Async << "log" << hex("5A AA A5 BE 80 04 01 00 68 69");
    QTest::newRow("async-ping") << Transport::Async << "ping" << hex("5A AA A5 02 08 02 02 00");
    // Raw stream n uses channel 10 hex plus n, so stream 2 becomes 12 hex. Streamed packets count
    // length as replies do: 2 data bytes give 04.
    QTest::newRow("async-raw-stream-2") << Transport::Async << "raw2" << hex("5A AA A5 BA 6C 04 12 00 01 02");
    // A key event travels on channel 10 with 12 data bytes: the word 3100 hex, a zero word and the
    // event number, 5 here. With channel and packet number the length is 14, or 0E.
    QTest::newRow("async-key-5") << Transport::Async << "key5"
                                 << hex("5A AA A5 CC 77 0E 0A 00 00 31 00 00 00 00 00 00 05 00 00 00");
    QTest::newRow("bt-log") << Transport::Bluetooth << "log" << hex("04 01 00 68 69");
    QTest::newRow("bt-raw-stream-2") << Transport::Bluetooth << "raw2" << hex("04 12 00 01 02");
    QTest::newRow("bt-key-5") << Transport::Bluetooth << "key5" << hex("0E 0A 00 00 31 00 00 00 00 00 00 05 00 00 00");
    QTest::newRow("proxy-ping-is-a-skipped-kind") << Transport::Proxy << "ping" << hex("04 00 00 00 03 00 00 00");
    // The package has a 16-byte header of its own, followed by the data. Its length field counts
    // both, so 16 + 2 is 12 hex; the outer length adds channel and packet number and becomes 14
    // hex. The value 40 hex fills the next 8 bytes.
    QTest::newRow("async-var-len-header") << Transport::Async << "varlen"
        << hex("5A AA A5 0F 24 14 10 00 00 00 00 00 12 00 00 00 40 00 00 00 00 00 00 00 AA BB");
}

void TestDevsim::streamPacketsAreFramedPerTransport()
{
    QFETCH(Transport, transport);
    QFETCH(QString, what);
    QFETCH(QByteArray, expected);
    SimulatedDevice dev(transport);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    bool pushed = false;
    if (what == QLatin1String("log"))
        pushed = dev.pushLog("hi");
    else if (what == QLatin1String("ping"))
        pushed = dev.pushPing();
    else if (what == QLatin1String("raw2"))
        pushed = dev.pushRaw(2, hex("01 02"));
    else if (what == QLatin1String("key5"))
        pushed = dev.pushKeyEvent(5);
    else if (what == QLatin1String("varlen"))
        pushed = dev.pushVarLenPackage(0, 0x40, hex("AA BB"));
    // The flag also catches a misspelt name in the table: if no branch matches, it stays false and
    // the test stops here instead of waiting for bytes.
    QVERIFY(pushed);
    QCOMPARE(readBytes(io.get(), expected.size()).toHex(' '), expected.toHex(' '));
    // Streams do not travel where the tool does not read them.
    SimulatedDevice sync(Transport::Sync);
    QVERIFY(!sync.pushLog("hi"));
    QVERIFY(!sync.pushRaw(0, "x"));
}

void TestDevsim::recordPackagesKeepGapsRepeatsAndWraps()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    // The list holds a repeat (2, 2), a gap (2 to 5) and a wrap from the highest to the lowest
    // 32-bit value. The device must send the numbers as given and must not tidy them.
    const QVector<qint32> seqs{1, 2, 2, 5, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()};
    // 16-byte packages in packets of at most 10 data bytes: two packets per package.
    QVERIFY(dev.pushRecordPackages(3, seqs, 16, 10));
    // A 16-byte package is cut into 10 and 6 data bytes. Each packet adds 3 bytes for length,
    // channel and packet number, which gives 13 + 9 = 22 bytes per package and 132 in all.
    const QByteArray got = readBytes(io.get(), 6 * (13 + 9));
    QCOMPARE(got.size(), 6 * (13 + 9));
    QVector<qint32> seen;
    int pos = 0;
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(quint8(got.at(pos)), quint8(12));      // 10 data bytes + 2
        QCOMPARE(quint8(got.at(pos + 1)), quint8(19));  // raw stream 3
        const QByteArray head = got.mid(pos + 3, 4);
        // The package number is the first 4 data bytes, lowest byte first. Each byte goes through
        // quint8 before it is shifted, because a plain char may be signed and would spread its
        // sign bit over the higher bytes.
        seen.append(qint32(quint32(quint8(head[0])) | quint32(quint8(head[1])) << 8 | quint32(quint8(head[2])) << 16
                           | quint32(quint8(head[3])) << 24));
        pos += 13;
        QCOMPARE(quint8(got.at(pos)), quint8(8));       // the last 6 bytes of the package
        QCOMPARE(quint8(got.at(pos + 1)), quint8(19));
        pos += 9;
    }
    QCOMPARE(seen, seqs);
    QCOMPARE(devsim::DeviceStreams::recordPackage(7, 10).left(4), hex("07 00 00 00"));
    QCOMPARE(devsim::DeviceStreams::touchSamples({1, 0xFFFF}), hex("01 00 FF FF"));
}

void TestDevsim::autoStreamFollowsStartAndStopRecord()
{
    SimulatedDevice dev(Transport::Async);
    QVERIFY(dev.start());
    dev.setAutoStream(true, 10);
    auto io = openClient(dev);
    QVERIFY(io);
    // [513, 0] on channel 9, sequence 1; the answer is "OK" and two zero bytes.
    const QByteArray started = hex("5A AA A5 5A 5C 06 00 01 4F 4B 00 00");
    // With automatic streaming on, the first stream bytes can come in the same read as the answer.
    // The surplus is therefore kept and joined to the stream below; dropping it would shift all
    // the offsets that follow.
    const QByteArray first = exchange(io.get(), hex("5A AA A5 20 EB 0A 09 01 01 02 00 00 00 00 00 00"), started.size());
    QCOMPARE(first.left(started.size()).toHex(' '), started.toHex(' '));
    const QByteArray stream = first.mid(started.size()) + readFor(io.get(), 150);
    // 516-byte packages leave in packets of 200, 200 and 116 data bytes on channel 16.
    QVERIFY2(stream.size() >= 516 + 3 * 8, qPrintable(QString::number(stream.size())));
    // An asynchronous packet has 8 bytes in front of its data, and the length byte is at offset 5.
    // CA hex is 202: 200 data bytes plus channel and packet number.
    QCOMPARE(stream.mid(5, 3).toHex(' '), hex("CA 10 00").toHex(' '));
    QCOMPARE(stream.mid(8, 4).toHex(' '), hex("00 00 00 00").toHex(' '));
    // The second packet starts at 208 and the third at 416. The last one has 116 data bytes, so
    // its length byte is 118, or 76 hex.
    QCOMPARE(stream.mid(208 + 5, 2).toHex(' '), hex("CA 10").toHex(' '));
    QCOMPARE(stream.mid(416 + 5, 2).toHex(' '), hex("76 10").toHex(' '));
    // One package takes 516 + 3 * 8 = 540 bytes on the line. The next package starts there, and
    // its number follows after 8 bytes of packet header.
    QCOMPARE(stream.mid(540 + 8, 4).toHex(' '), hex("01 00 00 00").toHex(' '));
    // The stop request uses record -1, and the recording that was started as record 0 ends with
    // it.
    QVERIFY(sendAll(io.get(), hex("5A AA A5 DE 97 0A 09 02 02 02 00 00 FF FF FF FF")));
    QVERIFY(dev.waitForRequests(2, 2000));
    // Packets sent before the stop took effect are drained first; only the second read has to be
    // empty.
    readFor(io.get(), 100);
    QCOMPARE(readFor(io.get(), 100), QByteArray());
    QVERIFY(dev.channelState(9).recording.isEmpty());
}

void TestDevsim::autoStreamCarriesTouchReadingsAndMicrophone()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    dev.setAutoStream(true, 10);
    auto io = openClient(dev);
    QVERIFY(io);
    // Start record 0 on the touch channel: 32 readings (64 bytes) per packet on stream 0.
    const QByteArray started = hex("06 00 01 4F 4B 00 00");
    QByteArray got = exchange(io.get(), hex("09 0A 01 01 02 00 00 00 00 00 00"), started.size());
    QCOMPARE(got.left(started.size()).toHex(' '), started.toHex(' '));
    // 67 bytes are 3 of packet header and 64 of readings. They are read on top of any surplus from
    // the exchange, so one whole packet is certain to be there.
    got = got.mid(started.size()) + readBytes(io.get(), 67);
    QCOMPARE(got.left(3).toHex(' '), hex("42 10 00").toHex(' '));
    for (int i = 0; i < 32; ++i) {
        // Readings are 16-bit values with the lowest byte first. The 3 skips the packet header, so
        // reading 1 is at offsets 5 and 6.
        const int sample = quint8(got.at(3 + 2 * i)) | quint8(got.at(4 + 2 * i)) << 8;
        QVERIFY2(sample >= 2000 && sample < 2008, qPrintable(QString::number(sample)));
    }
    // The touch stream has to be stopped and drained before the microphone starts, because both
    // use stream 0 and their packets could not be told apart.
    QVERIFY(sendAll(io.get(), hex("09 0A 02 02 02 00 00 00 00 00 00")));
    QVERIFY(dev.waitForRequests(2, 2000));
    readFor(io.get(), 100);
    QCOMPARE(readFor(io.get(), 100), QByteArray());

    // The microphone test streams its record channel while it runs.
    const QByteArray micStarted = hex("04 00 03 4F 4B");
    got = exchange(io.get(), hex("05 20 03 03 03 00 00"), micStarted.size());
    QCOMPARE(got.left(micStarted.size()).toHex(' '), micStarted.toHex(' '));
    got = got.mid(micStarted.size()) + readBytes(io.get(), 203);
    // The packet holds 200 data bytes on channel 10 hex, and its first 4 are the package number.
    // It starts at 0, so the earlier touch stream did not advance it.
    QCOMPARE(got.left(7).toHex(' '), hex("CA 10 00 00 00 00 00").toHex(' '));
    QVERIFY(dev.channelState(32).mic.running);
}

namespace {

// The data of Bluetooth packets of raw stream 0 (channel 0x10) in bytes as they came:
// each packet is its length, then channel, packet number and data.
QByteArray streamZero(const QByteArray& bytes)
{
    QByteArray data;
    for (int pos = 0; pos < bytes.size();) {
        const int len = quint8(bytes.at(pos));
        // A packet that has not fully arrived ends the walk without an error. The caller keeps the
        // raw bytes and parses again from the start once more have come. The input has to begin at
        // a packet boundary, since there is no marker by which to find one.
        if (len < 2 || pos + 1 + len > bytes.size())
            break;
        // Replies on channel 0 and events on other channels are passed over, so they may be mixed
        // in with the stream.
        if (quint8(bytes.at(pos + 1)) == 0x10)
            data += bytes.mid(pos + 3, len - 2);
        pos += 1 + len;
    }
    return data;
}

// Reads until the stream holds at least n data bytes (bounded).
QByteArray readStream(QIODevice* io, QByteArray got, int n)
{
    QDeadlineTimer deadline(5000);
    // The raw bytes are parsed again in each round, because a chunk can end in the middle of a
    // packet. When the time runs out the result may be shorter than n, which is why callers check
    // its size.
    while (streamZero(got).size() < n && !deadline.hasExpired()) {
        if (io->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            got.append(io->readAll());
    }
    return streamZero(got);
}

} // namespace

void TestDevsim::autoStreamBeginsAgainAtEachStart()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    dev.setAutoStream(true, 5);
    auto io = openClient(dev);
    QVERIFY(io);
    // Start (0x201) and stop (0x202) all records of channel 9, packet numbers 1, 2, 3, 4.
    const QByteArray start1 = hex("09 09 01 01 02 00 00 FF FF FF FF");
    const QByteArray stop2 = hex("09 09 02 02 02 00 00 FF FF FF FF");
    const QByteArray start3 = hex("09 09 03 01 02 00 00 FF FF FF FF");
    QVERIFY(sendAll(io.get(), start1));
    // Package n of stream 0: its number n, little-endian, at every 516th byte.
    QByteArray first = readStream(io.get(), QByteArray(), 4 * 516);
    QVERIFY(first.size() >= 4 * 516);
    QCOMPARE(first.left(4).toHex(' '), hex("00 00 00 00").toHex(' '));
    QCOMPARE(first.mid(3 * 516, 4).toHex(' '), hex("03 00 00 00").toHex(' '));
    QVERIFY(sendAll(io.get(), stop2));
    // The stop takes effect on the device's own time, so the state is polled until the recording
    // has ended.
    QTRY_VERIFY(dev.channelState(9).recording.isEmpty());
    // What is left of the first recording, and the answer to the stop, must be gone before the
    // next start. Otherwise those bytes would be read as the beginning of the second recording.
    readFor(io.get(), 50);
    // The second recording begins at package 0 again, as a firmware's counters do.
    QVERIFY(sendAll(io.get(), start3));
    const QByteArray second = readStream(io.get(), QByteArray(), 2 * 516);
    QVERIFY(second.size() >= 2 * 516);
    // The whole package is compared, not only its number, so the generated content has to start
    // afresh as well.
    QCOMPARE(second.left(516).toHex(), devsim::DeviceStreams::recordPackage(0, 516).toHex());
    QCOMPARE(second.mid(516, 4).toHex(' '), hex("01 00 00 00").toHex(' '));
}

void TestDevsim::microphoneStreamCarriesItsChannelCount_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("mono") << 1;
    QTest::newRow("stereo, as the standard profile announces") << 2;
    QTest::newRow("four") << 4;
}

void TestDevsim::microphoneStreamCarriesItsChannelCount()
{
    QFETCH(int, channels);
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    // The standard profile already has two channels. The other counts are set before the test
    // starts, so the information record and the stream both see them.
    if (channels != 2)
        dev.editState([channels](devsim::DeviceState& s) { s.channel(32).mic.channelCount = quint8(channels); });
    // Byte 6 of the microphone information record holds the channel count.
    QCOMPARE(int(dev.channelState(32).mic.record().at(6)), channels); // what the information says
    dev.setAutoStream(true, 5);
    auto io = openClient(dev);
    QVERIFY(io);
    QVERIFY(sendAll(io.get(), hex("05 20 03 03 03 00 00"))); // start the microphone test
    // One package is enough: 4 bytes of package number and 512 bytes of audio, or 256 samples of
    // 16 bits.
    const QByteArray data = readStream(io.get(), QByteArray(), 516);
    QVERIFY(data.size() >= 516);
    QCOMPARE(data.left(4).toHex(' '), hex("00 00 00 00").toHex(' '));
    // 256 samples: frames of `channels` samples, channel c at 1/(c+1) of channel 0.
    const QByteArray audio = data.mid(4, 512);
    bool ok = true, sound = false;
    // Only whole frames are visited. The 512 bytes hold 256 frames of one channel, 128 of two or
    // 64 of four.
    for (int frame = 0; (frame + 1) * channels * 2 <= audio.size(); ++frame) {
        // Samples are interleaved by channel. With two channels, channel 1 of frame 3 is sample 3
        // * 2 + 1 = 7 and begins at byte 14.
        const auto at = [&](int c) {
            const int i = (frame * channels + c) * 2;
            return int(qint16(quint8(audio.at(i)) | quint8(audio.at(i + 1)) << 8));
        };
        // Dividing a sample by c + 1 loses a remainder, so multiplying back can miss the original
        // slightly. With 1001 on channel 0, channel 1 carries 500, and 500 * 2 differs by 1,
        // within the tolerance of 2.
        for (int c = 1; c < channels; ++c)
            ok = ok && std::abs(at(c) * (c + 1) - at(0)) <= c + 1;
        // An all-zero stream would satisfy the ratio between channels too, so at least one sample
        // has to differ from 0. For one channel this is the only check on the sound.
        sound = sound || at(0) != 0;
    }
    QVERIFY(ok && sound);
}

void TestDevsim::fingerOnTheKeyLowersReadingsAndReportsKeys()
{
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    dev.setAutoStream(true, 10);
    auto io = openClient(dev);
    QVERIFY(io);
    QCOMPARE(exchange(io.get(), hex("09 0A 01 01 02 00 00 00 00 00 00"), 7).left(7).toHex(' '),
             hex("06 00 01 4F 4B 00 00").toHex(' '));
    QVERIFY(dev.setKeyTouched(true));
    QVERIFY(dev.isKeyTouched());
    // The "touch" key event (10) on remote channel 10, then readings 300 lower.
    const QByteArray touchEvent = hex("0E 0A 00 00 31 00 00 00 00 00 00 0A 00 00 00");
    QByteArray got;
    QDeadlineTimer deadline(5000);
    int at = -1;
    // The loop goes on until the event has been found and 67 more bytes, one full packet of
    // readings, have come after it. Without the second condition, the checks below could read past
    // the end.
    while ((at < 0 || got.size() < at + touchEvent.size() + 67) && !deadline.hasExpired()) {
        got += readBytes(io.get(), got.size() + 1, 200).mid(0);
        // The search covers all bytes collected so far, since the event can be split between two
        // reads.
        at = got.indexOf(touchEvent);
    }
    QVERIFY2(at >= 0, qPrintable(got.toHex(' ')));
    const QByteArray after = got.mid(at + touchEvent.size());
    QCOMPARE(after.left(3).toHex(' '), hex("42 10 00").toHex(' '));
    for (int i = 0; i < 32; ++i) {
        const int sample = quint8(after.at(3 + 2 * i)) | quint8(after.at(4 + 2 * i)) << 8;
        // Untouched readings run from 2000 to 2007, as an earlier test checks. Lowered by 300,
        // they run from 1700 to 1707.
        QVERIFY2(sample >= 1700 && sample < 1708, qPrintable(QString::number(sample)));
    }
    // Lifting it reports "release" (11); a second lift reports nothing more.
    QVERIFY(dev.setKeyTouched(false));
    const QByteArray releaseEvent = hex("0E 0A 00 00 31 00 00 00 00 00 00 0B 00 00 00");
    got.clear();
    // The deadline is started anew because finding the touch event has used up part of it.
    deadline.setRemainingTime(5000);
    while (!got.contains(releaseEvent) && !deadline.hasExpired())
        got += readBytes(io.get(), 1, 200);
    QVERIFY(got.contains(releaseEvent));
    // Lifting a finger that is already lifted still returns true; it is not treated as a failure.
    QVERIFY(dev.setKeyTouched(false));
    QVERIFY(!dev.isKeyTouched());
}

void TestDevsim::periodicPingKeepsComing()
{
    SimulatedDevice dev(Transport::Async);
    QVERIFY(dev.start());
    auto io = openClient(dev);
    QVERIFY(io);
    dev.setPeriodicPing(true, 20);
    const QByteArray ping = hex("5A AA A5 02 08 02 02 00");
    const QByteArray got = readBytes(io.get(), 3 * ping.size());
    QVERIFY(got.size() >= 3 * ping.size());
    // The packet number stays 0 in each ping, so three pings are three identical frames.
    QCOMPARE(got.left(3 * ping.size()).toHex(' '), (ping + ping + ping).toHex(' '));
    dev.setPeriodicPing(false);
    readFor(io.get(), 50);
    QCOMPARE(readFor(io.get(), 100), QByteArray());
}

void TestDevsim::baudRateIsReadBackFromTheLine_data()
{
    QTest::addColumn<int>("baud");
    QTest::newRow("115200") << 115200;
    QTest::newRow("921600") << 921600;
    // This rate and the next have no standard termios constant, so they have to be set by way of a
    // custom speed. The device must read that form back as well.
    QTest::newRow("custom-100000") << 100000;
    QTest::newRow("custom-2764800") << 2764800;
}

void TestDevsim::baudRateIsReadBackFromTheLine()
{
    QFETCH(int, baud);
    SimulatedDevice dev(Transport::Bluetooth);
    QVERIFY(dev.start());
    auto io = openClient(dev, baud);
    QVERIFY(io);
    // The rate is set by the client on its end of the pty and read by the device from the line, so
    // no request has to be sent first.
    QCOMPARE(dev.baudRate(), baud);
}

void TestDevsim::portCanBeClosedAndReopened()
{
    SimulatedDevice dev(Transport::Sync);
    QVERIFY(dev.start());
    // The same port object is opened three times. Each close looks like a hang-up to the device,
    // which has to keep its pty and answer the next client.
    QSerialPort port;
    port.setPortName(dev.portPath());
    port.setBaudRate(115200);
    for (int round = 0; round < 3; ++round) {
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QCOMPARE(exchange(&port, hex(kSyncModeChange0), 14).toHex(' '), hex(kSyncOk).toHex(' '));
        port.close();
    }
    // Three entries show that no round was lost and that no old request was carried out again
    // after a reopening.
    QCOMPARE(dev.channelState(6).modeChanges.size(), 3);
}

void TestDevsim::stopReleasesPtyAndSocket()
{
    // Pty numbers are reused by other processes at once, so count our own descriptors instead.
    const auto openFds = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size(); };
    // Listing the directory needs a descriptor of its own, but it is part of each count alike, so
    // the comparison still holds.
    const int fdsBefore = openFds();
    QStringList links;
    for (int i = 0; i < 4; ++i) {
        SimulatedDevice dev(i % 2 ? Transport::Async : Transport::Bluetooth);
        QVERIFY(dev.start());
        links << dev.stablePortPath();
        QVERIFY(dev.isRunning());
        QVERIFY(openFds() > fdsBefore);
        dev.stop();
        QVERIFY(!dev.isRunning());
        // A second stop on a stopped device must do no harm, and the destructor runs after it as
        // well.
        dev.stop();
    }
    // An exact match after four devices shows a leak of even one descriptor.
    QCOMPARE(openFds(), fdsBefore);
    // QFileInfo::exists follows links and calls a dangling one missing. The separate link check is
    // needed to notice a stable link left behind after its pty is gone.
    for (const QString& p : links)
        QVERIFY2(!QFileInfo::exists(p) && !QFileInfo(p).isSymLink(), qPrintable(p));

    // The name is declared outside the block because it is needed after both devices have been
    // destroyed.
    QString name;
    {
        SimulatedDevice a(Transport::Proxy);
        SimulatedDevice b(Transport::Proxy);
        QVERIFY(a.serverName() != b.serverName());
        QVERIFY(a.start());
        QVERIFY(b.start());
        name = a.serverName();
        // A client is connected when the block ends, so the server has to disappear even after it
        // has been in use.
        auto client = openClient(a);
        QVERIFY(client);
    }
    QLocalSocket probe;
    probe.connectToServer(name);
    QVERIFY(!probe.waitForConnected(300));
}

// QTEST_MAIN sets up the application object, which the sockets, ports and timers rely on. The moc
// file is included below because the test class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestDevsim)
#include "tst_devsim.moc"
