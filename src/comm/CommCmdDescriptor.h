#pragma once

#include "comm/CommCmdResultTy.h"
#include "comm/CommCmdTy.h"

#include <cstdint>

// One value per command class; indexes the descriptor table. Needed besides
// CommCmdTy because two classes share the kind id 37.
enum class CommCmdKind : uint8_t {
    OpenPort,
    ReOpenPort,
    QueryVersion,
    SendBuffer,
    QueryResend,
    EQQueryValidPoints,
    QueryPasswordRequired,
    QueryPasswordValid,
    QueryFileSize,
    QueryFileContent,
    WriteFileSize,
    WriteFileContent,
    PrepareWriteFile,
    ReadFlashAddrRange,
    EraseFlashAddrRange,
    WriteFlashAddrRange,
    QueryModeCount,
    QueryModeName,
    QueryModeSeqNumber,
    QueryModeEnableGroupCount,
    QueryModeEnableGroupRange,
    QueryEQGroupCount,
    QueryEQGroupRange,
    ChangeMode,
    QueryRecordCount,
    QueryRecordPackageLength,
    InfoResyncStart,
    InfoResyncFinished,
    StartRecord,
    StopRecord,
    IoTestSetLevel,
    MicDutQueryInfo,
    MicDutSetGain,
    MicDutSetDacGain,
    MicDutSetSampleRate,
    MicDutStart,
    MicDutStop,
    MicDutMicSel,
    MicDutStartScan,
    MicDutStopScan,
    QuerySysInfo,
    TouchDbgGetAnaVolCfg,
    Noop,
    Count
};

// How a kind builds its request bytes.
enum class PayloadLayout : uint8_t {
    None,         // never reaches the device
    Words,        // [word, args[firstArg] .. args[firstArg + argCount - 1]]
    Buffer,       // the caller's bytes unchanged
    WordCounter,  // [word, per-kind counter], the counter moving once per build
    ArgWordZero,  // [args[0], 0]
    Password,     // [word, m], m UTF-8 bytes of the text, 0x00
    WordsContent, // Words, then content[args[1] .. +args[2])
    WordsImage,   // Words, then image[args[1] - args[3] .. +args[2])
    IoLevel,      // 00, port, bit, level (one byte each)
    WordU16,      // [word], then args[0] as 16 bits
    MicSel,       // [word + (args[0] ? 1 : 0), args[1]]
};

// Reply data length a kind asks for on the synchronous link; on every link the
// parser also enforces it as a minimum.
enum class ReplyLength : uint8_t {
    Fixed,      // lengthValue bytes
    FromHeader, // 0: the frame header decides
    ArgBytes,   // args[lengthValue] bytes
    TwiceArg,   // 2 * args[lengthValue] bytes
};

// How a kind reads its reply data.
enum class ReplyRule : uint8_t {
    None,            // not a device kind: CCRT_Noop
    OkWord,          // at least 2 bytes "OK"
    Accept,          // any reply is success; data not examined
    Version,         // >= 20: SDK name (16 bytes) and four version parts
    ResendFlag,      // >= 2: success; flag set when "OK"
    FirstByte,       // >= 1: byte 0
    Int32,           // >= 4: one 32-bit value
    Count32,         // >= 4: one 32-bit count or size; above 2^31 - 1 is failure
    Content,         // >= args[lengthValue]: those bytes
    WriteAck,        // "ER" unknown command, "OK" success, else failure
    WriteContentAck, // WriteAck, and "FAIL" (>= 4 bytes) rejected
    PrepareWords,    // exactly 12 bytes: three 32-bit words
    FlashAppend,     // >= args[lengthValue]: appended to the range image
    ModeName,        // always success: text up to the first zero byte
    GroupIds,        // >= 2 * args[lengthValue]: 16-bit ids appended
    MicInfo,         // >= 24: ten values
    KeepData,        // >= 2: "ER..." not supported, else the data is kept
};

struct CommCmdDescriptor
{
    CommCmdKind kind;
    CommCmdTy type;
    const char* name;
    CommCmdResultTy ok;
    CommCmdResultTy failed;
    CommCmdResultTy extra; // not supported / rejected; CCRT_Noop when the kind has none
    int timeoutMs;         // what the controller passes
    int postDelayMs;       // likewise (100 = the controller's post-delay setting)
    PayloadLayout payload;
    uint32_t word;         // command word of the payload
    int8_t firstArg;
    int8_t argCount;
    ReplyLength replyLength;
    int8_t lengthValue;
    ReplyRule rule;
    // An exact "ER" reply reaches the parser instead of becoming CCRT_UnknownCommand.
    bool parsesErReply;
};

// The catalogue: one row per CommCmdKind, in enum order.
const CommCmdDescriptor& commCmdDescriptor(CommCmdKind kind);
int commCmdDescriptorCount();
