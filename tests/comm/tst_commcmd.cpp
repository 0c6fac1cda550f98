/*
 * Checks the command classes against fixed tables: the bytes a request carries, the result code
 * and members a reply leaves behind, and whole exchanges over a device. The tables hold factories
 * instead of commands, so a row builds its own object when it runs and no members from an earlier
 * reply carry over. Parse tests hand reply bytes straight to the command, while exchange tests go
 * through handleCommand() on a scripted port. Both then compare the result code and a one-line
 * text of the command's members. Codes are compared mostly as plain numbers, so renumbering an
 * enum breaks rows here.
 */
#include "comm/CommCmd.h"
#include "comm/CommCmdDescriptor.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommMetaTypes.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QMetaType>
#include <QtTest>

#include <cstring>
#include <functional>

namespace {

using CmdPtr = std::shared_ptr<CommCmd>;
using Factory = std::function<CmdPtr()>;

// QByteArray::fromHex() skips characters that are not hex digits, so tables may group bytes with
// spaces: "0D000000 01200000" gives eight bytes. A mistyped letter is skipped just as silently and
// shifts the digits after it.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Copies the bytes into a new shared object. An empty argument still gives a non-null pointer to
// an empty array, which is a different case from the nullptr rows further down.
std::shared_ptr<QByteArray> shared(const QByteArray& bytes)
{
    return std::make_shared<QByteArray>(bytes);
}

std::shared_ptr<uint8_t> sharedBuffer(const QByteArray& bytes)
{
    // The array deleter is needed because the memory comes from new[], while the default deleter
    // of shared_ptr<uint8_t> calls plain delete. The pointer carries no size, so the caller must
    // pass the length along separately.
    std::shared_ptr<uint8_t> buffer(new uint8_t[size_t(bytes.size())], std::default_delete<uint8_t[]>());
    std::memcpy(buffer.get(), bytes.constData(), size_t(bytes.size()));
    return buffer;
}

// Joins numbers with commas in the given base and without a prefix, so 0x2001 and 0x2002 in base
// 16 become "2001,2002". An empty vector gives an empty string, which is how rows show that no
// values were stored.
QString joined(const std::vector<int>& v, int base = 10)
{
    QStringList parts;
    for (int x : v)
        parts << QString::number(x, base);
    return parts.join(QLatin1Char(','));
}

// The kind's result members as one line, so a row can state all of them.
QString describe(CommCmd& c)
{
    // kind() alone decides the static_cast in each case, so it must name the object's real class.
    // Nothing checks this at run time, and a mismatch would be undefined behaviour.
    switch (c.kind()) {
    case CommCmdKind::QueryVersion: {
        auto& k = static_cast<OnlineQueryVersionCommCmd&>(c);
        // Both values go into one arg() call, so a % sequence inside the reported name is not
        // taken as a place marker for the version.
        return QStringLiteral("name=%1 ver=%2").arg(k.sdkName(), k.version().toString());
    }
    case CommCmdKind::QueryResend:
        return QStringLiteral("resend=%1").arg(static_cast<OnlineQueryResendCommCmd&>(c).resendRequired());
    case CommCmdKind::EQQueryValidPoints:
        return QStringLiteral("points=%1").arg(static_cast<OnlineEQQueryValidPointsCommCmd&>(c).validPoints());
    case CommCmdKind::QueryPasswordRequired:
        return QStringLiteral("required=%1")
            .arg(static_cast<OnlineQueryPasswordRequiredCommCmd&>(c).passwordRequired());
    case CommCmdKind::QueryPasswordValid:
        return QStringLiteral("valid=%1").arg(static_cast<OnlineQueryPasswordValidCommCmd&>(c).passwordValid());
    case CommCmdKind::QueryFileSize:
        return QStringLiteral("size=%1").arg(static_cast<OnlineQueryFileSizeCommCmd&>(c).fileSize());
    case CommCmdKind::QueryFileContent:
        return QStringLiteral("content=%1")
            .arg(QString::fromLatin1(static_cast<OnlineQueryFileContentCommCmd&>(c).fileContent().toHex()));
    case CommCmdKind::PrepareWriteFile: {
        auto& k = static_cast<OnlinePrepareWriteFileCommCmd&>(c);
        // The three values print in base 16 without a prefix: a size of 0x300 shows as 300, not as
        // 768.
        return QStringLiteral("addr=%1 size=%2 unit=%3")
            .arg(k.fileAddress(), 0, 16)
            .arg(k.deviceFileSize(), 0, 16)
            .arg(k.sectorSize(), 0, 16);
    }
    case CommCmdKind::ReadFlashAddrRange:
        // Prints the whole image as text, including whatever it held before the read, so a row can
        // see that bytes were appended. The image pointer is dereferenced unchecked and must not
        // be null.
        return QStringLiteral("image=%1")
            .arg(QString::fromLatin1(*static_cast<OnlineReadFlashAddrRangeCommCmd&>(c).rangeImage()));
    case CommCmdKind::QueryModeCount:
        return QStringLiteral("modes=%1").arg(static_cast<OnlineQueryModeCountCommCmd&>(c).modeCount());
    case CommCmdKind::QueryModeName:
        return QStringLiteral("name=%1").arg(static_cast<OnlineQueryModeNameCommCmd&>(c).modeName());
    case CommCmdKind::QueryModeSeqNumber:
        return QStringLiteral("seq=%1").arg(static_cast<OnlineQueryModeSeqNumberCommCmd&>(c).seqNumber());
    case CommCmdKind::QueryModeEnableGroupCount:
        return QStringLiteral("groups=%1")
            .arg(static_cast<OnlineQueryModeEnableGroupCountCommCmd&>(c).groupCount());
    case CommCmdKind::QueryModeEnableGroupRange:
        return QStringLiteral("ids=%1")
            .arg(joined(static_cast<OnlineQueryModeEnableGroupRangeCommCmd&>(c).groupIds(), 16));
    case CommCmdKind::QueryEQGroupCount:
        return QStringLiteral("eqGroups=%1").arg(static_cast<OnlineQueryEQGroupCountCommCmd&>(c).eqGroupCount());
    case CommCmdKind::QueryEQGroupRange:
        return QStringLiteral("ids=%1").arg(joined(static_cast<OnlineQueryEQGroupRangeCommCmd&>(c).eqGroupIds(), 16));
    case CommCmdKind::QueryRecordCount:
        return QStringLiteral("records=%1").arg(static_cast<OnlineQueryRecordCountCommCmd&>(c).recordCount());
    case CommCmdKind::QueryRecordPackageLength:
        return QStringLiteral("package=%1")
            .arg(static_cast<QueryRecordPackageLengthCommCmd&>(c).packageLength());
    case CommCmdKind::MicDutQueryInfo:
        return QStringLiteral("info=%1").arg(joined(static_cast<OnlineMicDutQueryInfoCommCmd&>(c).info()));
    case CommCmdKind::QuerySysInfo:
        return QStringLiteral("sysinfo=%1")
            .arg(QString::fromLatin1(static_cast<OnlineQuerySysInfoCommCmd&>(c).sysInfo().toHex()));
    case CommCmdKind::TouchDbgGetAnaVolCfg:
        return QStringLiteral("cfg=%1")
            .arg(QString::fromLatin1(static_cast<OnlineTouchDbgGetAnaVolCfg&>(c).anaVolCfg().toHex()));
    // Kinds without a case give an empty string, and their rows expect "". A new kind with result
    // members needs a case above, or its rows can check no more than the result code.
    default:
        return QString();
    }
}

// A port that hands out scripted chunks, one per wait, and records what was
// written. It never sleeps, so time-outs pass at once.
class ScriptedPort : public QIODevice
{
public:
    QList<QByteArray> chunks;
    // Bytes that have arrived but were not read yet. Scripted chunks get here through
    // waitForReadyRead(), so a reader that does not wait sees none of them.
    QByteArray pending;
    // Collects all requests in order. It also opens the gate for the scripted replies, and tests
    // that expect no traffic check that it stayed empty.
    QByteArray written;
    // When set, a wait adds eight filler bytes and reports success without looking at chunks or at
    // written, so the line never falls silent.
    bool babble = false;

    // Unbuffered mode keeps QIODevice from holding bytes of its own. What is left to read is then
    // what pending holds, and writes land in written at once.
    bool openPort() { return open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    // Marks the port as a stream without position or size, as a serial line is. QIODevice would
    // otherwise treat it as random access and track a read position.
    bool isSequential() const override { return true; }
    // A sequential device has to add the base class count to its own, since QIODevice may hold
    // bytes that were put back or buffered.
    qint64 bytesAvailable() const override { return pending.size() + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int) override
    {
        if (babble) {
            pending += QByteArray(8, 'z');
            return true;
        }
        // Like a device, it answers only once a request was written.
        if (chunks.isEmpty() || written.isEmpty())
            return false;
        // One wait releases one chunk, so the list controls where a reply is split between reads.
        // Once the list is empty, waits return false, which the caller sees as silence on the
        // line.
        pending += chunks.takeFirst();
        return true;
    }
    bool waitForBytesWritten(int) override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Hands out as much as fits and keeps the rest for the next read. With nothing pending it
        // returns 0, meaning no data now, and not -1, which would signal an error.
        const qint64 n = std::min<qint64>(maxSize, pending.size());
        std::memcpy(data, pending.constData(), size_t(n));
        pending.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        // Accepts the whole block at once, so callers do not meet partial writes here.
        written.append(data, int(size));
        return size;
    }
};

// Reply frames on channel 6, CRCs worked out by hand.
const char* const kOkFrame = "D6BE0006004AD484 0600 0200 4F4B";
// In both frames 0600 0200 are the channel and the data length, least significant byte first. The
// length field before them, also 0600, counts these four bytes plus the data: 4 + 2 = 6. The
// header is thus 12 bytes long and the data starts at byte 12; here it is "ER".
const char* const kErFrame = "D6BE0006004A07E8 0600 0200 4552";

} // namespace

// Lets a Factory travel through QVariant, which addColumn() and QFETCH need. The macro specialises
// a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Factory)

class TstCommCmd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test of
    // its own: it fills the table for the slot of the same name, which then runs once per row.
    void catalogueRowsMatchTheKinds_data();
    void catalogueRowsMatchTheKinds();
    void payloadOfEveryKind_data();
    void payloadOfEveryKind();
    void countersMoveOncePerBuildAndPerKind();
    void parseReply_data();
    void parseReply();
    void rangeAndFlashReadsAppendOnEveryRun();
    void exactErReplyOfAThreadedTransport_data();
    void exactErReplyOfAThreadedTransport();
    void requestOutsideItsDataIsNotBuilt_data();
    void requestOutsideItsDataIsNotBuilt();
    void passwordIsLeftOutOfFrameDumps();
    void metatypesAreRegisteredUnderTheirNames();

    void syncExchange_data();
    void syncExchange();
    void syncExchangeDrainsBytesAfterTheReply();
    void syncExchangeOfABabblingLineEndsByItsDeadline();
    void syncPortNotOpen();
    void noopSleepsAndNeverTouchesThePort();
};

// The position of a row is its kind: row i is compared with the descriptor of CommCmdKind(i), so
// the rows must stay in enum order. The type cannot serve as the key because it repeats: both the
// mic gain and the mic DAC gain rows have type 37.
void TstCommCmd::catalogueRowsMatchTheKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("ok");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("postDelay");
    struct Row { const char* name; int type, ok, failed, timeout, post; };
    // Ids, result codes, time-outs and post-delays of every kind.
    const Row rows[] = {
        {"OpenPortCommCmd", 0, 0, 1, 30000, 0},
        {"ReOpenPortCommCmd", 1, 2, 3, 0, 0},
        {"OnlineQueryVersionCommCmd", 5, 16, 17, 1000, 100},
        {"SendBufferCommCmd", 6, 19, 18, 1000, 100},
        {"OnlineQueryResendCommCmd", 7, 14, 15, 300, 0},
        {"OnlineEQQueryValidPointsCommCmd", 8, 20, 21, 1000, 100},
        {"OnlineQueryPasswordRequiredCommCmd", 10, 24, 25, 1000, 100},
        {"OnlineQueryPasswordValidCommCmd", 11, 26, 27, 1000, 100},
        {"OnlineQueryFileSizeCommCmd", 12, 28, 29, 1000, 100},
        {"OnlineQueryFileContentCommCmd", 13, 30, 31, 5000, 100},
        {"OnlineWriteFileSizeCommCmd", 14, 32, 33, 1000, 100},
        {"OnlineWriteFileContentCommCmd", 15, 34, 35, 2000, 100},
        {"OnlinePrepareWriteFileCommCmd", 16, 37, 38, 10000, 100},
        {"OnlineReadFlashAddrRangeCommCmd", 17, 39, 40, 10000, 100},
        {"OnlineEraseFlashAddrRangeCommCmd", 18, 41, 42, 10000, 100},
        {"OnlineWriteFlashAddrRangeCommCmd", 19, 43, 44, 10000, 100},
        {"OnlineQueryModeCountCommCmd", 20, 45, 46, 1000, 100},
        {"OnlineQueryModeNameCommCmd", 21, 47, 48, 1000, 100},
        {"OnlineQueryModeSeqNumberCommCmd", 22, 49, 50, 1000, 100},
        {"OnlineQueryModeEnableGroupCountCommCmd", 23, 51, 52, 1000, 100},
        {"OnlineQueryModeEnableGroupRangeCommCmd", 24, 53, 54, 1000, 100},
        {"OnlineQueryEQGroupCountCommCmd", 25, 55, 56, 1000, 100},
        {"OnlineQueryEQGroupRangeCommCmd", 26, 57, 58, 1000, 100},
        {"OnlineChangeModeCommCmd", 27, 59, 60, 5000, 0},
        {"OnlineQueryRecordCountCommCmd", 28, 61, 62, 1000, 0},
        {"QueryRecordPackageLengthCommCmd", 29, 63, 64, 1000, 0},
        {"InfoResyncStartCommCmd", 30, 65, 66, 1000, 0},
        {"InfoResyncFinishedCommCmd", 31, 67, 68, 1000, 0},
        {"OnlineStartRecordCommCmd", 32, 69, 70, 1000, 0},
        {"OnlineStopRecordCommCmd", 33, 71, 72, 1000, 0},
        {"OnlineIoTestSetLevelCommCmd", 34, 73, 74, 1000, 0},
        {"OnlineMicDutQueryInfoCommCmd", 36, 75, 76, 1000, 0},
        {"OnlineMicDutSetGainCommCmd", 37, 77, 78, 1000, 0},
        {"OnlineMicDutSetDacGainCommCmd", 37, 87, 88, 1000, 0},
        {"OnlineMicDutSetSampleRateCommCmd", 38, 79, 80, 1000, 0},
        {"OnlineMicDutStartCommCmd", 39, 81, 82, 1000, 0},
        {"OnlineMicDutStopCommCmd", 40, 83, 84, 1000, 0},
        {"OnlineMicDutMicSelCommCmd", 41, 85, 86, 1000, 0},
        {"OnlineMicDutStartScanCommCmd", 43, 89, 90, 1000, 0},
        {"OnlineMicDutStopScanCommCmd", 44, 91, 92, 1000, 0},
        {"OnlineQuerySysInfoCommCmd", 45, 93, 94, 300, 0},
        {"OnlineTouchDbgGetAnaVolCfg", 46, 96, 97, 300, 0},
        {"NoopCommCmd", 47, 99, 99, 0, 0},
    };
    // Has to come before the loop, which runs to the descriptor count and would read past the
    // array if rows were missing. On a mismatch QCOMPARE returns from the function and no row is
    // added.
    QCOMPARE(int(sizeof rows / sizeof rows[0]), commCmdDescriptorCount());
    for (int i = 0; i < commCmdDescriptorCount(); ++i)
        QTest::newRow(rows[i].name) << i << rows[i].type << rows[i].ok << rows[i].failed << rows[i].timeout
                                    << rows[i].post;
}

void TstCommCmd::catalogueRowsMatchTheKinds()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(int, ok);
    QFETCH(int, failed);
    QFETCH(int, timeout);
    QFETCH(int, postDelay);
    const CommCmdDescriptor& d = commCmdDescriptor(CommCmdKind(kind));
    QCOMPARE(int(d.kind), kind);
    // The row's tag doubles as the expected name, so tags in this table must be the descriptor
    // names letter for letter and not free descriptions.
    QCOMPARE(QString::fromLatin1(d.name), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(int(d.type), type);
    QCOMPARE(int(d.ok), ok);
    QCOMPARE(int(d.failed), failed);
    QCOMPARE(d.timeoutMs, timeout);
    QCOMPARE(d.postDelayMs, postDelay);
}

// Pairs a command with its type, its request bytes and the reply length it expects. Multi-byte
// numbers in the requests are little-endian, so 0x2001 is written 01200000.
void TstCommCmd::payloadOfEveryKind_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("counted");

    // For counted kinds the bytes hold just the leading word, since the counter behind it depends
    // on how many requests were built before.
    auto row = [](const char* name, Factory make, int type, const char* bytes, int expected, bool counted = false) {
        QTest::newRow(name) << make << type << hex(bytes) << expected << counted;
    };
    row("open port", [] { return std::make_shared<OpenPortCommCmd>(6, "/dev/ttyUSB0", 115200, 7, 30000); }, 0, "", 0);
    row("reopen port", [] { return std::make_shared<ReOpenPortCommCmd>(-1, 7, 0); }, 1, "", 0);
    // The expected 20 bytes are a name field of 16 followed by 4 version bytes, as the reply rows
    // of parseReply_data() show.
    row("version", [] { return std::make_shared<OnlineQueryVersionCommCmd>(5, 100, 7, 1000); }, 5, "05000000", 20);
    // The buffer goes out as it is, with no word put in front. The 9 is its length, which the
    // command cannot learn from the bare pointer.
    row("send buffer", [] {
        return std::make_shared<SendBufferCommCmd>(5, sharedBuffer(hex("0120000002000000AA")), 9, 100, 7, 1000);
    }, 6, "01200000 02000000 AA", 2);
    row("resend", [] { return std::make_shared<OnlineQueryResendCommCmd>(5, 7, 300); }, 7, "04000000", 2, true);
    row("valid points", [] { return std::make_shared<OnlineEQQueryValidPointsCommCmd>(5, 0x2001, 100, 7, 1000); },
        8, "0D000000 01200000", 1);
    // The 1 after the channel does not appear in the request, which is the command word alone. The
    // same goes for the 0 in the password rows below.
    row("password required", [] { return std::make_shared<OnlineQueryPasswordRequiredCommCmd>(5, 1, 100, 7, 1000); },
        10, "09000000", 1);
    // The length field counts the password without its closing zero byte: "abc" gives length 3,
    // the three letters and then 00, so four bytes follow the length.
    row("password valid", [] {
        return std::make_shared<OnlineQueryPasswordValidCommCmd>(5, 0, QStringLiteral("abc"), 100, 7, 1000);
    }, 11, "0A000000 03000000 616263 00", 1);
    // The string holds one character but two UTF-8 bytes, C3 A9. The length must be 2; counting
    // QString characters would send 1 and cut the password short.
    row("password length in UTF-8 bytes", [] {
        return std::make_shared<OnlineQueryPasswordValidCommCmd>(5, 0, QString::fromUtf8("\xC3\xA9"), 100, 7, 1000);
    }, 11, "0A000000 02000000 C3A9 00", 1);
    row("file size", [] { return std::make_shared<OnlineQueryFileSizeCommCmd>(5, -1, 100, 7, 1000); }, 12,
        "0B000000 FFFFFFFF", 4);
    // The reply length follows from the request: 16 bytes are asked for at offset 0x20, so 16 are
    // expected back.
    row("file content", [] { return std::make_shared<OnlineQueryFileContentCommCmd>(5, 1, 0x20, 16, 100, 7, 5000); },
        13, "0C000000 01000000 20000000 10000000", 16);
    // Sends the size of the content and not the content itself: 300 is 0x12C, hence 2C010000.
    row("write file size", [] {
        return std::make_shared<OnlineWriteFileSizeCommCmd>(5, 2, shared(QByteArray(300, 'x')), 100, 7, 1000);
    }, 14, "20000000 02000000 2C010000", 2);
    // Takes 3 bytes from offset 4 of the content, so "0123456789" yields "456", or 343536. The
    // expected length is 0; replies to this kind differ in length, such as "OK" with two bytes and
    // "FAIL" with four.
    row("write file content", [] {
        return std::make_shared<OnlineWriteFileContentCommCmd>(5, 2, shared("0123456789"), 4, 3, 100, 7, 2000);
    }, 15, "21000000 02000000 04000000 03000000 343536", 0);
    row("prepare write file", [] {
        return std::make_shared<OnlinePrepareWriteFileCommCmd>(5, 17, shared(QByteArray(300, 'x')), 100, 7, 10000);
    }, 16, "22000000 11000000 2C010000", 0);
    // Just the start address 0x1100 and the length 200 (0xC8) reach the request. The other
    // addresses and both arrays do not show up in it.
    row("read flash range", [] {
        return std::make_shared<OnlineReadFlashAddrRangeCommCmd>(18, 1, 0x1100, 200, 0x1000, 0x1000, 0x1100,
                                                                 shared("file"), shared(""), 100, 7, 10000);
    }, 17, "27000000 00110000 C8000000", 0);
    row("erase flash range", [] {
        return std::make_shared<OnlineEraseFlashAddrRangeCommCmd>(18, 1, 0x1000, 0x1000, shared(""),
                                                                  QStringLiteral("erase"), 100, 7, 10000);
    }, 18, "24000000 00100000 00100000", 2);
    // The image begins at the base 0x1100, so address 0x1102 means offset 2, and three bytes from
    // there in "ABCDEFG" are "CDE", or 434445. The request carries the absolute address, not the
    // offset.
    row("write flash range", [] {
        return std::make_shared<OnlineWriteFlashAddrRangeCommCmd>(18, 1, 0x1102, 3, 0x1100, shared("ABCDEFG"), 100, 7,
                                                                  10000);
    }, 19, "25000000 02110000 03000000 434445", 2);
    row("mode count", [] { return std::make_shared<OnlineQueryModeCountCommCmd>(5, 100, 7, 1000); }, 20, "00010000",
        4);
    // The expected length is 0 although a reply carries data: a name can have any length.
    row("mode name", [] { return std::make_shared<OnlineQueryModeNameCommCmd>(5, 2, 100, 7, 1000); }, 21,
        "01010000 02000000", 0);
    row("mode sequence number", [] { return std::make_shared<OnlineQueryModeSeqNumberCommCmd>(5, 2, 100, 7, 1000); },
        22, "06010000 02000000", 4);
    row("mode group count", [] {
        return std::make_shared<OnlineQueryModeEnableGroupCountCommCmd>(5, 2, 100, 7, 1000);
    }, 23, "02010000 02000000", 4);
    // Ids are two bytes wide, so asking for 3 ids from 16 on makes the expected reply 6 bytes. The
    // EQ range below follows the same rule with 16 ids and 32 bytes.
    row("mode group range", [] {
        return std::make_shared<OnlineQueryModeEnableGroupRangeCommCmd>(5, 2, 16, 3, 100, 7, 1000);
    }, 24, "03010000 02000000 10000000 03000000", 6);
    row("EQ group count", [] { return std::make_shared<OnlineQueryEQGroupCountCommCmd>(5, 100, 7, 1000); }, 25,
        "04010000", 4);
    row("EQ group range", [] { return std::make_shared<OnlineQueryEQGroupRangeCommCmd>(5, 0, 16, 100, 7, 1000); }, 26,
        "05010000 00000000 10000000", 32);
    row("change mode", [] { return std::make_shared<OnlineChangeModeCommCmd>(5, 3, 0, 7, 5000); }, 27,
        "0E000000 03000000", 2);
    row("record count", [] { return std::make_shared<OnlineQueryRecordCountCommCmd>(9, 7, 1000); }, 28, "00020000",
        4);
    row("record package length", [] { return std::make_shared<QueryRecordPackageLengthCommCmd>(1, 9, 7, 1000); }, 29,
        "03020000 01000000", 4);
    row("resync start", [] { return std::make_shared<InfoResyncStartCommCmd>(5, 7, 1000); }, 30, "30000000", 2);
    row("resync finished", [] { return std::make_shared<InfoResyncFinishedCommCmd>(5, 7, 1000); }, 31, "28000000", 2);
    row("start record of all", [] { return std::make_shared<OnlineStartRecordCommCmd>(-1, 9, 7, 1000); }, 32,
        "01020000 FFFFFFFF", 4);
    row("stop record", [] { return std::make_shared<OnlineStopRecordCommCmd>(0, 9, 7, 1000); }, 33,
        "02020000 00000000", 4);
    row("IO level", [] { return std::make_shared<OnlineIoTestSetLevelCommCmd>(1, 2, 1, 11, 7, 1000); }, 34,
        "00 01 02 01", 2);
    // Each argument is cut to its low byte: 0x101 becomes 01 and 0x203 becomes 03. The request
    // stays four bytes long.
    row("IO level keeps low bytes", [] { return std::make_shared<OnlineIoTestSetLevelCommCmd>(0x101, 0x203, 0, 11, 7, 1000); },
        34, "00 01 03 00", 2);
    row("mic info", [] { return std::make_shared<OnlineMicDutQueryInfoCommCmd>(32, 7, 1000); }, 36, "00030000", 24);
    // The gain is a 16-bit field, so the request is six bytes and 0x0102 is sent as 0201. The
    // sample rate below takes 32 bits: 16000 is 0x3E80, sent as 803E0000.
    row("mic gain", [] { return std::make_shared<OnlineMicDutSetGainCommCmd>(32, 0x0102, 7, 1000); }, 37,
        "01030000 0201", 2);
    row("mic DAC gain", [] { return std::make_shared<OnlineMicDutSetDacGainCommCmd>(32, 5, 7, 1000); }, 37,
        "07030000 0500", 2);
    row("mic sample rate", [] { return std::make_shared<OnlineMicDutSetSampleRateCommCmd>(32, 16000, 7, 1000); }, 38,
        "02030000 803E0000", 2);
    row("mic start", [] { return std::make_shared<OnlineMicDutStartCommCmd>(32, 7, 1000); }, 39, "03030000", 2);
    row("mic stop", [] { return std::make_shared<OnlineMicDutStopCommCmd>(32, 7, 1000); }, 40, "04030000", 2);
    // The flag picks the command word, 0x306 when true and 0x305 when false, and the number behind
    // it is sent as a 32-bit value. Both forms share type 41.
    row("mic select digital", [] { return std::make_shared<OnlineMicDutMicSelCommCmd>(32, true, 1, 7, 1000); }, 41,
        "06030000 01000000", 2);
    row("mic select analog", [] { return std::make_shared<OnlineMicDutMicSelCommCmd>(32, false, 0, 7, 1000); }, 41,
        "05030000 00000000", 2);
    row("mic start scan", [] { return std::make_shared<OnlineMicDutStartScanCommCmd>(32, 7, 1000); }, 43, "08030000",
        2);
    row("mic stop scan", [] { return std::make_shared<OnlineMicDutStopScanCommCmd>(32, 7, 1000); }, 44, "09030000",
        2);
    row("system information", [] { return std::make_shared<OnlineQuerySysInfoCommCmd>(5, 7, 300); }, 45, "0F000000",
        2, true);
    row("touch analog configuration", [] { return std::make_shared<OnlineTouchDbgGetAnaVolCfg>(10, 0x3101, 7, 300); },
        46, "01310000 00000000", 2);
    row("noop", [] { return std::make_shared<NoopCommCmd>(5, 1, 7, 0); }, 47, "", 0);
}

void TstCommCmd::payloadOfEveryKind()
{
    QFETCH(Factory, make);
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(int, expected);
    QFETCH(bool, counted);
    const CmdPtr cmd = make();
    QCOMPARE(int(cmd->type()), type);
    QVERIFY(cmd->hasValidRequest());
    QCOMPARE(cmd->expectedReplyLength(), expected);
    // Building a request moves the counter of a counted kind, so payload() is called once here and
    // the bytes are kept for the checks below.
    const QByteArray bytes = cmd->payload();
    if (counted) {
        // [word, n]: n is the kind's counter, one more on the next build.
        QCOMPARE(bytes.size(), 8);
        QCOMPARE(bytes.left(4).toHex(' '), payload.toHex(' '));
        const QByteArray again = cmd->payload();
        QCOMPARE(again.left(4), bytes.left(4));
        // Compares two builds with each other and not with a literal, because other tests in the
        // same run may already have moved the counter.
        QCOMPARE(qFromLittleEndian<quint32>(again.constData() + 4), qFromLittleEndian<quint32>(bytes.constData() + 4) + 1);
    } else {
        QCOMPARE(bytes.toHex(' '), payload.toHex(' '));
    }
}

// Shows that a counter belongs to the kind and not to the object. The builds of the two kinds are
// interleaved on purpose: a counter shared by both would make the differences too large.
void TstCommCmd::countersMoveOncePerBuildAndPerKind()
{
    auto resend = std::make_shared<OnlineQueryResendCommCmd>(5, 7, 300);
    auto sysinfo = std::make_shared<OnlineQuerySysInfoCommCmd>(5, 7, 300);
    auto counter = [](const QByteArray& payload) { return qFromLittleEndian<quint32>(payload.constData() + 4); };
    const quint32 r0 = counter(resend->payload());
    const quint32 s0 = counter(sysinfo->payload());
    // A new object of the same kind goes on from where the first one stopped, so r1 is r0 + 1 and
    // not a fresh start.
    const quint32 r1 = counter(std::make_shared<OnlineQueryResendCommCmd>(5, 7, 300)->payload());
    QCOMPARE(r1, r0 + 1);
    QCOMPARE(counter(sysinfo->payload()), s0 + 1);
    // This is the third resend build, two after the first. The two system information builds in
    // between have not moved it.
    QCOMPARE(counter(resend->payload()), r0 + 2);
}

// Lists replies with the result code and the members they must leave. Replies that fail keep the
// members at their initial values, so a row also shows that nothing was stored halfway.
void TstCommCmd::parseReply_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("members");

    // Every row runs at offset 0 (threaded transports) and at offset 12 behind
    // a synchronous frame header.
    auto row = [](const char* name, Factory make, const char* data, int result, const char* members) {
        QTest::addRow("%s @0", name) << make << hex(data) << 0 << result << QString::fromLatin1(members);
        // The CRC and the data length in this header are zero, and the rows still pass:
        // parseReply() goes by the offset and the bytes behind it. Frames with a bad CRC are
        // covered by syncExchange().
        QTest::addRow("%s @12", name) << make << hex("D6BE000000000000 0600 0000") + hex(data) << 12 << result
                                      << QString::fromLatin1(members);
    };
    const Factory version = [] { return std::make_shared<OnlineQueryVersionCommCmd>(5, 100, 7, 1000); };
    row("version of 20 bytes", version, "5A5133324E0000000000000000000000 00070200", 16, "name=ZQ32N ver=0.7.2.0");
    row("version of 19 bytes fails", version, "5A5133324E0000000000000000000000 000702", 17, "name= ver=0.0.0.0");
    // The reply has 22 bytes; the first 20 are used and the two FF bytes are ignored. Too long is
    // accepted here, too short is not.
    row("longer version reply is used", version, "5A5133324E0000000000000000000000 01020304 FFFF", 16,
        "name=ZQ32N ver=1.2.3.4");
    // With all 16 bytes in use there is no zero byte to stop at, so reading the name must end at
    // 16 or it would run into the version. The byte FF must come out as 255 and not as -1.
    row("name filling all 16 bytes", version, "41424344454647484950515253545556 FF000000", 16,
        "name=ABCDEFGHIPQRSTUV ver=255.0.0.0");

    const Factory send = [] { return std::make_shared<SendBufferCommCmd>(5, sharedBuffer("x"), 1, 100, 7, 1000); };
    row("send buffer OK", send, "4F4B", 19, "");
    row("send buffer NO", send, "4E4F", 18, "");
    row("send buffer short", send, "4F", 18, "");

    const Factory resend = [] { return std::make_shared<OnlineQueryResendCommCmd>(5, 7, 300); };
    row("resend OK sets the flag", resend, "4F4B", 14, "resend=1");
    // Both answers mean that the exchange worked, so both return 14 and the flag alone tells them
    // apart. Callers have to look at resendRequired() and not just at the result.
    row("resend NO is success without flag", resend, "4E4F", 14, "resend=0");
    row("resend short", resend, "4F", 15, "resend=0");

    const Factory points = [] { return std::make_shared<OnlineEQQueryValidPointsCommCmd>(5, 0x2001, 100, 7, 1000); };
    row("valid points", points, "0A", 20, "points=10");
    row("valid points empty", points, "", 21, "points=0");

    const Factory required = [] { return std::make_shared<OnlineQueryPasswordRequiredCommCmd>(5, 0, 100, 7, 1000); };
    row("password required", required, "01", 24, "required=1");
    row("password not required", required, "00", 24, "required=0");
    row("password required empty", required, "", 25, "required=0");
    const Factory valid = [] { return std::make_shared<OnlineQueryPasswordValidCommCmd>(5, 0, "pw", 100, 7, 1000); };
    // Any non-zero byte counts as valid, not just 01.
    row("password valid", valid, "02", 26, "valid=1");
    row("password valid empty", valid, "", 27, "valid=0");

    const Factory size = [] { return std::make_shared<OnlineQueryFileSizeCommCmd>(5, 1, 100, 7, 1000); };
    row("file size", size, "00030000", 28, "size=768");
    row("file size short", size, "000300", 29, "size=0");
    // The four bytes are complete, but the value does not fit a signed 32-bit size, so the reply
    // fails and the size stays 0 instead of turning negative.
    row("file size beyond 2^31 fails", size, "FFFFFFFF", 29, "size=0");

    const Factory content = [] { return std::make_shared<OnlineQueryFileContentCommCmd>(5, 1, 0, 4, 100, 7, 5000); };
    // Five bytes arrive for a request of 4, and the surplus one is dropped. The content begins
    // with 4552, the letters "ER", and still counts as data.
    row("file content takes its length", content, "4552030405", 30, "content=45520304");
    row("file content short", content, "010203", 31, "content=");
    const Factory negative = [] { return std::make_shared<OnlineQueryFileContentCommCmd>(5, 1, 0, -1, 100, 7, 5000); };
    row("file content of negative length fails", negative, "010203", 31, "content=");

    const Factory writeSize = [] {
        return std::make_shared<OnlineWriteFileSizeCommCmd>(5, 1, shared("abc"), 100, 7, 1000);
    };
    row("write size OK", writeSize, "4F4B", 32, "");
    // "ER" gives code 13, which writing file content uses too, while "NO" gives this kind's own
    // failure, 33.
    row("write size ER", writeSize, "4552", 13, "");
    row("write size NO", writeSize, "4E4F", 33, "");
    const Factory writeContent = [] {
        return std::make_shared<OnlineWriteFileContentCommCmd>(5, 1, shared("abc"), 0, 3, 100, 7, 2000);
    };
    row("write content OK", writeContent, "4F4B", 34, "");
    // All four letters are needed for code 36; a reply cut to "FA" falls back to the ordinary
    // failure 35.
    row("write content FAIL", writeContent, "4641494C", 36, "");
    row("write content FA is a failure", writeContent, "4641", 35, "");
    row("write content ER", writeContent, "4552", 13, "");
    row("write content empty", writeContent, "", 35, "");

    const Factory prepare = [] {
        return std::make_shared<OnlinePrepareWriteFileCommCmd>(5, 1, shared("abc"), 100, 7, 10000);
    };
    row("prepare of 12 bytes", prepare, "00110000 00030000 00100000", 37, "addr=1100 size=300 unit=1000");
    // This reply must be exactly 12 bytes, unlike the version reply, where extra bytes do no harm.
    row("prepare of 16 bytes fails", prepare, "00110000 00030000 00100000 00000000", 38, "addr=0 size=0 unit=0");
    row("prepare of 11 bytes fails", prepare, "00110000 00030000 001000", 38, "addr=0 size=0 unit=0");

    // The image is created inside the factory, so the rows at offset 0 and 12 start from their own
    // "XY". An image shared by both would already hold "XYABC" when the second one runs.
    const Factory flashRead = [] {
        return std::make_shared<OnlineReadFlashAddrRangeCommCmd>(18, 1, 0x1100, 3, 0x1100, 6, 0x1100, shared(""),
                                                                 shared("XY"), 100, 7, 10000);
    };
    row("flash read appends its length", flashRead, "41424344", 39, "image=XYABC");
    row("flash read short", flashRead, "4142", 40, "image=XY");

    const Factory erase = [] {
        return std::make_shared<OnlineEraseFlashAddrRangeCommCmd>(18, 1, 0, 16, shared(""), "e", 100, 7, 10000);
    };
    row("erase OK", erase, "4F4B", 41, "");
    row("erase NO", erase, "4E4F", 42, "");
    const Factory flashWrite = [] {
        return std::make_shared<OnlineWriteFlashAddrRangeCommCmd>(18, 1, 0, 1, 0, shared("a"), 100, 7, 10000);
    };
    row("flash write OK", flashWrite, "4F4B", 43, "");
    row("flash write empty", flashWrite, "", 44, "");

    const Factory modes = [] { return std::make_shared<OnlineQueryModeCountCommCmd>(5, 100, 7, 1000); };
    row("mode count", modes, "03000000", 45, "modes=3");
    row("mode count short", modes, "030000", 46, "modes=0");
    const Factory name = [] { return std::make_shared<OnlineQueryModeNameCommCmd>(5, 0, 100, 7, 1000); };
    // The name ends at the zero byte, and the three bytes after it are ignored. Without a zero
    // byte the whole reply is the name, as the "hi" row shows.
    row("mode name up to the zero byte", name, "616263 00 78797A", 47, "name=abc");
    row("mode name beginning ER is a name", name, "45527573", 47, "name=ERus");
    row("mode name without zero byte", name, "6869", 47, "name=hi");
    // An empty reply is a success with an empty name, whereas the count queries fail on one.
    row("mode name empty", name, "", 47, "name=");
    const Factory seq = [] { return std::make_shared<OnlineQueryModeSeqNumberCommCmd>(5, 0, 100, 7, 1000); };
    row("mode sequence number", seq, "00300000", 49, "seq=12288");
    row("mode sequence number short", seq, "0030", 50, "seq=0");
    const Factory groups = [] { return std::make_shared<OnlineQueryModeEnableGroupCountCommCmd>(5, 0, 100, 7, 1000); };
    row("mode group count", groups, "05000000", 51, "groups=5");
    row("mode group count short", groups, "05", 52, "groups=0");
    const Factory range = [] {
        return std::make_shared<OnlineQueryModeEnableGroupRangeCommCmd>(5, 0, 0, 3, 100, 7, 1000);
    };
    row("group range of 3", range, "012002200320", 53, "ids=2001,2002,2003");
    // Three ids need 6 bytes. With 5 the reply fails as a whole, and the two complete ids are not
    // kept either.
    row("group range of 3 with 5 bytes", range, "0120022003", 54, "ids=");
    const Factory eqCount = [] { return std::make_shared<OnlineQueryEQGroupCountCommCmd>(5, 100, 7, 1000); };
    row("EQ group count", eqCount, "02000000", 55, "eqGroups=2");
    row("EQ group count short", eqCount, "", 56, "eqGroups=0");
    const Factory eqRange = [] { return std::make_shared<OnlineQueryEQGroupRangeCommCmd>(5, 0, 2, 100, 7, 1000); };
    row("EQ group range", eqRange, "01100910", 57, "ids=1001,1009");
    row("EQ group range short", eqRange, "011009", 58, "ids=");

    const Factory change = [] { return std::make_shared<OnlineChangeModeCommCmd>(5, 1, 0, 7, 5000); };
    row("change mode OK", change, "4F4B", 59, "");
    row("change mode NO", change, "4E4F", 60, "");
    const Factory records = [] { return std::make_shared<OnlineQueryRecordCountCommCmd>(9, 7, 1000); };
    row("record count", records, "02000000", 61, "records=2");
    row("record count short", records, "02", 62, "records=0");
    const Factory package = [] { return std::make_shared<QueryRecordPackageLengthCommCmd>(0, 9, 7, 1000); };
    row("package length", package, "04020000", 63, "package=516");
    row("package length short", package, "0402", 64, "package=0");
    row("resync start OK", [] { return std::make_shared<InfoResyncStartCommCmd>(5, 7, 1000); }, "4F4B", 65, "");
    row("resync start NO", [] { return std::make_shared<InfoResyncStartCommCmd>(5, 7, 1000); }, "4E4F", 66, "");
    row("resync finished OK", [] { return std::make_shared<InfoResyncFinishedCommCmd>(5, 7, 1000); }, "4F4B", 67, "");
    row("resync finished short", [] { return std::make_shared<InfoResyncFinishedCommCmd>(5, 7, 1000); }, "", 68, "");
    // Starting and stopping a record succeed whatever comes back, even "NO" or nothing, so their
    // result says nothing about the device's answer.
    row("start record takes any reply", [] { return std::make_shared<OnlineStartRecordCommCmd>(-1, 9, 7, 1000); },
        "4E4F0000", 69, "");
    row("stop record takes an empty reply", [] { return std::make_shared<OnlineStopRecordCommCmd>(0, 9, 7, 1000); }, "",
        71, "");
    const Factory io = [] { return std::make_shared<OnlineIoTestSetLevelCommCmd>(1, 2, 1, 11, 7, 1000); };
    row("IO level OK", io, "4F4B", 73, "");
    row("IO level NO", io, "4E4F", 74, "");

    const Factory info = [] { return std::make_shared<OnlineMicDutQueryInfoCommCmd>(32, 7, 1000); };
    // The ten values come from fields of one, two and four bytes: FF010000 is 511 and 803E0000 is
    // 16000. The first two bytes are not among the values, and the reply needs its full 24 bytes.
    row("mic info", info, "0000 0300 0100 02 00 FF010000 803E0000 1E00 0A00 1400 0500", 75,
        "info=3,1,2,0,511,16000,30,10,20,5");
    row("mic info of 23 bytes", info, "0000 0300 0100 02 00 FF010000 803E0000 1E00 0A00 1400 05", 76, "info=");
    row("mic gain OK", [] { return std::make_shared<OnlineMicDutSetGainCommCmd>(32, 1, 7, 1000); }, "4F4B", 77, "");
    row("mic gain NO", [] { return std::make_shared<OnlineMicDutSetGainCommCmd>(32, 1, 7, 1000); }, "4E4F", 78, "");
    row("mic DAC gain OK", [] { return std::make_shared<OnlineMicDutSetDacGainCommCmd>(32, 1, 7, 1000); }, "4F4B", 87,
        "");
    row("mic DAC gain NO", [] { return std::make_shared<OnlineMicDutSetDacGainCommCmd>(32, 1, 7, 1000); }, "4E4F", 88,
        "");
    row("mic sample rate OK", [] { return std::make_shared<OnlineMicDutSetSampleRateCommCmd>(32, 8000, 7, 1000); },
        "4F4B", 79, "");
    row("mic start OK", [] { return std::make_shared<OnlineMicDutStartCommCmd>(32, 7, 1000); }, "4F4B", 81, "");
    row("mic stop NO", [] { return std::make_shared<OnlineMicDutStopCommCmd>(32, 7, 1000); }, "4E4F", 84, "");
    row("mic select OK", [] { return std::make_shared<OnlineMicDutMicSelCommCmd>(32, true, 0, 7, 1000); }, "4F4B", 85,
        "");
    row("mic start scan OK", [] { return std::make_shared<OnlineMicDutStartScanCommCmd>(32, 7, 1000); }, "4F4B", 89,
        "");
    row("mic stop scan short", [] { return std::make_shared<OnlineMicDutStopScanCommCmd>(32, 7, 1000); }, "4F", 92, "");

    const Factory sysinfo = [] { return std::make_shared<OnlineQuerySysInfoCommCmd>(5, 7, 300); };
    // The stored bytes must be the same at both offsets, so a frame header in front must not end
    // up in the member.
    row("system information keeps the data only", sysinfo, "02000000 00001000 00004000 25000000 00000000", 93,
        "sysinfo=0200000000001000000040002500000000000000");
    row("system information ER", sysinfo, "4552", 95, "sysinfo=");
    // For this kind two leading letters "ER" are enough for the error code 95, even with more
    // bytes behind them. Mode names and file contents beginning with "ER" are taken as data
    // instead.
    row("system information beginning ER", sysinfo, "45520000", 95, "sysinfo=");
    row("system information short", sysinfo, "02", 94, "sysinfo=");
    const Factory touch = [] { return std::make_shared<OnlineTouchDbgGetAnaVolCfg>(10, 0x3101, 7, 300); };
    row("touch configuration keeps the data only", touch, "030303000707", 96, "cfg=030303000707");
    row("touch configuration ER", touch, "4552", 98, "cfg=");
    row("touch configuration empty", touch, "", 97, "cfg=");

    row("noop", [] { return std::make_shared<NoopCommCmd>(5, 1, 7, 0); }, "4F4B", 99, "");
    // Parsing gives 99, the code of the noop, and not the 0 that the catalogue lists as this
    // kind's success code.
    row("open port", [] { return std::make_shared<OpenPortCommCmd>(5, "p", 9600, 7, 30000); }, "4F4B", 99, "");
}

void TstCommCmd::parseReply()
{
    QFETCH(Factory, make);
    QFETCH(QByteArray, reply);
    QFETCH(int, offset);
    QFETCH(int, result);
    QFETCH(QString, members);
    const CmdPtr cmd = make();
    QCOMPARE(int(cmd->parseReply(reply, offset)), result);
    QCOMPARE(describe(*cmd), members);
}

// Parsing adds to what is already stored and does not clear it first. Running the same command
// object again therefore keeps the ids of the earlier run.
void TstCommCmd::rangeAndFlashReadsAppendOnEveryRun()
{
    auto range = std::make_shared<OnlineQueryEQGroupRangeCommCmd>(5, 0, 1, 100, 7, 1000);
    QCOMPARE(range->parseReply(hex("0120"), 0), CCRT_QueryEQGroupRange);
    QCOMPARE(range->parseReply(hex("0220"), 0), CCRT_QueryEQGroupRange);
    QCOMPARE(range->eqGroupIds(), (std::vector<int>{0x2001, 0x2002}));

    // Both commands write into this one array, which is how a read in several blocks is put
    // together. The bytes go to the end regardless of the address, so blocks must be parsed in
    // address order.
    auto image = shared("");
    auto first = std::make_shared<OnlineReadFlashAddrRangeCommCmd>(18, 1, 0, 2, 0, 4, 0, shared(""), image, 100, 7,
                                                                   10000);
    auto second = std::make_shared<OnlineReadFlashAddrRangeCommCmd>(18, 1, 2, 2, 0, 4, 0, shared(""), image, 100, 7,
                                                                    10000);
    QCOMPARE(first->parseReply(hex("0102"), 0), CCRT_ReadFlashAddrRange);
    // The second command asks for 2 bytes, so FF is dropped and the image ends at 04. Taking the
    // extra byte would shift all blocks after it.
    QCOMPARE(second->parseReply(hex("0304FF"), 0), CCRT_ReadFlashAddrRange);
    QCOMPARE(image->toHex(), QByteArray("01020304"));
}

void TstCommCmd::exactErReplyOfAThreadedTransport_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("members");
    QTest::newRow("version") << Factory([] { return std::make_shared<OnlineQueryVersionCommCmd>(5, 100, 7, 1000); })
                             << 13 << QStringLiteral("name= ver=0.0.0.0");
    QTest::newRow("mode name")
        << Factory([] { return std::make_shared<OnlineQueryModeNameCommCmd>(5, 0, 100, 7, 1000); }) << 13
        << QStringLiteral("name=");
    QTest::newRow("system information")
        << Factory([] { return std::make_shared<OnlineQuerySysInfoCommCmd>(5, 7, 300); }) << 95
        << QStringLiteral("sysinfo=");
    QTest::newRow("touch configuration")
        << Factory([] { return std::make_shared<OnlineTouchDbgGetAnaVolCfg>(10, 0x3101, 7, 300); }) << 98
        << QStringLiteral("cfg=");
}

void TstCommCmd::exactErReplyOfAThreadedTransport()
{
    QFETCH(Factory, make);
    QFETCH(int, result);
    QFETCH(QString, members);
    const CmdPtr cmd = make();
    // A reply that is just "ER" is an error here even for the mode name, although parseReply()
    // takes a longer text beginning with "ER" as a name. System information and touch
    // configuration answer with their own codes, 95 and 98, instead of 13.
    QCOMPARE(int(cmd->resultForReply(1, QByteArray("ER"))), result);
    QCOMPARE(describe(*cmd), members);
}

// Lists requests that reach beyond their data. In the first row offset 2 plus 3 bytes is 5, one
// more than the 4 bytes held.
void TstCommCmd::requestOutsideItsDataIsNotBuilt_data()
{
    QTest::addColumn<Factory>("make");
    QTest::newRow("file content past the end") << Factory([] {
        return std::make_shared<OnlineWriteFileContentCommCmd>(5, 1, shared("0123"), 2, 3, 100, 7, 2000);
    });
    QTest::newRow("file content at a negative offset") << Factory([] {
        return std::make_shared<OnlineWriteFileContentCommCmd>(5, 1, shared("0123"), -1, 2, 100, 7, 2000);
    });
    QTest::newRow("file content without content") << Factory([] {
        return std::make_shared<OnlineWriteFileContentCommCmd>(5, 1, nullptr, 0, 2, 100, 7, 2000);
    });
    // Address 0x10FF lies one below the base 0x1100, which would be offset -1 in the image. The
    // next row fails at the other end: offset 2 plus 3 bytes is 5, with 4 held.
    QTest::newRow("flash write below its base") << Factory([] {
        return std::make_shared<OnlineWriteFlashAddrRangeCommCmd>(18, 1, 0x10FF, 2, 0x1100, shared("ABCD"), 100, 7,
                                                                  10000);
    });
    QTest::newRow("flash write past the image") << Factory([] {
        return std::make_shared<OnlineWriteFlashAddrRangeCommCmd>(18, 1, 0x1102, 3, 0x1100, shared("ABCD"), 100, 7,
                                                                  10000);
    });
    QTest::newRow("send buffer without bytes")
        << Factory([] { return std::make_shared<SendBufferCommCmd>(5, nullptr, 4, 100, 7, 1000); });
}

void TstCommCmd::requestOutsideItsDataIsNotBuilt()
{
    QFETCH(Factory, make);
    const CmdPtr cmd = make();
    QVERIFY(!cmd->hasValidRequest());
    // An invalid request gives an empty payload. Some valid kinds, such as the noop, have an empty
    // payload too, so emptiness alone does not tell; hasValidRequest() has to be asked.
    QVERIFY(cmd->payload().isEmpty());

    ScriptedPort port;
    QVERIFY(port.openPort());
    // A good reply lies ready, so a request sent by mistake could be answered and would not just
    // run into a time-out.
    port.chunks << hex(kOkFrame);
    QCOMPARE(cmd->handleCommand(&port, nullptr), CCRT_InvalidRequest);
    QVERIFY(port.written.isEmpty());
}

void TstCommCmd::passwordIsLeftOutOfFrameDumps()
{
    auto cmd = std::make_shared<OnlineQueryPasswordValidCommCmd>(5, 0, QStringLiteral("secret"), 100, 7, 1000);
    const QByteArray payload = cmd->payload();
    QVERIFY(payload.contains("secret"));
    const QByteArray header(12, '\x01');
    // The 12 is where the payload starts in the frame. The command needs it to find the password
    // behind the header.
    const QString dump = cmd->hexForLog(header + payload, 12);
    QVERIFY(!dump.contains(QString::fromLatin1(QByteArray("secret").toHex(' '))));
    // Looks for the first three letters as well, so a dump that shows just the beginning of the
    // password fails too.
    QVERIFY(!dump.contains(QStringLiteral("73 65 63")));
    // The header and the first 8 payload bytes, which are the command word and the password
    // length, stay readable in the dump.
    QVERIFY(dump.startsWith(QString::fromLatin1((header + payload.left(8)).toHex(' '))));

    auto other = std::make_shared<OnlineQueryModeNameCommCmd>(5, 0, 100, 7, 1000);
    QCOMPARE(other->hexForLog(hex("0102"), 0), QStringLiteral("01 02"));
}

// Looks the types up by name, as Qt does for queued signal arguments, so the spelling matters: the
// same pointer type written without std:: needs its own entry.
void TstCommCmd::metatypesAreRegisteredUnderTheirNames()
{
    registerCommMetaTypes();
    for (const char* name : {"CommCmdTy", "CommCmdResultTy", "shared_ptr<CommCmd>", "std::shared_ptr<uint8_t>",
                             "std::shared_ptr<QByteArray>", "std::vector<int>"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    // The short spelling must lead to the same id as the real type; a separate id would make Qt
    // treat the two as different types.
    QCOMPARE(QMetaType::type("shared_ptr<CommCmd>"), qMetaTypeId<std::shared_ptr<CommCmd>>());
}

// Gives the reply as chunks, one per wait, and the outcome of the whole exchange. The last
// constructor argument, 50, is the time-out, so rows without a full reply end soon.
void TstCommCmd::syncExchange_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("members");

    const Factory change = [] { return std::make_shared<OnlineChangeModeCommCmd>(6, 1, 0, 7, 50); };
    const Factory version = [] { return std::make_shared<OnlineQueryVersionCommCmd>(6, 0, 7, 50); };
    const Factory sysinfo = [] { return std::make_shared<OnlineQuerySysInfoCommCmd>(6, 7, 50); };
    const Factory name = [] { return std::make_shared<OnlineQueryModeNameCommCmd>(6, 0, 0, 7, 50); };
    QTest::newRow("OK reply") << change << QStringList{kOkFrame} << 59 << QString();
    // The stray bytes end in D6, the same byte a frame begins with. The search must not lose the
    // real start D6BE that follows directly.
    QTest::newRow("garbage before the reply")
        << change << QStringList{QStringLiteral("00FFD6") + kOkFrame} << 59 << QString();
    // The 14 bytes arrive as 6, 5 and 3, and the second cut falls inside the data length field, so
    // the header itself has to be gathered over several reads.
    QTest::newRow("reply split over reads") << change << QStringList{"D6BE0006004A", "D484060002", "004F4B"} << 59
                                            << QString();
    QTest::newRow("ER reply") << change << QStringList{kErFrame} << 13 << QString();
    // The CRC field is zeroed and the result is still 13, not the 9 that an "OK" frame with a bad
    // CRC gets below. An error reply is thus reported as such whatever its CRC.
    QTest::newRow("ER reply with a bad CRC") << change << QStringList{"D6BE0006004A0000 0600 0200 4552"} << 13
                                             << QString();
    QTest::newRow("ER reply to the system information") << sysinfo << QStringList{kErFrame} << 95
                                                        << QStringLiteral("sysinfo=");
    // Four data bytes beginning with "ER" are a name, as the data length 0400 shows they are more
    // than the bare error reply.
    QTest::newRow("data beginning with ER is data")
        << name << QStringList{"D6BE00080045E210 0600 0400 45526162"} << 47 << QStringLiteral("name=ERab");
    QTest::newRow("bad CRC") << change << QStringList{"D6BE0006004AD485 0600 0200 4F4B"} << 9 << QString();
    QTest::newRow("no reply") << change << QStringList{} << 60 << QString();
    // One byte is missing, 13 of 14, and the command ends with its ordinary failure 60, the same
    // as when nothing arrives.
    QTest::newRow("incomplete reply") << change << QStringList{"D6BE0006004AD48406000200 4F"} << 60 << QString();
    QTest::newRow("longer version reply is accepted")
        << version << QStringList{"D6BE001C00F23EBC06001800 5A5133324E0000000000000000000000 00070200 09090909"}
        << 16 << QStringLiteral("name=ZQ32N ver=0.7.2.0");
    // The header announces 0x13, or 19 data bytes, one short of the 20 a version needs. The frame
    // is complete, so the exchange has no reason to wait for more.
    QTest::newRow("short version reply fails at once")
        << version << QStringList{"D6BE0017000814CE06001300 5A5133324E0000000000000000000000 000702"} << 17
        << QStringLiteral("name= ver=0.0.0.0");
}

void TstCommCmd::syncExchange()
{
    QFETCH(Factory, make);
    QFETCH(QStringList, chunks);
    QFETCH(int, result);
    QFETCH(QString, members);
    const CmdPtr cmd = make();
    ScriptedPort port;
    QVERIFY(port.openPort());
    for (const QString& c : chunks)
        port.chunks << QByteArray::fromHex(c.toLatin1());
    QCOMPARE(int(cmd->handleCommand(&port, nullptr)), result);
    QCOMPARE(describe(*cmd), members);
    // The request went out framed once; the channel is 6.
    QCOMPARE(port.written.left(3), hex("D6BE00"));
    QCOMPARE(port.written.mid(8, 2), hex("0600"));
    // Leftover chunks would mean that the exchange ended before it had taken in the whole script.
    QVERIFY(port.chunks.isEmpty());
}

void TstCommCmd::syncExchangeDrainsBytesAfterTheReply()
{
    auto cmd = std::make_shared<OnlineChangeModeCommCmd>(6, 1, 0, 7, 50);
    ScriptedPort port;
    QVERIFY(port.openPort());
    // Four extra bytes come directly behind the reply and three more with the next wait. They even
    // begin like a frame, so if left behind they could be mistaken for the start of the next
    // reply.
    port.chunks << hex(kOkFrame) + hex("D6BE0102") << hex("030405");
    QCOMPARE(cmd->handleCommand(&port, nullptr), CCRT_ChangeMode);
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QVERIFY(port.chunks.isEmpty());
}

// The port delivers new bytes on every wait and they never form a frame. A loop that stops only
// when the line falls silent would run forever, so the time-out has to cover the exchange as a
// whole.
void TstCommCmd::syncExchangeOfABabblingLineEndsByItsDeadline()
{
    auto cmd = std::make_shared<OnlineChangeModeCommCmd>(6, 1, 0, 7, 100);
    ScriptedPort port;
    QVERIFY(port.openPort());
    port.babble = true;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(cmd->handleCommand(&port, nullptr), CCRT_ChangeModeFailed);
    // The limit is far above the 100 ms time-out, which leaves room for a slow machine while still
    // catching an exchange that does not end in time.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

void TstCommCmd::syncPortNotOpen()
{
    auto cmd = std::make_shared<OnlineQueryVersionCommCmd>(6, 0, 7, 50);
    ScriptedPort port;
    QCOMPARE(cmd->handleCommand(&port, nullptr), CCRT_PortNotOpen);
    // A null port gives the same result as a closed one, so callers need not tell them apart.
    QCOMPARE(cmd->handleCommand(nullptr, nullptr), CCRT_PortNotOpen);
    QVERIFY(port.written.isEmpty());
}

void TstCommCmd::noopSleepsAndNeverTouchesThePort()
{
    // The last argument, 20, is the time to sleep in milliseconds; other kinds take their time-out
    // in this place. The 1 comes back from marker().
    auto cmd = std::make_shared<NoopCommCmd>(5, 1, 7, 20);
    ScriptedPort port;
    QVERIFY(port.openPort());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(cmd->handleCommand(&port, nullptr), CCRT_Noop);
    // The bound is a little below 20 because sleeps and clocks are not exact to the millisecond.
    QVERIFY(clock.elapsed() >= 15);
    QVERIFY(port.written.isEmpty());
    QCOMPARE(cmd->marker(), 1);
}

// This main function creates no application object, so the tests cannot count on a running event
// loop. The moc output is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_APPLESS_MAIN(TstCommCmd)
#include "tst_commcmd.moc"
