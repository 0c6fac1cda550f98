#pragma once

#include "comm/CommCmdDescriptor.h"
#include "comm/CommCmdResultTy.h"
#include "comm/CommCmdTy.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CommThread;
class QIODevice;

// One device request. The kind's row in the catalogue (CommCmdDescriptor) says
// how its payload is built, how long a reply it asks for and how that reply is
// read; the classes in CommCmdKinds.h only name the arguments and results.
// Always made with make_shared and held by std::shared_ptr.
class CommCmd : public std::enable_shared_from_this<CommCmd>
{
public:
    static constexpr int kMaxArgs = 6;
    // Whether a kind's constructor takes the channel before its own arguments.
    static constexpr bool kChannelFirst = true;
    // Both 16-bit length fields of the synchronous frame bound a payload.
    static constexpr int kMaxReplyLength = 65535;

    virtual ~CommCmd();

    // Runs the command on the synchronous link (the command thread's own port):
    // open and reopen of that port, the no-op's sleep, and for a device kind one
    // exchange() with failedResult() and expectedReplyLength() (CCRT_PortNotOpen
    // when the port is not open).
    virtual CommCmdResultTy handleCommand(QIODevice* port, CommThread* thread);
    // Request bytes; empty for the kinds that never reach the device and for a
    // request whose arguments lie outside its data (see hasValidRequest()).
    virtual QByteArray payload();
    // Reads the reply data starting at offset (12 on the synchronous link, 0 on
    // the threaded ones) and stores what it learned; on failure the result
    // members keep their previous values.
    virtual CommCmdResultTy parseReply(const QByteArray& reply, int offset);

    // One framed request and its reply on the synchronous link (one attempt).
    // The reply is framed by its header's payload length; expectedLength is the
    // kind's minimum, which its parser enforces. Surplus input is drained on
    // every way out.
    CommCmdResultTy exchange(QIODevice* port, CommCmdResultTy failure, int expectedLength);

    // Result of a reply taken from a threaded transport: status 1 (exactly "ER")
    // is CCRT_UnknownCommand unless the kind reads "ER" itself.
    CommCmdResultTy resultForReply(int status, const QByteArray& data, int offset = 0);

    // False when the request cannot be built from the arguments (a data slice
    // outside the shared content or image, a negative length, no send buffer):
    // such a command must end with CCRT_InvalidRequest and nothing is written.
    bool hasValidRequest() const;

    // Hex dump of a frame whose payload starts at payloadOffset, without the
    // password bytes of the password check.
    QString hexForLog(const QByteArray& frame, int payloadOffset) const;

    const CommCmdDescriptor& descriptor() const { return *m_desc; }
    CommCmdKind kind() const { return m_desc->kind; }
    CommCmdTy type() const { return m_type; }
    int timeoutMs() const { return m_timeoutMs; }
    int getToken() const { return m_token; }
    int channel() const { return m_channel; }
    int postDelayMs() const { return m_postDelayMs; }
    int preDelayMs() const { return m_preDelayMs; }
    void setPreDelayMs(int ms) { m_preDelayMs = ms; }

    CommCmdResultTy successResult() const { return m_desc->ok; }
    CommCmdResultTy failedResult() const { return m_desc->failed; }
    // The second argument the kind passes to exchange(): reply data bytes it
    // needs, 0 when the frame header decides. Never negative, never above
    // kMaxReplyLength.
    int expectedReplyLength() const;

protected:
    CommCmd(CommCmdKind kind, int channel, int token, int timeoutMs, int postDelayMs);

    int arg(int i) const { return i >= 0 && i < kMaxArgs ? m_args[size_t(i)] : 0; }
    void setArgs(std::initializer_list<int> args);
    void setText(const QString& text) { m_text = text; }
    const QString& text() const { return m_text; }
    void setContent(std::shared_ptr<QByteArray> content) { m_content = std::move(content); }
    const std::shared_ptr<QByteArray>& content() const { return m_content; }
    void setImage(std::shared_ptr<QByteArray> image) { m_image = std::move(image); }
    const std::shared_ptr<QByteArray>& image() const { return m_image; }
    void setBuffer(std::shared_ptr<uint8_t> buffer) { m_buffer = std::move(buffer); }

    int value(int i) const { return i >= 0 && size_t(i) < m_values.size() ? m_values[size_t(i)] : 0; }
    const std::vector<int>& values() const { return m_values; }
    const QByteArray& data() const { return m_data; }
    bool flag() const { return m_flag; }

private:
    CommCmdResultTy parseData(const QByteArray& reply, int offset);
    bool slice(const std::shared_ptr<QByteArray>& from, qint64 start, qint64 length, QByteArray* out) const;

    const CommCmdDescriptor* m_desc;
    // Base fields, in the order the device layer documents them.
    CommCmdTy m_type;
    int m_timeoutMs;
    int m_token;
    int m_channel;
    int m_postDelayMs;
    int m_preDelayMs = 0;

    // Arguments of the kind, in constructor order.
    std::array<int, kMaxArgs> m_args{};
    QString m_text;
    std::shared_ptr<QByteArray> m_content;
    std::shared_ptr<QByteArray> m_image;
    std::shared_ptr<uint8_t> m_buffer;

    // Results of the kind.
    std::vector<int> m_values;
    QByteArray m_data;
    bool m_flag = false;
};
