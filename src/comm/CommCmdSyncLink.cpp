#include "comm/CommCmd.h"

#include "comm/SyncFrame.h"
#include "comm/SyncReplyAssembler.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QIODevice>
#include <QSerialPort>
#include <QThread>

#include <algorithm>

// The synchronous serial link: the command thread owns the port and each
// command writes one frame and reads its reply within its own time budget.

namespace {

// Rounds of the reply wait never exceed this, so the budget is re-checked each second.
constexpr int kReplyRoundMs = 1000;
// Each round that brought bytes extends the budget by this much ...
constexpr int kRoundExtensionMs = 100;
// ... but all extensions together stay below min(time-out, this), in ms.
constexpr int kMaxBudgetExtensionMs = 5000;
// Draining surplus input stops after this long or this many bytes.
constexpr int kDrainMaxMs = 100;
constexpr qint64 kDrainMaxBytes = 64 * 1024;
// After a reopen: read what is pending this many times, pausing in between.
constexpr int kReopenFlushRounds = 3;
constexpr int kReopenFlushPauseMs = 30;

// Drops what the port has pending; bounded so a babbling line cannot hold the
// command thread.
void drainInput(QIODevice* port)
{
    QElapsedTimer timer;
    timer.start();
    qint64 dropped = 0;
    while (dropped < kDrainMaxBytes && timer.elapsed() < kDrainMaxMs) {
        if (port->bytesAvailable() <= 0 && !port->waitForReadyRead(0))
            break;
        dropped += port->read(kDrainMaxBytes - dropped).size();
    }
}

} // namespace

CommCmdResultTy CommCmd::handleCommand(QIODevice* port, CommThread* thread)
{
    Q_UNUSED(thread)
    switch (m_desc->kind) {
    case CommCmdKind::Noop:
        if (m_timeoutMs > 0)
            QThread::msleep(ulong(m_timeoutMs));
        return CCRT_Noop;
    case CommCmdKind::OpenPort: {
        auto* serial = qobject_cast<QSerialPort*>(port);
        if (!serial)
            return m_desc->failed;
        serial->close();
        serial->setPortName(m_text);
        serial->setBaudRate(arg(0), QSerialPort::AllDirections);
        return serial->open(QIODevice::ReadWrite) ? m_desc->ok : m_desc->failed;
    }
    case CommCmdKind::ReOpenPort:
        qDebug() << "reOpenPortCommCmd::handleCommand";
        if (!port || !port->open(QIODevice::ReadWrite))
            return m_desc->failed;
        for (int i = 0; i < kReopenFlushRounds; ++i) {
            qDebug() << "remain: " << port->readAll().toHex(' ');
            QThread::msleep(kReopenFlushPauseMs);
        }
        return m_desc->ok;
    default:
        break;
    }
    if (!port || !port->isOpen())
        return CCRT_PortNotOpen;
    if (m_desc->kind == CommCmdKind::SendBuffer) {
        if (m_preDelayMs > 0)
            QThread::msleep(ulong(m_preDelayMs));
        qDebug() << "SendBufferCommCmd::handleCommand";
    }
    return exchange(port, m_desc->failed, expectedReplyLength());
}

CommCmdResultTy CommCmd::exchange(QIODevice* port, CommCmdResultTy failure, int expectedLength)
{
    qDebug() << "handleCommand: i =  " << 0;
    const QByteArray frame = hasValidRequest() ? SyncFrame::buildFrame(m_channel, payload()) : QByteArray();
    if (frame.isEmpty()) {
        qDebug() << m_desc->name << "request not sent: invalid or too long";
        drainInput(port);
        return CCRT_InvalidRequest;
    }
    qDebug() << "buf: " << hexForLog(frame, SyncFrame::kHeaderSize);

    // A late reply to an earlier, timed-out command must not pass for this one's.
    drainInput(port);
    if (port->write(frame) < frame.size()) {
        qDebug() << "failed to write";
        drainInput(port);
        return failure;
    }
    if (!port->waitForBytesWritten(m_timeoutMs)) {
        qDebug() << "failed to write 2";
        drainInput(port);
        return failure;
    }

    SyncReplyAssembler reply;
    SyncReplyAssembler::State state = SyncReplyAssembler::State::NeedMore;
    qint64 remaining = m_timeoutMs;
    const qint64 deadline = qint64(m_timeoutMs) + std::min(m_timeoutMs, kMaxBudgetExtensionMs);
    QElapsedTimer clock;
    clock.start();
    while (remaining >= 1 && clock.elapsed() < deadline) {
        const int step = int(std::min<qint64>({remaining, kReplyRoundMs, deadline - clock.elapsed()}));
        QByteArray bytes = port->readAll();
        if (bytes.isEmpty()) {
            // Charge what the wait really took: it returns early when bytes arrive,
            // and a reply split across rounds must keep the rest of its budget.
            const qint64 before = clock.elapsed();
            port->waitForReadyRead(std::max(step, 1));
            remaining -= std::max<qint64>(1, clock.elapsed() - before);
            bytes = port->readAll();
        }
        state = reply.append(bytes);
        if (state != SyncReplyAssembler::State::NeedMore)
            break;
        if (!bytes.isEmpty())
            remaining += kRoundExtensionMs;
    }

    CommCmdResultTy result = failure;
    switch (state) {
    case SyncReplyAssembler::State::UnknownCommand:
        qDebug() << "UnkownCommand";
        result = resultForReply(1, reply.frame(), SyncFrame::kHeaderSize);
        break;
    case SyncReplyAssembler::State::Complete:
        qDebug() << "reply: " << reply.frame().toHex(' ') << "at least" << expectedLength << "data bytes wanted";
        if (m_postDelayMs > 0)
            QThread::msleep(ulong(m_postDelayMs));
        qDebug() << "recved";
        result = resultForReply(0, reply.frame(), SyncFrame::kHeaderSize);
        break;
    case SyncReplyAssembler::State::BadChecksum:
        qDebug() << "Invalid Reply Checksum";
        result = CCRT_InvalidReplyChecksum;
        break;
    case SyncReplyAssembler::State::NeedMore:
        qDebug() << "command wait reply timeout-ed";
        break;
    }
    drainInput(port);
    return result;
}
