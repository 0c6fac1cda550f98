// Every command kind's reply parser: byte 0 picks the kind, byte 1 the status (bit 0:
// the link's "ER" flag) and the offset the reply data starts at (bit 1: 12, as on the
// synchronous link); the rest is the reply. A kind answers the same way for the same
// reply, and asking for its request afterwards is still sound.
#include "FuzzSupport.h"

#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

std::shared_ptr<QByteArray> shared(const QByteArray& bytes)
{
    return std::make_shared<QByteArray>(bytes);
}

std::shared_ptr<uint8_t> sharedBuffer(const QByteArray& bytes)
{
    std::shared_ptr<uint8_t> buffer(new uint8_t[size_t(bytes.size())], std::default_delete<uint8_t[]>());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    return buffer;
}

using Factory = std::function<std::shared_ptr<CommCmd>()>;

const std::vector<Factory>& factories()
{
    static const std::vector<Factory> list = {
    // open port
    [] { return std::make_shared<OpenPortCommCmd>(6, "/dev/ttyUSB0", 115200, 7, 30000); },
    // reopen port
    [] { return std::make_shared<ReOpenPortCommCmd>(-1, 7, 0); },
    // version
    [] { return std::make_shared<OnlineQueryVersionCommCmd>(5, 100, 7, 1000); },
    // send buffer
    [] { return std::make_shared<SendBufferCommCmd>(5, sharedBuffer(hex("0120000002000000AA")), 9, 100, 7, 1000); },
    // resend
    [] { return std::make_shared<OnlineQueryResendCommCmd>(5, 7, 300); },
    // valid points
    [] { return std::make_shared<OnlineEQQueryValidPointsCommCmd>(5, 0x2001, 100, 7, 1000); },
    // password required
    [] { return std::make_shared<OnlineQueryPasswordRequiredCommCmd>(5, 1, 100, 7, 1000); },
    // password valid
    [] { return std::make_shared<OnlineQueryPasswordValidCommCmd>(5, 0, QStringLiteral("abc"), 100, 7, 1000); },
    // password length in UTF-8 bytes
    [] { return std::make_shared<OnlineQueryPasswordValidCommCmd>(5, 0, QString::fromUtf8("\xC3\xA9"), 100, 7, 1000); },
    // file size
    [] { return std::make_shared<OnlineQueryFileSizeCommCmd>(5, -1, 100, 7, 1000); },
    // file content
    [] { return std::make_shared<OnlineQueryFileContentCommCmd>(5, 1, 0x20, 16, 100, 7, 5000); },
    // write file size
    [] { return std::make_shared<OnlineWriteFileSizeCommCmd>(5, 2, shared(QByteArray(300, 'x')), 100, 7, 1000); },
    // write file content
    [] { return std::make_shared<OnlineWriteFileContentCommCmd>(5, 2, shared("0123456789"), 4, 3, 100, 7, 2000); },
    // prepare write file
    [] { return std::make_shared<OnlinePrepareWriteFileCommCmd>(5, 17, shared(QByteArray(300, 'x')), 100, 7, 10000); },
    // read flash range
    [] { return std::make_shared<OnlineReadFlashAddrRangeCommCmd>(18, 1, 0x1100, 200, 0x1000, 0x1000, 0x1100, shared("file"), shared(""), 100, 7, 10000); },
    // erase flash range
    [] { return std::make_shared<OnlineEraseFlashAddrRangeCommCmd>(18, 1, 0x1000, 0x1000, shared(""), QStringLiteral("erase"), 100, 7, 10000); },
    // write flash range
    [] { return std::make_shared<OnlineWriteFlashAddrRangeCommCmd>(18, 1, 0x1102, 3, 0x1100, shared("ABCDEFG"), 100, 7, 10000); },
    // mode count
    [] { return std::make_shared<OnlineQueryModeCountCommCmd>(5, 100, 7, 1000); },
    // mode name
    [] { return std::make_shared<OnlineQueryModeNameCommCmd>(5, 2, 100, 7, 1000); },
    // mode sequence number
    [] { return std::make_shared<OnlineQueryModeSeqNumberCommCmd>(5, 2, 100, 7, 1000); },
    // mode group count
    [] { return std::make_shared<OnlineQueryModeEnableGroupCountCommCmd>(5, 2, 100, 7, 1000); },
    // mode group range
    [] { return std::make_shared<OnlineQueryModeEnableGroupRangeCommCmd>(5, 2, 16, 3, 100, 7, 1000); },
    // EQ group count
    [] { return std::make_shared<OnlineQueryEQGroupCountCommCmd>(5, 100, 7, 1000); },
    // EQ group range
    [] { return std::make_shared<OnlineQueryEQGroupRangeCommCmd>(5, 0, 16, 100, 7, 1000); },
    // change mode
    [] { return std::make_shared<OnlineChangeModeCommCmd>(5, 3, 0, 7, 5000); },
    // record count
    [] { return std::make_shared<OnlineQueryRecordCountCommCmd>(9, 7, 1000); },
    // record package length
    [] { return std::make_shared<QueryRecordPackageLengthCommCmd>(1, 9, 7, 1000); },
    // resync start
    [] { return std::make_shared<InfoResyncStartCommCmd>(5, 7, 1000); },
    // resync finished
    [] { return std::make_shared<InfoResyncFinishedCommCmd>(5, 7, 1000); },
    // start record of all
    [] { return std::make_shared<OnlineStartRecordCommCmd>(-1, 9, 7, 1000); },
    // stop record
    [] { return std::make_shared<OnlineStopRecordCommCmd>(0, 9, 7, 1000); },
    // IO level
    [] { return std::make_shared<OnlineIoTestSetLevelCommCmd>(1, 2, 1, 11, 7, 1000); },
    // IO level keeps low bytes
    [] { return std::make_shared<OnlineIoTestSetLevelCommCmd>(0x101, 0x203, 0, 11, 7, 1000); },
    // mic info
    [] { return std::make_shared<OnlineMicDutQueryInfoCommCmd>(32, 7, 1000); },
    // mic gain
    [] { return std::make_shared<OnlineMicDutSetGainCommCmd>(32, 0x0102, 7, 1000); },
    // mic DAC gain
    [] { return std::make_shared<OnlineMicDutSetDacGainCommCmd>(32, 5, 7, 1000); },
    // mic sample rate
    [] { return std::make_shared<OnlineMicDutSetSampleRateCommCmd>(32, 16000, 7, 1000); },
    // mic start
    [] { return std::make_shared<OnlineMicDutStartCommCmd>(32, 7, 1000); },
    // mic stop
    [] { return std::make_shared<OnlineMicDutStopCommCmd>(32, 7, 1000); },
    // mic select digital
    [] { return std::make_shared<OnlineMicDutMicSelCommCmd>(32, true, 1, 7, 1000); },
    // mic select analog
    [] { return std::make_shared<OnlineMicDutMicSelCommCmd>(32, false, 0, 7, 1000); },
    // mic start scan
    [] { return std::make_shared<OnlineMicDutStartScanCommCmd>(32, 7, 1000); },
    // mic stop scan
    [] { return std::make_shared<OnlineMicDutStopScanCommCmd>(32, 7, 1000); },
    // system information
    [] { return std::make_shared<OnlineQuerySysInfoCommCmd>(5, 7, 300); },
    // touch analog configuration
    [] { return std::make_shared<OnlineTouchDbgGetAnaVolCfg>(10, 0x3101, 7, 300); },    };
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const Factory& make = factories()[in.byte() % factories().size()];
    const uint8_t flags = in.byte();
    const int status = flags & 1;
    const int offset = flags & 2 ? 12 : 0;
    const QByteArray reply = in.rest();

    const std::shared_ptr<CommCmd> first = make();
    const std::shared_ptr<CommCmd> second = make();
    const CommCmdResultTy a = first->resultForReply(status, reply, offset);
    const CommCmdResultTy b = second->resultForReply(status, reply, offset);
    FUZZ_CHECK(a == b);
    first->payload();
    first->hexForLog(reply, offset);
    return 0;
}
