/*
 * Builds request bytes and interprets replies according to the descriptor row chosen at
 * construction. A request goes through hasValidRequest() before payload() lays out its bytes; a
 * reply goes through resultForReply() or directly to parseReply(), and parseData() then applies
 * the row's rule and stores the results. Content, image and send buffer are held by shared
 * pointers, so a parsed flash reply changes an image that other holders see. The request counters
 * are shared by the whole process.
 */
#include "comm/CommCmd.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// Process-wide request counters (resend and system-information queries), one
// per kind, starting at 0 with the program.
std::atomic<uint32_t> g_counters[int(CommCmdKind::Count)];

} // namespace

// m_type reads m_desc, so m_desc must stay declared first in the class.
CommCmd::CommCmd(CommCmdKind kind, int channel, int token, int timeoutMs, int postDelayMs)
    : m_desc(&commCmdDescriptor(kind))
    , m_type(m_desc->type)
    , m_timeoutMs(timeoutMs)
    , m_token(token)
    , m_channel(channel)
    , m_postDelayMs(postDelayMs)
{
}

CommCmd::~CommCmd() = default;

// Surplus arguments are dropped, and slots beyond a shorter list keep their values.
void CommCmd::setArgs(std::initializer_list<int> args)
{
    size_t i = 0;
    for (int a : args) {
        if (i >= m_args.size())
            break;
        m_args[i++] = a;
    }
}

int CommCmd::expectedReplyLength() const
{
    qint64 n = 0;
    switch (m_desc->replyLength) {
    case ReplyLength::Fixed:
        n = m_desc->lengthValue;
        break;
    case ReplyLength::FromHeader:
        n = 0;
        break;
    case ReplyLength::ArgBytes:
        n = arg(m_desc->lengthValue);
        break;
    case ReplyLength::TwiceArg:
        // Doubling in 64 bits cannot overflow; an argument of 40000 gives 80000, which the clamp
        // below cuts to 65535.
        n = 2 * qint64(arg(m_desc->lengthValue));
        break;
    }
    return int(std::clamp<qint64>(n, 0, kMaxReplyLength));
}

// Copies a range only if it lies wholly inside the source; a null out makes this a pure check, as
// hasValidRequest() uses it.
bool CommCmd::slice(const std::shared_ptr<QByteArray>& from, qint64 start, qint64 length, QByteArray* out) const
{
    // The callers' values come from ints, so the 64-bit sum cannot overflow. A zero-length slice
    // exactly at the end is accepted.
    if (!from || start < 0 || length < 0 || start + length > from->size())
        return false;
    if (out)
        *out = from->mid(int(start), int(length));
    return true;
}

bool CommCmd::hasValidRequest() const
{
    switch (m_desc->payload) {
    case PayloadLayout::Buffer:
        // A missing buffer is acceptable only when zero bytes are to be sent.
        return arg(0) >= 0 && (arg(0) == 0 || m_buffer);
    case PayloadLayout::WordsContent:
        return slice(m_content, arg(1), arg(2), nullptr);
    case PayloadLayout::WordsImage:
        // arg(3) is the base that arg(1) is counted from: 1000 with base 600 starts at image byte
        // 400, and a start below the base is refused.
        return slice(m_image, qint64(arg(1)) - arg(3), arg(2), nullptr);
    default:
        return true;
    }
}

// An empty result can mean an invalid request or a kind without payload; hasValidRequest() tells
// them apart.
QByteArray CommCmd::payload()
{
    QByteArray out;
    if (!hasValidRequest())
        return out;
    const CommCmdDescriptor& d = *m_desc;
    ByteWriter w(&out);
    auto words = [&] {
        w.u32(d.word);
        for (int i = 0; i < d.argCount; ++i)
            w.i32(arg(d.firstArg + i));
    };
    switch (d.payload) {
    case PayloadLayout::None:
        break;
    case PayloadLayout::Words:
        words();
        break;
    case PayloadLayout::Buffer:
        w.bytes(m_buffer.get(), arg(0));
        break;
    case PayloadLayout::WordCounter:
        w.u32(d.word);
        // fetch_add returns the old value, so the first request of a kind carries 0. Each call
        // uses up a number, so building the payload twice gives different bytes.
        w.u32(g_counters[int(d.kind)].fetch_add(1));
        break;
    case PayloadLayout::ArgWordZero:
        w.i32(arg(0));
        w.u32(0);
        break;
    case PayloadLayout::Password: {
        // The device is told the password's length in UTF-8 bytes.
        const QByteArray password = m_text.toUtf8();
        w.u32(d.word);
        w.i32(password.size());
        w.bytes(password);
        // The closing zero is not counted in the length: "abc" announces 3 and sends 4 bytes.
        w.u8(0);
        break;
    }
    case PayloadLayout::WordsContent: {
        QByteArray part;
        slice(m_content, arg(1), arg(2), &part);
        words();
        w.bytes(part);
        break;
    }
    case PayloadLayout::WordsImage: {
        QByteArray part;
        slice(m_image, qint64(arg(1)) - arg(3), arg(2), &part);
        words();
        w.bytes(part);
        break;
    }
    case PayloadLayout::IoLevel:
        // A zero byte comes first, then the low byte of each argument, so 300 would go out as 44.
        w.u8(0);
        for (int i = 0; i < d.argCount; ++i)
            w.u8(uint8_t(arg(i)));
        break;
    case PayloadLayout::WordU16:
        w.u32(d.word);
        w.u16(uint16_t(arg(0)));
        break;
    case PayloadLayout::MicSel:
        // A nonzero arg(0) selects the next command word instead of being sent itself.
        w.u32(d.word + (arg(0) ? 1 : 0));
        w.i32(arg(1));
        break;
    }
    return out;
}

CommCmdResultTy CommCmd::parseReply(const QByteArray& reply, int offset)
{
    if (m_desc->rule == ReplyRule::None)
        return CCRT_Noop;
    const CommCmdResultTy result = parseData(reply, offset);
    if (result == m_desc->failed)
        qDebug() << m_desc->name << "reply rejected:" << reply.mid(qMax(0, offset)).toHex(' ');
    return result;
}

CommCmdResultTy CommCmd::parseData(const QByteArray& reply, int offset)
{
    const CommCmdDescriptor& d = *m_desc;
    // An offset outside the reply gives empty data; rules with a minimum size then fail, while
    // Accept and ModeName still succeed.
    const QByteArray data = offset >= 0 && offset <= reply.size() ? reply.mid(offset) : QByteArray();
    const int size = data.size();
    ByteReader r(data);

    switch (d.rule) {
    case ReplyRule::None:
        return CCRT_Noop;
    case ReplyRule::OkWord:
        return size >= 2 && data.startsWith("OK") ? d.ok : d.failed;
    case ReplyRule::Accept:
        return d.ok;
    case ReplyRule::Version: {
        if (size < 20)
            return d.failed;
        QByteArray name = data.left(16);
        // A name that fills all 16 bytes has no terminator and is kept whole.
        const int nul = name.indexOf('\0');
        if (nul >= 0)
            name.truncate(nul);
        m_data = name;
        m_values = {uint8_t(data[16]), uint8_t(data[17]), uint8_t(data[18]), uint8_t(data[19])};
        return d.ok;
    }
    case ReplyRule::ResendFlag:
        if (size < 2)
            return d.failed;
        // Any other reply of two or more bytes is still a success, only with the flag false.
        m_flag = data.startsWith("OK");
        return d.ok;
    case ReplyRule::FirstByte:
        if (size < 1)
            return d.failed;
        m_values = {uint8_t(data[0])};
        m_flag = data[0] != 0;
        return d.ok;
    case ReplyRule::Int32:
    case ReplyRule::Count32: {
        const uint32_t v = r.u32();
        // Count32 refuses values that would turn negative as int; Int32 lets them through, so
        // FFFFFFFF reads as -1.
        if (!r.ok() || (d.rule == ReplyRule::Count32 && v > uint32_t(INT_MAX)))
            return d.failed;
        m_values = {int(v)};
        return d.ok;
    }
    case ReplyRule::Content: {
        const int length = arg(d.lengthValue);
        if (length < 0 || size < length)
            return d.failed;
        m_data = data.left(length);
        return d.ok;
    }
    case ReplyRule::WriteAck:
    case ReplyRule::WriteContentAck:
        // These are prefix tests, so longer replies match too.
        if (data.startsWith("ER"))
            return CCRT_UnknownCommand;
        if (data.startsWith("OK"))
            return d.ok;
        if (d.rule == ReplyRule::WriteContentAck && data.startsWith("FAIL"))
            return d.extra;
        return d.failed;
    case ReplyRule::PrepareWords: {
        if (size != 12)
            return d.failed;
        std::vector<int> words;
        for (int i = 0; i < 3; ++i)
            words.push_back(int(r.u32()));
        m_values = std::move(words);
        return d.ok;
    }
    case ReplyRule::FlashAppend: {
        const int length = arg(d.lengthValue);
        if (!m_image || length < 0 || size < length)
            return d.failed;
        // Data lands at the image's current end, so replies must be parsed once each and in
        // address order.
        m_image->append(data.constData(), length);
        return d.ok;
    }
    case ReplyRule::ModeName: {
        const int nul = data.indexOf('\0');
        m_data = nul >= 0 ? data.left(nul) : data;
        return d.ok;
    }
    case ReplyRule::GroupIds: {
        const int count = arg(d.lengthValue);
        if (count < 0 || size < 2 * qint64(count))
            return d.failed;
        for (int i = 0; i < count; ++i)
            m_values.push_back(r.u16());
        return d.ok;
    }
    case ReplyRule::MicInfo: {
        // 24 bytes are 2 skipped, two 16-bit values, two bytes, two 32-bit values and four 16-bit
        // values; they become ten entries in that order.
        if (size < 24)
            return d.failed;
        r.skip(2);
        std::vector<int> v;
        v.push_back(r.u16());
        v.push_back(r.u16());
        v.push_back(r.u8());
        v.push_back(r.u8());
        v.push_back(int(r.u32()));
        v.push_back(int(r.u32()));
        for (int i = 0; i < 4; ++i)
            v.push_back(r.u16());
        m_values = std::move(v);
        return d.ok;
    }
    case ReplyRule::KeepData:
        if (size < 2)
            return d.failed;
        if (data.startsWith("ER"))
            return d.extra;
        m_data = data;
        return d.ok;
    }
    return d.failed;
}

CommCmdResultTy CommCmd::resultForReply(int status, const QByteArray& data, int offset)
{
    // Other status values are not examined here; the reply bytes decide.
    if (status == 1 && !m_desc->parsesErReply)
        return CCRT_UnknownCommand;
    return parseReply(data, offset);
}

QString CommCmd::hexForLog(const QByteArray& frame, int payloadOffset) const
{
    if (m_desc->payload != PayloadLayout::Password)
        return QString::fromLatin1(frame.toHex(' '));
    // [word, m] then the password: show the frame around it.
    const int from = payloadOffset + 8;
    // Measured in UTF-8 bytes like the payload, since a character count would leave the tail of a
    // non-ASCII password in the log.
    const int to = std::min<qint64>(frame.size(), qint64(from) + m_text.toUtf8().size());
    if (from < 0 || from > frame.size())
        return QStringLiteral("<password request>");
    return QString::fromLatin1(frame.left(from).toHex(' ')) + QStringLiteral(" <password> ")
        + QString::fromLatin1(frame.mid(to).toHex(' '));
}
