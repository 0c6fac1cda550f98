#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace devsim {

// One injected misbehaviour. Faults apply to the next `count` requests they match (a
// negative count: until cleared); several may act on one request, e.g. garbage before a
// split reply.
struct DeviceFault
{
    enum class Kind {
        NoReply,        // the request is lost: not executed, nothing sent
        ReplyLost,      // executed, but the reply is lost
        LateReply,      // executed; the reply leaves after delayMs
        WrongSeqFirst,  // a copy with sequence number + 1 goes out before the right reply
        BadChecksum,    // reply CRC damaged (sync and async)
        BadHeaderCheck, // reply header check byte damaged (sync)
        AnswerEr,       // not executed; answered "ER"
        AnswerFail,     // not executed; answered "FAIL"
        AnswerData,     // not executed; answered with `bytes` (e.g. "NO", a short or long reply)
        SplitReply,     // reply written in chunks of chunkSize bytes, delayMs apart
        MergeWithNext,  // reply held back and written together with the next bytes that go out
        GarbagePrefix,  // `bytes` written just before the reply
        TrailingBytes,  // `bytes` written just after the reply
    };

    Kind kind = Kind::NoReply;
    int count = 1;
    qint64 commandWord = -1; // only requests whose first 32-bit word is this; -1 any
    int every = 1;           // acts on every n-th matching request only
    int seen = 0;            // matching requests so far, for `every`
    int delayMs = 0;
    int chunkSize = 1;
    QByteArray bytes;

    bool matches(const QByteArray& payload) const;

    static DeviceFault make(Kind kind, int count = 1)
    {
        DeviceFault f;
        f.kind = kind;
        f.count = count;
        return f;
    }
    static DeviceFault late(int delayMs, int count = 1)
    {
        DeviceFault f = make(Kind::LateReply, count);
        f.delayMs = delayMs;
        return f;
    }
    static DeviceFault answer(const QByteArray& data, int count = 1)
    {
        DeviceFault f = make(Kind::AnswerData, count);
        f.bytes = data;
        return f;
    }
    static DeviceFault split(int chunkSize, int gapMs, int count = 1)
    {
        DeviceFault f = make(Kind::SplitReply, count);
        f.chunkSize = chunkSize;
        f.delayMs = gapMs;
        return f;
    }
    static DeviceFault withBytes(Kind kind, const QByteArray& bytes, int count = 1)
    {
        DeviceFault f = make(kind, count);
        f.bytes = bytes;
        return f;
    }
    DeviceFault forWord(quint32 word) const
    {
        DeviceFault f = *this;
        f.commandWord = word;
        return f;
    }
    DeviceFault everyNth(int n) const
    {
        DeviceFault f = *this;
        f.every = qMax(1, n);
        return f;
    }
};

} // namespace devsim
