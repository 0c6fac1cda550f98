/*
 * Runs one end of a simulated device link, over a pseudo-terminal or, for the proxy transport, a
 * local socket server. Incoming bytes gather in a buffer, processInput() splits them,
 * handleRequest() records and executes each request under the core's mutex, and deliver() sends
 * the framed answer at once, later or in pieces. Replies, unsolicited packets and timed streams
 * all end in writeNow(), which puts held bytes first. Timers are children of the worker and run on
 * its thread; the mutex guards only what lives in the shared core.
 */
#include "devsim/DeviceLinkWorker.h"

#include "devsim/DeviceBytes.h"
#include "devsim/DeviceCore.h"
#include "devsim/DeviceStreams.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace devsim {

namespace {

constexpr int kMaxPendingOutput = 4 * 1024 * 1024; // a babbling link nobody reads stops growing here
constexpr int kMaxSplitsPerRead = 10000;           // caps the splitter loop per read
constexpr int kRecordChunk = 200;                  // raw packets carry at most this much
constexpr int kTouchChannel = 10;
constexpr int kVarLenChannel = 19;
constexpr int kMicChannel = 32;

// Touch readings, 32 samples per packet: a baseline with a small ripple, and 300 lower
// while a finger is on the key, as a capacitive key reads.
constexpr quint16 kTouchBaseline = 2000;
constexpr quint16 kTouchDepth = 300;
constexpr quint32 kTouchRipple = 8;
// A Bluetooth packet has no start mark: what is left of one after this pause is dropped,
// so that bytes of another framing cannot keep the splitter out of step.
constexpr int kBluetoothIdleDropMs = 250;

// The ripple repeats every 8 samples and 32 is a multiple of 8, so each tick gives the same
// readings: 2000 to 2007 untouched, 1700 to 1707 touched.
QByteArray touchReadings(quint32 tick, bool touched)
{
    const quint16 level = touched ? quint16(kTouchBaseline - kTouchDepth) : kTouchBaseline;
    QVector<quint16> samples;
    for (int i = 0; i < 32; ++i)
        samples.append(quint16(level + ((tick * 32 + quint32(i)) % kTouchRipple)));
    return DeviceStreams::touchSamples(samples);
}

} // namespace

DeviceLinkWorker::DeviceLinkWorker(Transport transport, std::shared_ptr<DeviceCore> core, QString endpoint)
    : m_transport(transport), m_framing(transport), m_core(std::move(core)), m_endpoint(std::move(endpoint))
{
}

// The worker holds a share of the core, so its mutex still exists when closePty() locks it here.
DeviceLinkWorker::~DeviceLinkWorker()
{
    unplug();
}

// Plugging twice is harmless: the second call changes nothing and reports success. After a failure
// the worker counts as unplugged, so plug() can be tried again.
bool DeviceLinkWorker::plug(QString* error)
{
    if (isPlugged())
        return true;
    if (m_transport != Transport::Proxy)
        return openPty(error);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that ended abruptly would make listen() fail with the
    // address in use.
    QLocalServer::removeServer(m_endpoint);
    if (!m_server->listen(m_endpoint)) {
        if (error)
            *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &DeviceLinkWorker::onNewConnection);
    return true;
}

bool DeviceLinkWorker::isPlugged() const
{
    return m_master >= 0 || m_server != nullptr;
}

// Every failure after the first step goes through fail(), which undoes what was opened so far, so
// the method ends either fully plugged or fully closed.
bool DeviceLinkWorker::openPty(QString* error)
{
    auto fail = [&](const char* what) {
        // The message is built before closePty(), whose system calls may overwrite errno.
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        closePty();
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return fail("grantpt/unlockpt");
    char name[256] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    // Keeping a slave open means the master never sees a hang-up while the tool has its port
    // closed, and the line keeps its settings between the tool's opens.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open slave");
    termios tio{};
    if (tcgetattr(m_slave, &tio) != 0)
        return fail("tcgetattr");
    // Raw mode turns off echo, line buffering and character translation, which would send requests
    // back to the worker and alter binary frames.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    if (tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    // onMasterReadable() reads until nothing is left and flushPty() writes until the buffer is
    // full; on a blocking descriptor both would hang the thread.
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    m_portPath = QString::fromLocal8Bit(name);

    // The stable path survives a replug: point it at the new slave atomically.
    const QByteArray link = QFile::encodeName(m_endpoint);
    const QByteArray tmp = link + ".new";
    ::unlink(tmp.constData());
    // rename() replaces an existing link in one step, so someone opening the path finds either the
    // old target or the new one, not a gap.
    if (::symlink(name, tmp.constData()) != 0 || ::rename(tmp.constData(), link.constData()) != 0)
        return fail("symlink");

    {
        QMutexLocker lock(&m_core->mutex);
        m_core->slaveFd = m_slave;
    }
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &DeviceLinkWorker::onMasterReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // A terminal with room in its buffer is writable nearly all the time, so an enabled notifier
    // would fire without pause. flushPty() turns it on only while output is left over.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &DeviceLinkWorker::onMasterWritable);
    return true;
}

// Also cleans up after a half-finished openPty(), so each member may still be unset. The notifiers
// go before the descriptors they watch are closed.
void DeviceLinkWorker::closePty()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    {
        // Withdrawn under the lock before the close, so a thread reading slaveFd under the same
        // mutex does not pick up a closed descriptor.
        QMutexLocker lock(&m_core->mutex);
        m_core->slaveFd = -1;
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    // An unplugged device has no port: a stale link would lead a reopen to
    // whatever pty the kernel hands out next under the same number.
    if (!m_endpoint.isEmpty())
        ::unlink(QFile::encodeName(m_endpoint).constData());
    m_rx.clear();
    m_tx.clear();
    m_held.clear();
    m_portPath.clear();
}

// Repeating and stream timers are left running. On a pty link their output is discarded in
// writeNow() until the next plug().
void DeviceLinkWorker::unplug()
{
    if (m_transport != Transport::Proxy) {
        closePty();
        return;
    }
    // The sockets are the server's children and go with it.
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        // abort() can emit disconnected, whose handler removes the socket from m_clients and would
        // upset this loop, so the connections are cut first.
        it.key()->disconnect(this);
        it.key()->abort();
    }
    m_clients.clear();
    m_replyTo = nullptr;
    m_held.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

// Drains the master before splitting, so a request that arrived over several reads is seen in one
// piece.
void DeviceLinkWorker::onMasterReadable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_rx.append(buf, int(n));
            continue;
        }
        break; // EAGAIN, or EIO while no slave is open (cannot happen while ours is kept)
    }
    processInput(m_rx);
    if (m_transport != Transport::Bluetooth)
        return;
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer, &QTimer::timeout, this, &DeviceLinkWorker::dropIncompleteInput);
    }
    // Each read that leaves a partial packet restarts the pause, so a slow sender is cut off only
    // after 250 ms of silence, not 250 ms after the first byte.
    if (m_rx.isEmpty())
        m_idleTimer->stop();
    else
        m_idleTimer->start(kBluetoothIdleDropMs);
}

void DeviceLinkWorker::dropIncompleteInput()
{
    // closePty() empties m_rx without stopping the timer, so it may fire with nothing to drop.
    if (m_rx.isEmpty())
        return;
    QMutexLocker lock(&m_core->mutex);
    m_core->rejected.append(QStringLiteral("%1 bytes of an incomplete packet dropped after a pause").arg(m_rx.size()));
    m_rx.clear();
    m_core->changed.wakeAll();
}

// One signal may stand for several waiting connections, hence the loop. Each client gets its own
// buffer, so partial requests from two clients do not mix.
void DeviceLinkWorker::onNewConnection()
{
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        m_clients.insert(s, QByteArray());
        connect(s, &QLocalSocket::readyRead, this, [this, s] { onSocketReadable(s); });
        // Clearing m_replyTo keeps later writes off a dead socket. The socket is still emitting
        // this signal, so it is deleted later rather than here.
        connect(s, &QLocalSocket::disconnected, this, [this, s] {
            m_clients.remove(s);
            if (m_replyTo == s)
                m_replyTo = nullptr;
            s->deleteLater();
        });
    }
    // An empty write is enough to flush, since writeNow() puts the held bytes in front of whatever
    // it is given.
    if (!m_held.isEmpty() && !m_clients.isEmpty())
        writeNow(QByteArray());
}

void DeviceLinkWorker::onSocketReadable(QLocalSocket* socket)
{
    if (!m_clients.contains(socket))
        return;
    m_clients[socket].append(socket->readAll());
    // Set before splitting, because the answers written during processInput() go to this client.
    m_replyTo = socket;
    processInput(m_clients[socket]);
}

// Request and Bad both shorten the buffer, so the loop moves on each time. If the cap is reached,
// the rest stays in the buffer until more input arrives.
void DeviceLinkWorker::processInput(QByteArray& buffer)
{
    for (int i = 0; i < kMaxSplitsPerRead && !buffer.isEmpty(); ++i) {
        const DeviceFraming::Result r = m_framing.next(buffer);
        if (r.step == DeviceFraming::Step::NeedMore)
            return;
        if (r.step == DeviceFraming::Step::Request) {
            handleRequest(r.request);
            continue;
        }
        bool answerEr = false;
        {
            QMutexLocker lock(&m_core->mutex);
            m_core->rejected.append(r.error);
            // Depends on the wording in DeviceFraming: "bad crc" matches, while "bad header check"
            // and the length errors do not. Changing those texts changes which frames get an
            // answer.
            answerEr = m_core->answerBadFramesWithEr && r.error.contains(QLatin1String("crc"));
            m_core->changed.wakeAll();
        }
        // Nothing of the rejected frame is used, so the answer carries channel 0 and sequence
        // number 0.
        if (answerEr)
            writeNow(m_framing.reply(DeviceRequest{}, DeviceState::er()));
    }
}

// Works in two stages: under the lock it records the request and settles the answer data, then
// without the lock it frames the data, applies the faults to the bytes and passes them to
// deliver(). The request is recorded before any fault is looked at, so even one that gets no reply
// shows up in the core.
void DeviceLinkWorker::handleRequest(const DeviceRequest& request)
{
    QVector<DeviceFault> faults;
    QByteArray data;
    bool lost = false;
    {
        QMutexLocker lock(&m_core->mutex);
        RecordedRequest rec;
        rec.transport = m_transport;
        rec.channel = request.channel;
        rec.seq = request.seq;
        rec.payload = request.payload;
        rec.msecs = m_core->clock.elapsed();
        m_core->requests.append(rec);
        m_core->changed.wakeAll();

        faults = m_core->takeFaults(request.payload);
        bool replaced = false;
        bool replyLost = false;
        for (const DeviceFault& f : faults) {
            if (f.kind == DeviceFault::Kind::NoReply)
                lost = true;
            if (f.kind == DeviceFault::Kind::ReplyLost)
                replyLost = true;
            // The first fault that supplies an answer wins: with AnswerFail before AnswerEr, the
            // data is fail(). The loop still runs to the end so that a later NoReply or ReplyLost
            // is noticed.
            if (replaced)
                continue;
            replaced = true;
            if (f.kind == DeviceFault::Kind::AnswerEr)
                data = DeviceState::er();
            else if (f.kind == DeviceFault::Kind::AnswerFail)
                data = DeviceState::fail();
            else if (f.kind == DeviceFault::Kind::AnswerData)
                data = f.bytes;
            else
                replaced = false;
        }
        // NoReply acts as if the request had not reached the device: it leaves before execute(),
        // so the state and the remembered answer do not change.
        if (lost)
            return;
        // A request counts as a re-send only if sequence number, channel and payload all equal
        // those of the last executed one. It then gets the old answer without a second execution,
        // so a write does not take effect twice.
        const bool resent = m_core->replayResentFrames && m_haveLast && m_lastRequest.seq == request.seq
                            && m_lastRequest.channel == request.channel && m_lastRequest.payload == request.payload;
        if (!replaced && resent) {
            data = m_lastAnswer;
        } else if (!replaced) {
            if (const int slow = m_core->state.slowWriteDelayMs(request.payload))
                faults.append(DeviceFault::late(slow));
            data = m_core->state.execute(request.channel, request.payload);
            // Only executed requests are remembered. An answer supplied by a fault does not
            // replace the stored one.
            m_haveLast = true;
            m_lastRequest = request;
            m_lastAnswer = data;
        }
        // Unlike NoReply, this comes after execution: the state has changed and the answer is
        // stored, so with replayResentFrames on, a re-send is answered from m_lastAnswer.
        if (replyLost)
            return;
    }
    // Without this, 254 bytes on an async link would wrap the length byte to 0. The stored answer
    // keeps its full size, so a replay passes this check again.
    if (data.size() > m_framing.maxData())
        data = DeviceState::er();
    QByteArray frame = m_framing.reply(request, data);
    // Damage comes first, because the checksum offsets count from the start of the frame and would
    // miss once anything is put in front.
    for (const DeviceFault& f : faults) {
        switch (f.kind) {
        case DeviceFault::Kind::BadChecksum: frame = m_framing.withBadChecksum(frame); break;
        case DeviceFault::Kind::BadHeaderCheck: frame = m_framing.withBadHeaderCheck(frame); break;
        default: break;
        }
    }
    for (const DeviceFault& f : faults) {
        if (f.kind == DeviceFault::Kind::WrongSeqFirst) {
            DeviceRequest other = request;
            // The number wraps from 255 to 0. Sync and proxy replies carry no sequence number, so
            // there the extra frame simply repeats the answer, without any checksum damage.
            other.seq = quint8(request.seq + 1);
            frame.prepend(m_framing.reply(other, data));
        }
    }
    // Comes last so that the extra bytes surround everything, including a frame added for
    // WrongSeqFirst.
    for (const DeviceFault& f : faults) {
        if (f.kind == DeviceFault::Kind::GarbagePrefix)
            frame.prepend(f.bytes);
        else if (f.kind == DeviceFault::Kind::TrailingBytes)
            frame.append(f.bytes);
    }
    deliver(frame, faults);
}

// Several LateReply delays add up, while the last SplitReply sets chunk size and gap. A frame cut
// into three pieces with a delay of 100 and a gap of 20 goes out at 100, 120 and 140 ms.
void DeviceLinkWorker::deliver(QByteArray frame, const QVector<DeviceFault>& faults)
{
    int delay = 0;
    int chunk = frame.size();
    int gap = 0;
    bool merge = false;
    for (const DeviceFault& f : faults) {
        if (f.kind == DeviceFault::Kind::LateReply)
            delay += f.delayMs;
        else if (f.kind == DeviceFault::Kind::SplitReply) {
            chunk = qMax(1, f.chunkSize);
            gap = qMax(0, f.delayMs);
        } else if (f.kind == DeviceFault::Kind::MergeWithNext) {
            merge = true;
        }
    }
    // The frame waits in m_held for the next writeNow() from any source, a stream or repeater
    // included. Delay and split faults on the same request have no effect then.
    if (merge) {
        m_held.append(frame);
        return;
    }
    const QVector<QByteArray> pieces = DeviceStreams::chunks(frame, chunk);
    QLocalSocket* target = m_replyTo;
    for (int i = 0; i < pieces.size(); ++i) {
        const int at = delay + i * gap;
        const QByteArray piece = pieces[i];
        if (at == 0) {
            writeNow(piece);
            continue;
        }
        // An owned timer, so that stopping the device can end pending replies on this thread.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, piece, target, timer] {
            timer->deleteLater();
            // A reply meant for a client that has gone away is dropped with it.
            if (m_transport == Transport::Proxy && !m_clients.contains(target))
                return;
            // Another client may have sent a request while the timer ran, so the original
            // addressee is put back before writing.
            m_replyTo = target;
            writeNow(piece);
        });
        timer->start(at);
    }
}

// On the proxy the bytes go to the client that asked last; if there is none, they are held while
// nobody is connected or sent to all clients. On a pty they join the output queue.
void DeviceLinkWorker::writeNow(const QByteArray& bytes)
{
    QByteArray out = m_held + bytes;
    m_held.clear();
    if (m_transport == Transport::Proxy) {
        if (m_replyTo && m_clients.contains(m_replyTo)) {
            m_replyTo->write(out);
            m_replyTo->flush();
        } else if (m_clients.isEmpty()) {
            // Like bytes in a pty buffer, they wait for the tool to connect.
            m_held = out;
        } else {
            for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
                it.key()->write(out);
                it.key()->flush();
            }
        }
        return;
    }
    if (m_master < 0)
        return;
    // Output that would pass the limit is dropped as a whole instead of being cut, so the queue
    // does not end in part of a frame. Held bytes joined to it are lost too.
    if (m_tx.size() + out.size() > kMaxPendingOutput)
        return;
    m_tx.append(out);
    flushPty();
}

// A short or refused write is normal on the non-blocking master. What remains stays in m_tx, and
// the write notifier calls back when there is room.
void DeviceLinkWorker::flushPty()
{
    while (!m_tx.isEmpty()) {
        const ssize_t n = ::write(m_master, m_tx.constData(), size_t(m_tx.size()));
        if (n <= 0)
            break;
        m_tx.remove(0, int(n));
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_tx.isEmpty());
}

void DeviceLinkWorker::onMasterWritable()
{
    flushPty();
}

void DeviceLinkWorker::sendBytes(const QByteArray& bytes)
{
    writeNow(bytes);
}

// The chunk size is forced into what one packet can carry: a maxChunk of 1000 becomes 253 on
// async. Empty data still sends one packet, and the sequence number is 0 throughout.
void DeviceLinkWorker::sendPacket(quint32 channel, const QByteArray& data, int maxChunk)
{
    const int size = qBound(1, maxChunk, m_framing.maxData());
    if (data.isEmpty()) {
        writeNow(m_framing.packet(channel, 0, data));
        return;
    }
    for (const QByteArray& piece : DeviceStreams::chunks(data, size))
        writeNow(m_framing.packet(channel, 0, piece));
}

// The old timer of the slot is removed first in every case, so a second call replaces the bytes
// and interval instead of adding another writer. take() yields null for an unused slot, which
// delete accepts.
void DeviceLinkWorker::setRepeating(int slot, bool on, const QByteArray& bytes, int intervalMs)
{
    delete m_repeaters.take(slot);
    if (!on || bytes.isEmpty())
        return;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, bytes] { writeNow(bytes); });
    // An interval of 0 would make the timer fire on every pass of the event loop, so 1 ms is the
    // minimum.
    timer->start(qMax(1, intervalMs));
    m_repeaters.insert(slot, timer);
}

// Stream counters are kept when the timer is removed, so switching off and on continues the
// numbering unless a stream was started anew in between.
void DeviceLinkWorker::setAutoStream(bool on, int intervalMs)
{
    delete m_streamTimer;
    m_streamTimer = nullptr;
    if (!on)
        return;
    m_streamTimer = new QTimer(this);
    connect(m_streamTimer, &QTimer::timeout, this, &DeviceLinkWorker::autoStreamTick);
    m_streamTimer->start(qMax(1, intervalMs));
}

// Builds one package for each active stream while holding the lock and sends them after releasing
// it, so other users of the core do not wait for writes to the link.
void DeviceLinkWorker::autoStreamTick()
{
    // Raw streams exist only on the asynchronous and Bluetooth links.
    if (m_transport != Transport::Async && m_transport != Transport::Bluetooth)
        return;
    struct Out { int index; QByteArray data; };
    QVector<Out> out;
    {
        QMutexLocker lock(&m_core->mutex);
        for (int ch : m_core->state.channels()) {
            const ChannelState& s = m_core->state.channel(ch);
            QSet<int> active = s.recording;
            // The microphone test and the speaker scan stream every record channel while
            // they run.
            for (quint32 i = 0; (s.mic.running || s.mic.scanning) && i < s.recordCount; ++i)
                active.insert(int(i));
            for (int index : active) {
                // Stream i travels on packet channel 16 + i, and only indexes 0 to 7 are streamed.
                if (index < 0 || index > 7)
                    continue;
                const QPair<int, int> key = qMakePair(ch, index);
                // Each start begins the stream again, as the firmware's counters do.
                const quint32 start = s.streamStarts.value(index);
                // A start count that differs from the remembered one, say 2 after 1, means the
                // stream was started again even if no tick fell in between, so sequence and
                // position return to 0.
                if (!m_streamStart.contains(key) || m_streamStart.value(key) != start) {
                    m_streamStart[key] = start;
                    m_streamSeq[key] = 0;
                    m_streamPosition[key] = 0;
                }
                if (ch == kTouchChannel) {
                    out.append({index, touchReadings(m_streamPosition[qMakePair(ch, index)]++, s.keyTouched)});
                } else if (ch == kVarLenChannel) {
                    quint32& pos = m_streamPosition[qMakePair(ch, index)];
                    // Of the 260 bytes asked for, the first four are cut off, leaving 256. The
                    // position therefore grows by 256 a tick and pos / 256 counts 0, 1, 2 and so
                    // on.
                    const QByteArray audio = DeviceStreams::recordPackage(qint32(pos / 256), 260).mid(4);
                    out.append({index, DeviceStreams::varLenPackage(pos, audio)});
                    pos += quint32(audio.size());
                } else if (index < s.packageLengths.size()) {
                    qint32& seq = m_streamSeq[qMakePair(ch, index)];
                    // The microphone stream interleaves the channels its information announces.
                    const int channels = ch == kMicChannel ? qMax(1, int(s.mic.channelCount)) : 1;
                    out.append({index, DeviceStreams::recordPackage(seq, int(s.packageLengths[index]), channels)});
                    // Adding as unsigned lets the number wrap from 2147483647 to the lowest
                    // negative value; overflow in signed arithmetic would be undefined.
                    seq = qint32(quint32(seq) + 1);
                }
            }
        }
    }
    for (const Out& o : out)
        sendPacket(quint32(16 + o.index), o.data, kRecordChunk);
}

} // namespace devsim
