/*
 * Gives the command kinds typed constructors and getters over the shared storage of CommCmd. A
 * constructor packs its arguments into numbered integer slots, plus text, buffer, content or image
 * where needed; payload() later turns them into request bytes, and once the reply has been read
 * the result getters pick up data(), value(), values() or flag(). Result getters are therefore
 * meaningful only after the command has succeeded. Payload layouts and reply rules address the
 * slots by number, so the order inside setArgs is part of the wire contract: moving an argument
 * still compiles but changes what is sent or how much reply is expected.
 */
#pragma once

#include "comm/CommCmd.h"
#include "values/EQVer.h"

// The command kinds. Each only names its arguments and results; what goes on
// the wire and how the reply is read is its row in the catalogue
// (CommCmdDescriptor.cpp). Constructors take (channel, own arguments,
// post-delay, token, time-out), or (channel, own arguments, token, time-out)
// for kinds without a post-delay; the record and IO kinds take their own
// arguments before the channel (kChannelFirst false). kKind names the row.

class OpenPortCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::OpenPort;
    // The synchronous link sends no frame for this kind: it casts its device to QSerialPort,
    // closes it, applies name and rate, and opens it again. Any other device, or a null one, gives
    // the failure result. The time-out plays no part there.
    OpenPortCommCmd(int channel, const QString& portName, int baudRate, int token, int timeoutMs)
        : CommCmd(CommCmdKind::OpenPort, channel, token, timeoutMs, 0)
    {
        setText(portName);
        setArgs({baudRate});
    }
    QString portName() const { return text(); }
    int baudRate() const { return arg(0); }
};

// Opens the existing device again with the settings it already has. QSerialPort refuses to open
// while it is still open, so the port has to be closed first. After a successful open the
// synchronous link discards input in three rounds of 30 ms, so the command takes at least 90 ms
// whatever the time-out says.
class ReOpenPortCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::ReOpenPort;
    ReOpenPortCommCmd(int channel, int token, int timeoutMs)
        : CommCmd(CommCmdKind::ReOpenPort, channel, token, timeoutMs, 0) {}
};

// On the synchronous link this is a pause of the command thread: it sleeps for the time-out and
// returns CCRT_Noop, and a time-out of 0 or less returns at once. It is handled before the
// open-port check, so it also works without a port.
class NoopCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::Noop;
    NoopCommCmd(int channel, int marker, int token, int timeoutMs)
        : CommCmd(CommCmdKind::Noop, channel, token, timeoutMs, 0)
    {
        setArgs({marker});
    }
    // What the controller announces when it finishes (1: the resend has finished).
    int marker() const { return arg(0); }
};

class OnlineQueryVersionCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryVersion;
    // Post-delay, token and time-out come in that order here, while the base takes token,
    // time-out, post-delay. All are plain ints, so a swapped pair compiles silently. The
    // synchronous link sleeps the post-delay after a complete reply and before parsing it.
    OnlineQueryVersionCommCmd(int channel, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryVersion, channel, token, timeoutMs, postDelayMs) {}
    // At most 16 bytes, up to the first zero byte.
    QString sdkName() const { return QString::fromLatin1(data()); }
    // The four version parts a.b.c.d, each 0..255.
    EQVer version() const
    {
        // The Version rule wants at least 20 bytes: 16 for the name, then the four parts in this
        // order. Parts 1, 4, 0, 12 read as version 1.4.0.12.
        EQVer v;
        v.a = value(0);
        v.b = value(1);
        v.c = value(2);
        v.d = value(3);
        return v;
    }
};

class SendBufferCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::SendBuffer;
    // The pointer carries no length, so size is the only bound on what is sent and must not exceed
    // the allocation. A shared_ptr<uint8_t> uses plain delete by default, so memory from new[]
    // needs a matching deleter. On the synchronous link this is the one kind that also sleeps a
    // pre-delay before writing.
    SendBufferCommCmd(int channel, std::shared_ptr<uint8_t> buffer, int size, int postDelayMs, int token,
                      int timeoutMs)
        : CommCmd(CommCmdKind::SendBuffer, channel, token, timeoutMs, postDelayMs)
    {
        setBuffer(std::move(buffer));
        setArgs({size});
    }
    int size() const { return arg(0); }
};

class OnlineQueryResendCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryResend;
    // A success result says only that the device answered: under the ResendFlag rule two bytes or
    // more succeed, and just "OK" sets the flag. Callers have to read resendRequired() as well as
    // the result code.
    OnlineQueryResendCommCmd(int channel, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryResend, channel, token, timeoutMs, 0) {}
    // The device answered "OK": it wants every value again.
    bool resendRequired() const { return flag(); }
};

class OnlineEQQueryValidPointsCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::EQQueryValidPoints;
    OnlineEQQueryValidPointsCommCmd(int channel, int eqGroupId, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::EQQueryValidPoints, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({eqGroupId});
    }
    int eqGroupId() const { return arg(0); }
    int validPoints() const { return value(0); }
};

class OnlineQueryPasswordRequiredCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryPasswordRequired;
    OnlineQueryPasswordRequiredCommCmd(int channel, int tag, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryPasswordRequired, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({tag});
    }
    // Why the controller asked (0 at connection, 1 before a resend); not sent.
    int tag() const { return arg(0); }
    bool passwordRequired() const { return flag(); }
};

class OnlineQueryPasswordValidCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryPasswordValid;
    OnlineQueryPasswordValidCommCmd(int channel, int tag, const QString& password, int postDelayMs, int token,
                                    int timeoutMs)
        : CommCmd(CommCmdKind::QueryPasswordValid, channel, token, timeoutMs, postDelayMs)
    {
        // The Password layout uses the text and none of the slots, so the tag stays on this side
        // of the link.
        setArgs({tag});
        // Goes out as UTF-8 with its length in front and a zero byte behind. The length counts
        // bytes, not characters: a two-letter text whose first letter needs two bytes gives m = 3.
        setText(password);
    }
    int tag() const { return arg(0); }
    bool passwordValid() const { return flag(); }
};

class OnlineQueryFileSizeCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryFileSize;
    OnlineQueryFileSizeCommCmd(int channel, int fileId, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryFileSize, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({fileId});
    }
    int fileId() const { return arg(0); }
    // An int is wide enough because the Count32 rule, meant for counts and sizes, fails a reply
    // above 2^31 - 1 instead of letting it wrap to a negative number.
    int fileSize() const { return value(0); }
};

class OnlineQueryFileContentCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryFileContent;
    OnlineQueryFileContentCommCmd(int channel, int fileId, int offset, int length, int postDelayMs, int token,
                                  int timeoutMs)
        : CommCmd(CommCmdKind::QueryFileContent, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({fileId, offset, length});
    }
    int fileId() const { return arg(0); }
    int offset() const { return arg(1); }
    int length() const { return arg(2); }
    // Holds just the requested piece, not the whole file: offset 512 with length 256 yields file
    // bytes 512 to 767. Joining the pieces is the caller's job.
    QByteArray fileContent() const { return data(); }
};

class OnlineWriteFileSizeCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::WriteFileSize;
    // The size sent is the content's size now.
    OnlineWriteFileSizeCommCmd(int channel, int fileId, std::shared_ptr<QByteArray> content, int postDelayMs,
                               int token, int timeoutMs)
        : CommCmd(CommCmdKind::WriteFileSize, channel, token, timeoutMs, postDelayMs)
    {
        // The size has to be read before the next line moves the pointer away; in the other order
        // content could already be null and the size would come out as 0. A null content is
        // accepted here and counts as size 0.
        setArgs({fileId, content ? content->size() : 0});
        setContent(std::move(content));
    }
    int fileId() const { return arg(0); }
    // Fixed at construction: if the shared array grows or shrinks later, this number and the size
    // sent do not follow it.
    int fileSize() const { return arg(1); }
    std::shared_ptr<QByteArray> fileContent() const { return content(); }
};

class OnlineWriteFileContentCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::WriteFileContent;
    OnlineWriteFileContentCommCmd(int channel, int fileId, std::shared_ptr<QByteArray> content, int offset,
                                  int length, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::WriteFileContent, channel, token, timeoutMs, postDelayMs)
    {
        // The WordsContent layout cuts content[args[1] .. +args[2]), so offset and length must
        // stay in slots 1 and 2. Offset 1024 with length 256 sends bytes 1024 to 1279. The
        // synchronous link builds the payload when it sends, not here, so the shared array must
        // keep its bytes until the command has run.
        setArgs({fileId, offset, length});
        setContent(std::move(content));
    }
    int fileId() const { return arg(0); }
    int offset() const { return arg(1); }
    int length() const { return arg(2); }
    std::shared_ptr<QByteArray> fileContent() const { return content(); }
};

class OnlinePrepareWriteFileCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::PrepareWriteFile;
    OnlinePrepareWriteFileCommCmd(int channel, int fileId, std::shared_ptr<QByteArray> content, int postDelayMs,
                                  int token, int timeoutMs)
        : CommCmd(CommCmdKind::PrepareWriteFile, channel, token, timeoutMs, postDelayMs)
    {
        // As in the file-size command, the size is taken before the pointer is moved, and a null
        // content counts as 0.
        setArgs({fileId, content ? content->size() : 0});
        setContent(std::move(content));
    }
    int fileId() const { return arg(0); }
    std::shared_ptr<QByteArray> fileContent() const { return content(); }
    // The device's answer: where the file lies in flash, its size there, the erase unit.
    int fileAddress() const { return value(0); }
    // The device's own figure, which may differ from the content size packed in slot 1. The
    // PrepareWords rule accepts exactly 12 bytes, three words of 4, so a shorter or longer reply
    // is a failure rather than a partly filled answer.
    int deviceFileSize() const { return value(1); }
    int sectorSize() const { return value(2); }
};

class OnlineReadFlashAddrRangeCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::ReadFlashAddrRange;
    OnlineReadFlashAddrRangeCommCmd(int channel, int fileId, int address, int length, int rangeStart,
                                    int rangeLength, int fileAddress, std::shared_ptr<QByteArray> fileContent,
                                    std::shared_ptr<QByteArray> rangeImage, int postDelayMs, int token,
                                    int timeoutMs)
        : CommCmd(CommCmdKind::ReadFlashAddrRange, channel, token, timeoutMs, postDelayMs)
    {
        // Address and length describe this one piece; rangeStart and rangeLength describe the
        // whole range it belongs to, so whoever receives the finished command can work out what is
        // left to read. The length in slot 2 is also the natural measure of the reply, which must
        // bring at least the bytes asked for.
        setArgs({fileId, address, length, rangeStart, rangeLength, fileAddress});
        setContent(std::move(fileContent));
        // Shared by all commands that read one range. The FlashAppend rule adds at the end and
        // does not look at the address, so pieces must run in ascending order without gaps, and a
        // repeated success would add its bytes twice. A range from 4096 read in pieces of 256
        // holds address 4096 + n at index n.
        setImage(std::move(rangeImage));
    }
    int fileId() const { return arg(0); }
    int address() const { return arg(1); }
    int length() const { return arg(2); }
    int rangeStart() const { return arg(3); }
    int rangeLength() const { return arg(4); }
    int fileAddress() const { return arg(5); }
    std::shared_ptr<QByteArray> fileContent() const { return content(); }
    // Every piece read is appended here.
    std::shared_ptr<QByteArray> rangeImage() const { return image(); }
};

class OnlineEraseFlashAddrRangeCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::EraseFlashAddrRange;
    OnlineEraseFlashAddrRangeCommCmd(int channel, int fileId, int address, int length,
                                     std::shared_ptr<QByteArray> rangeImage, const QString& text, int postDelayMs,
                                     int token, int timeoutMs)
        : CommCmd(CommCmdKind::EraseFlashAddrRange, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({fileId, address, length});
        setImage(std::move(rangeImage));
        // Uses the same base slot as a port name or password. The getter of the same name hides
        // the base's, so it has to call CommCmd::text() with the qualifier; without it the getter
        // would call itself forever.
        setText(text);
    }
    int fileId() const { return arg(0); }
    int address() const { return arg(1); }
    int length() const { return arg(2); }
    std::shared_ptr<QByteArray> rangeImage() const { return image(); }
    // Carried for the controller; not sent.
    QString text() const { return CommCmd::text(); }
};

class OnlineWriteFlashAddrRangeCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::WriteFlashAddrRange;
    // Sends length bytes of the image from (address - baseAddress).
    OnlineWriteFlashAddrRangeCommCmd(int channel, int fileId, int address, int length, int baseAddress,
                                     std::shared_ptr<QByteArray> rangeImage, int postDelayMs, int token,
                                     int timeoutMs)
        : CommCmd(CommCmdKind::WriteFlashAddrRange, channel, token, timeoutMs, postDelayMs)
    {
        // The WordsImage layout starts at args[1] - args[3] and takes args[2] bytes, which ties
        // address, length and base to slots 1, 2 and 3. With base 4096, address 4608 and length
        // 256 it sends image bytes 512 to 767. The address must not lie below the base, and the
        // piece must end within the image.
        setArgs({fileId, address, length, baseAddress});
        setImage(std::move(rangeImage));
    }
    int fileId() const { return arg(0); }
    int address() const { return arg(1); }
    int length() const { return arg(2); }
    int baseAddress() const { return arg(3); }
    std::shared_ptr<QByteArray> rangeImage() const { return image(); }
};

class OnlineQueryModeCountCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryModeCount;
    OnlineQueryModeCountCommCmd(int channel, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryModeCount, channel, token, timeoutMs, postDelayMs) {}
    int modeCount() const { return value(0); }
};

class OnlineQueryModeNameCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryModeName;
    OnlineQueryModeNameCommCmd(int channel, int mode, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryModeName, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({mode});
    }
    int mode() const { return arg(0); }
    // The ModeName rule always reports success, so an empty string is the only sign that no name
    // came back. Decoded as UTF-8, unlike the SDK name, which is read as Latin-1.
    QString modeName() const { return QString::fromUtf8(data()); }
};

class OnlineQueryModeSeqNumberCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryModeSeqNumber;
    OnlineQueryModeSeqNumberCommCmd(int channel, int mode, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryModeSeqNumber, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({mode});
    }
    int mode() const { return arg(0); }
    int seqNumber() const { return value(0); }
};

class OnlineQueryModeEnableGroupCountCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryModeEnableGroupCount;
    OnlineQueryModeEnableGroupCountCommCmd(int channel, int mode, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryModeEnableGroupCount, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({mode});
    }
    int mode() const { return arg(0); }
    int groupCount() const { return value(0); }
};

class OnlineQueryModeEnableGroupRangeCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryModeEnableGroupRange;
    OnlineQueryModeEnableGroupRangeCommCmd(int channel, int mode, int first, int count, int postDelayMs,
                                           int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryModeEnableGroupRange, channel, token, timeoutMs, postDelayMs)
    {
        // The ids come back as 16-bit values, so the reply needs two bytes for each one asked for:
        // a count of 20 means 40 bytes. First and count let a long list be fetched in several
        // commands.
        setArgs({mode, first, count});
    }
    int mode() const { return arg(0); }
    int first() const { return arg(1); }
    int count() const { return arg(2); }
    // Appended in order on every successful run.
    const std::vector<int>& groupIds() const { return values(); }
};

class OnlineQueryEQGroupCountCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryEQGroupCount;
    OnlineQueryEQGroupCountCommCmd(int channel, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryEQGroupCount, channel, token, timeoutMs, postDelayMs) {}
    int eqGroupCount() const { return value(0); }
};

class OnlineQueryEQGroupRangeCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryEQGroupRange;
    OnlineQueryEQGroupRangeCommCmd(int channel, int first, int count, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryEQGroupRange, channel, token, timeoutMs, postDelayMs)
    {
        // With no mode in front, count sits in slot 1 here but in slot 2 in the enabled-group
        // query. The row's lengthValue must name the right slot, or the expected reply length is
        // computed from the wrong argument.
        setArgs({first, count});
    }
    int first() const { return arg(0); }
    int count() const { return arg(1); }
    // Filled by appending, as for the enabled groups: running the same object twice with success
    // lists its ids twice. Entry i belongs to position first() + i after a single run.
    const std::vector<int>& eqGroupIds() const { return values(); }
};

class OnlineChangeModeCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::ChangeMode;
    OnlineChangeModeCommCmd(int channel, int mode, int postDelayMs, int token, int timeoutMs)
        : CommCmd(CommCmdKind::ChangeMode, channel, token, timeoutMs, postDelayMs)
    {
        setArgs({mode});
    }
    int mode() const { return arg(0); }
};

class OnlineQueryRecordCountCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QueryRecordCount;
    // Kinds without a post-delay pass 0 to the base, so the synchronous link parses their reply as
    // soon as it is complete.
    OnlineQueryRecordCountCommCmd(int channel, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QueryRecordCount, channel, token, timeoutMs, 0) {}
    int recordCount() const { return value(0); }
};

// Kinds that only carry a record index, given before the channel.
template <CommCmdKind K>
class RecordIndexCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = K;
    // Lets generic code that builds commands see the unusual argument order. Index and channel are
    // both ints, so passing the channel first would compile and address the wrong record on the
    // wrong channel.
    static constexpr bool kChannelFirst = false;
    RecordIndexCommCmd(int recordIndex, int channel, int token, int timeoutMs)
        : CommCmd(K, channel, token, timeoutMs, 0)
    {
        setArgs({recordIndex});
    }
    int recordIndex() const { return arg(0); }
};
using OnlineStartRecordCommCmd = RecordIndexCommCmd<CommCmdKind::StartRecord>;
using OnlineStopRecordCommCmd = RecordIndexCommCmd<CommCmdKind::StopRecord>;

// A class of its own rather than an alias because it has a result to read. It inherits the
// constructor, kKind and kChannelFirst, so it is built just like the start and stop commands.
class QueryRecordPackageLengthCommCmd : public RecordIndexCommCmd<CommCmdKind::QueryRecordPackageLength>
{
public:
    using RecordIndexCommCmd::RecordIndexCommCmd;
    int packageLength() const { return value(0); }
};

class OnlineIoTestSetLevelCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::IoTestSetLevel;
    static constexpr bool kChannelFirst = false;
    OnlineIoTestSetLevelCommCmd(int port, int bit, int level, int channel, int token, int timeoutMs)
        : CommCmd(CommCmdKind::IoTestSetLevel, channel, token, timeoutMs, 0)
    {
        // The IoLevel layout sends these as single bytes after a leading 00, so each value has to
        // fit in 0 to 255. Port 2, bit 5, level 1 goes out as 00 02 05 01.
        setArgs({port, bit, level});
    }
    int port() const { return arg(0); }
    int bit() const { return arg(1); }
    int level() const { return arg(2); }
};

// Kinds with no argument of their own, answered "OK" or not.
template <CommCmdKind K>
class PlainCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = K;
    // The result code is the whole answer, so there are no getters. Each alias is still a distinct
    // type, because the kind is a template argument.
    PlainCommCmd(int channel, int token, int timeoutMs) : CommCmd(K, channel, token, timeoutMs, 0) {}
};
using InfoResyncStartCommCmd = PlainCommCmd<CommCmdKind::InfoResyncStart>;
using InfoResyncFinishedCommCmd = PlainCommCmd<CommCmdKind::InfoResyncFinished>;
using OnlineMicDutStartCommCmd = PlainCommCmd<CommCmdKind::MicDutStart>;
using OnlineMicDutStopCommCmd = PlainCommCmd<CommCmdKind::MicDutStop>;
using OnlineMicDutStartScanCommCmd = PlainCommCmd<CommCmdKind::MicDutStartScan>;
using OnlineMicDutStopScanCommCmd = PlainCommCmd<CommCmdKind::MicDutStopScan>;

// Microphone-test setters of one value (gain, DAC gain, sample rate).
template <CommCmdKind K>
class MicDutValueCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = K;
    MicDutValueCommCmd(int channel, int value, int token, int timeoutMs) : CommCmd(K, channel, token, timeoutMs, 0)
    {
        setArgs({value});
    }
    // Not called value(), because that name would hide the base's value(int), which reads reply
    // values rather than arguments.
    int setting() const { return arg(0); }
};
using OnlineMicDutSetGainCommCmd = MicDutValueCommCmd<CommCmdKind::MicDutSetGain>;
using OnlineMicDutSetDacGainCommCmd = MicDutValueCommCmd<CommCmdKind::MicDutSetDacGain>;
using OnlineMicDutSetSampleRateCommCmd = MicDutValueCommCmd<CommCmdKind::MicDutSetSampleRate>;

class OnlineMicDutQueryInfoCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::MicDutQueryInfo;
    // Matches the ten values the MicInfo rule takes from a reply of at least 24 bytes. Compare
    // info().size() with it before indexing.
    static constexpr int kValueCount = 10;
    OnlineMicDutQueryInfoCommCmd(int channel, int token, int timeoutMs)
        : CommCmd(CommCmdKind::MicDutQueryInfo, channel, token, timeoutMs, 0) {}
    // Values 1..10 in reply order (analog mask, digital mask, stream channels,
    // byte 7, sample-rate set, current rate, mic gain max and value, DAC gain
    // max and value); empty before a successful reply.
    const std::vector<int>& info() const { return values(); }
};

class OnlineMicDutMicSelCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::MicDutMicSel;
    OnlineMicDutMicSelCommCmd(int channel, bool select, int micIndex, int token, int timeoutMs)
        : CommCmd(CommCmdKind::MicDutMicSel, channel, token, timeoutMs, 0)
    {
        // The MicSel layout folds the first slot into the command word instead of sending it
        // separately: selecting microphone 3 sends [word + 1, 3], deselecting it sends [word, 3].
        setArgs({select ? 1 : 0, micIndex});
    }
    bool select() const { return arg(0) != 0; }
    int micIndex() const { return arg(1); }
};

class OnlineQuerySysInfoCommCmd : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::QuerySysInfo;
    // Nothing is decoded here: the reply stays as raw bytes, and taking it apart is left to the
    // caller.
    OnlineQuerySysInfoCommCmd(int channel, int token, int timeoutMs)
        : CommCmd(CommCmdKind::QuerySysInfo, channel, token, timeoutMs, 0) {}
    // The reply data (without any frame header).
    QByteArray sysInfo() const { return data(); }
};

class OnlineTouchDbgGetAnaVolCfg : public CommCmd
{
public:
    static constexpr CommCmdKind kKind = CommCmdKind::TouchDbgGetAnaVolCfg;
    OnlineTouchDbgGetAnaVolCfg(int channel, int commandWord, int token, int timeoutMs)
        : CommCmd(CommCmdKind::TouchDbgGetAnaVolCfg, channel, token, timeoutMs, 0)
    {
        // Here the caller chooses the command word, where other kinds take it from their row. The
        // ArgWordZero layout sends it followed by a zero word.
        setArgs({commandWord});
    }
    int commandWord() const { return arg(0); }
    // The reply data (without any frame header).
    QByteArray anaVolCfg() const { return data(); }
};
