/*
 * Drives a simulated device from the caller's thread while a worker object does the link I/O on a
 * thread of its own. Both sides share one DeviceCore: state, faults and recorded requests are read
 * and changed directly under its mutex, whereas whatever touches the link is queued to the worker,
 * either waited for with runOnLink() or left to run with postToLink(). The worker exists only
 * between start() and stop(), so link calls outside that span do nothing, while state, faults and
 * recordings stay usable throughout.
 */
#include "devsim/SimulatedDevice.h"

#include "devsim/DeviceLinkWorker.h"
#include "devsim/DeviceProfile.h"
#include "devsim/DeviceStreams.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/ioctl.h>
#include <unistd.h>

namespace devsim {

namespace {

// The kernel's termios2, which carries the real rate also for non-standard speeds.
struct KernelTermios2
{
    // The field order and sizes must match the kernel's: the ioctl copies straight into this
    // struct, and its request number encodes the size, here 16 + 1 + 19 + 8 = 44 bytes.
    unsigned int c_iflag;
    unsigned int c_oflag;
    unsigned int c_cflag;
    unsigned int c_lflag;
    unsigned char c_line;
    unsigned char c_cc[19];
    unsigned int c_ispeed;
    unsigned int c_ospeed;
};

QString uniqueName()
{
    // The process id separates parallel test programs, the counter separates devices within one
    // program, and the random part covers a process id that is used again while an old name is
    // still around.
    static QAtomicInt counter;
    return QStringLiteral("sonark-devsim-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

constexpr int kJoinMs = 5000;
// Babble and ping have separate slots so that switching one off leaves the other alone. stop() has
// to clear each slot used here.
constexpr int kBabbleSlot = 0;
constexpr int kPingSlot = 1;

} // namespace

SimulatedDevice::SimulatedDevice(Transport transport, const QString& profile, const QString& linkPath)
    : m_transport(transport), m_core(std::make_shared<DeviceCore>())
{
    m_core->clock.start();
    if (!DeviceProfile::apply(profile, m_core->state))
        DeviceProfile::apply(QStringLiteral("standard"), m_core->state);
    // Only names are settled here and nothing is opened, so stablePortPath() and serverName() can
    // be read before start(). They also stay the same through stop() and a second start().
    const QString name = uniqueName();
    if (transport == Transport::Proxy) {
        m_serverName = name;
    } else if (!linkPath.isEmpty()) {
        // Made absolute now, so that a later change of the working directory does not move the
        // link.
        m_linkPath = QFileInfo(linkPath).absoluteFilePath();
    } else {
        m_dir = std::make_unique<QTemporaryDir>();
        m_linkPath = m_dir->filePath(name);
    }
}

SimulatedDevice::~SimulatedDevice()
{
    stop();
}

bool SimulatedDevice::start(QString* error)
{
    // A second start() reports success and changes nothing; in particular it does not plug an
    // unplugged device back in. That is what replug() is for.
    if (m_thread)
        return true;
    // The directory was created in the constructor, which has no way to report a failure, so it is
    // checked here.
    if (m_dir && !m_dir->isValid()) {
        if (error)
            *error = QStringLiteral("no temporary directory for the port link");
        return false;
    }
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("devsim-link"));
    // No parent is passed: Qt refuses to move an object that has one to another thread. The worker
    // is therefore owned by hand and deleted in stop().
    m_worker = new DeviceLinkWorker(m_transport, m_core, m_transport == Transport::Proxy ? m_serverName : m_linkPath);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    // Shared rather than a local captured by reference: if runOnLink() gives up waiting, the
    // queued call may still run later and write its result after this function has returned.
    auto result = std::make_shared<QPair<bool, QString>>(false, QString());
    const bool ran = runOnLink([result](DeviceLinkWorker& w) { result->first = w.plug(&result->second); });
    if (!ran || !result->first) {
        if (error)
            *error = ran ? result->second : QStringLiteral("link thread did not answer");
        // Takes down the thread and worker again, so that a failed start leaves the device as if
        // never started and start() can be retried.
        stop();
        return false;
    }
    return true;
}

void SimulatedDevice::stop()
{
    if (!m_thread)
        return;
    // This has to come before quit(), because the queued call needs the link's event loop to run
    // it. Timers may only be stopped on the thread they live on, which is why the slots are
    // cleared there.
    runOnLink([](DeviceLinkWorker& w) {
        w.setRepeating(kBabbleSlot, false, QByteArray(), 0);
        w.setRepeating(kPingSlot, false, QByteArray(), 0);
        w.setAutoStream(false, 0);
        w.unplug();
        // Pending delayed replies are timers owned by the worker: end them on their thread.
        qDeleteAll(w.findChildren<QTimer*>());
    });
    m_thread->quit();
    m_thread->wait(kJoinMs);
    delete m_worker;
    m_worker = nullptr;
    m_thread.reset();
    // unlink() removes the link itself and not what it points to. The proxy has an empty path and
    // skips this, and a device that was never started returned above without touching the path.
    if (!m_linkPath.isEmpty())
        ::unlink(QFile::encodeName(m_linkPath).constData());
}

bool SimulatedDevice::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool SimulatedDevice::runOnLink(const std::function<void(DeviceLinkWorker&)>& fn, int timeoutMs) const
{
    if (!m_worker)
        return false;
    // Already on the link thread: queueing and then waiting would block the very event loop that
    // has to run fn, until the timeout. So it is called directly.
    if (QThread::currentThread() == m_thread.get()) {
        fn(*m_worker);
        return true;
    }
    // The semaphore is shared with the queued call, which may outlive this wait. False means only
    // that fn had not finished in time; it is not cancelled, so fn must own whatever it captures.
    auto done = std::make_shared<QSemaphore>();
    DeviceLinkWorker* w = m_worker;
    QMetaObject::invokeMethod(
        w, [w, fn, done] {
            fn(*w);
            done->release();
        },
        Qt::QueuedConnection);
    return done->tryAcquire(1, timeoutMs);
}

void SimulatedDevice::postToLink(const std::function<void(DeviceLinkWorker&)>& fn) const
{
    if (!m_worker)
        return;
    DeviceLinkWorker* w = m_worker;
    // Queued calls run in the order they were posted, so pushed packets keep their order. A later
    // runOnLink() from the same thread also returns only after they have run, unless it times out.
    // A push function that returns true has handed its packet over, not necessarily sent it.
    QMetaObject::invokeMethod(w, [w, fn] { fn(*w); }, Qt::QueuedConnection);
}

QString SimulatedDevice::portPath() const
{
    auto path = std::make_shared<QString>();
    runOnLink([path](DeviceLinkWorker& w) { *path = w.portPath(); });
    return *path;
}

QString SimulatedDevice::endpoint() const
{
    return m_transport == Transport::Proxy ? m_serverName : portPath();
}

int SimulatedDevice::baudRate() const
{
    QMutexLocker lock(&m_core->mutex);
    if (m_core->slaveFd < 0)
        return -1;
    // c_ospeed holds the rate as a plain number, so a non-standard speed reads back as it was set
    // instead of as one of the B constants.
    KernelTermios2 t{};
    if (::ioctl(m_core->slaveFd, _IOR('T', 0x2A, KernelTermios2), &t) != 0)
        return -1;
    return int(t.c_ospeed);
}

void SimulatedDevice::editState(const std::function<void(DeviceState&)>& edit)
{
    // edit runs with the core's mutex held, so it must work on the reference it gets and not call
    // back into methods that lock, such as state() or injectFault().
    QMutexLocker lock(&m_core->mutex);
    edit(m_core->state);
}

DeviceState SimulatedDevice::state() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->state;
}

ChannelState SimulatedDevice::channelState(int channel) const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->state.channelCopy(channel);
}

bool SimulatedDevice::applyProfile(const QString& name)
{
    QMutexLocker lock(&m_core->mutex);
    // Unlike the constructor, this does not fall back to "standard": an unknown name is reported
    // as false.
    return DeviceProfile::apply(name, m_core->state);
}

void SimulatedDevice::injectFault(const DeviceFault& fault)
{
    QMutexLocker lock(&m_core->mutex);
    m_core->faults.append(fault);
}

void SimulatedDevice::clearFaults()
{
    QMutexLocker lock(&m_core->mutex);
    m_core->faults.clear();
}

QVector<DeviceFault> SimulatedDevice::pendingFaults() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->faults;
}

void SimulatedDevice::setAnswerBadFramesWithEr(bool on)
{
    QMutexLocker lock(&m_core->mutex);
    m_core->answerBadFramesWithEr = on;
}

void SimulatedDevice::setReplayResentFrames(bool on)
{
    QMutexLocker lock(&m_core->mutex);
    m_core->replayResentFrames = on;
}

void SimulatedDevice::setBabble(bool on, const QByteArray& pattern, int intervalMs)
{
    // The length is given because the pattern begins with a zero byte; read as a C string it would
    // be empty.
    const QByteArray bytes = pattern.isEmpty() ? QByteArray("\x00\x55\xAA\xFF", 4) : pattern;
    runOnLink([=](DeviceLinkWorker& w) { w.setRepeating(kBabbleSlot, on, bytes, intervalMs); });
}

void SimulatedDevice::setPeriodicPing(bool on, int intervalMs)
{
    if (m_transport == Transport::Sync)
        return;
    // The ping is framed once and the same bytes are repeated. The synchronous link has no ping,
    // so the call is ignored there.
    const QByteArray ping = DeviceFraming(m_transport).packet(m_transport == Transport::Proxy ? 3 : 2, 0, QByteArray());
    runOnLink([=](DeviceLinkWorker& w) { w.setRepeating(kPingSlot, on, ping, intervalMs); });
}

void SimulatedDevice::requestResend()
{
    QMutexLocker lock(&m_core->mutex);
    m_core->state.reboot();
}

bool SimulatedDevice::unplug()
{
    return runOnLink([](DeviceLinkWorker& w) { w.unplug(); });
}

bool SimulatedDevice::replug(QString* error)
{
    auto result = std::make_shared<QPair<bool, QString>>(false, QString());
    const bool ran = runOnLink([result](DeviceLinkWorker& w) { result->first = w.plug(&result->second); });
    if (error && !result->first)
        *error = ran ? result->second : QStringLiteral("link thread did not answer");
    return ran && result->first;
}

bool SimulatedDevice::isPlugged() const
{
    auto plugged = std::make_shared<bool>(false);
    runOnLink([plugged](DeviceLinkWorker& w) { *plugged = w.isPlugged(); });
    return *plugged;
}

bool SimulatedDevice::streamsTravel() const
{
    return m_transport == Transport::Async || m_transport == Transport::Bluetooth;
}

bool SimulatedDevice::pushLog(const QByteArray& text)
{
    if (!streamsTravel())
        return false;
    pushPacket(1, text);
    return true;
}

bool SimulatedDevice::pushPing()
{
    if (m_transport == Transport::Sync)
        return false;
    // Proxy: kind 3, which the tool reads and skips.
    pushPacket(m_transport == Transport::Proxy ? 3 : 2, QByteArray());
    return true;
}

bool SimulatedDevice::pushKeyEvent(qint32 key, quint32 word0)
{
    if (!streamsTravel())
        return false;
    pushPacket(10, DeviceStreams::keyEvent(key, word0));
    return true;
}

bool SimulatedDevice::setKeyTouched(bool touched)
{
    bool changed = false;
    // Comparing and writing under one lock means two callers cannot both see the same change. The
    // event is sent after the lock is released, and only for a real change: true, true, false
    // gives one touch event and one release event.
    editState([&changed, touched](DeviceState& s) {
        ChannelState& key = s.channel(kTouchKeyChannel);
        changed = key.keyTouched != touched;
        key.keyTouched = touched;
    });
    if (!changed)
        return true;
    return pushKeyEvent(touched ? kKeyTouch : kKeyRelease);
}

bool SimulatedDevice::isKeyTouched() const
{
    return channelState(kTouchKeyChannel).keyTouched;
}

bool SimulatedDevice::pushRaw(int stream, const QByteArray& data, int maxChunk)
{
    if (!streamsTravel() || stream < 0 || stream > 7)
        return false;
    // Streams 0 to 7 map to packet channels 16 to 23, so stream 3 travels on channel 19.
    pushPacket(quint32(16 + stream), data, maxChunk);
    return true;
}

bool SimulatedDevice::pushRecordPackages(int stream, const QVector<qint32>& seqs, int packageLength, int maxChunk)
{
    if (!streamsTravel() || stream < 0 || stream > 7)
        return false;
    // Each package starts a packet, as the firmware sends them.
    for (qint32 s : seqs)
        pushPacket(quint32(16 + stream), DeviceStreams::recordPackage(s, packageLength), maxChunk);
    return true;
}

bool SimulatedDevice::pushVarLenPackage(int stream, quint32 position, const QByteArray& audio, int maxChunk)
{
    return pushRaw(stream, DeviceStreams::varLenPackage(position, audio), maxChunk);
}

void SimulatedDevice::pushPacket(quint32 channel, const QByteArray& data, int maxChunk)
{
    postToLink([=](DeviceLinkWorker& w) { w.sendPacket(channel, data, maxChunk); });
}

void SimulatedDevice::pushBytes(const QByteArray& bytes)
{
    postToLink([=](DeviceLinkWorker& w) { w.sendBytes(bytes); });
}

void SimulatedDevice::setAutoStream(bool on, int intervalMs)
{
    runOnLink([=](DeviceLinkWorker& w) { w.setAutoStream(on, intervalMs); });
}

QVector<RecordedRequest> SimulatedDevice::requests() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->requests;
}

QVector<QByteArray> SimulatedDevice::payloads() const
{
    QMutexLocker lock(&m_core->mutex);
    QVector<QByteArray> out;
    for (const RecordedRequest& r : m_core->requests)
        out.append(r.payload);
    return out;
}

void SimulatedDevice::clearRequests()
{
    QMutexLocker lock(&m_core->mutex);
    // Both lists are emptied together, so the counts that waitForRequests() and waitForRejected()
    // compare with start again from zero.
    m_core->requests.clear();
    m_core->rejected.clear();
}

bool SimulatedDevice::waitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    // One deadline covers the whole wait, so wake-ups that do not satisfy done() cannot stretch
    // it. The mutex is released while waiting and held whenever done() runs; done() is tried on
    // entry, after each wake-up and once more at the timeout, which catches a change that arrives
    // just then.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_core->mutex);
    while (!done()) {
        if (!m_core->changed.wait(&m_core->mutex, deadline))
            return done();
    }
    return true;
}

bool SimulatedDevice::waitForRequests(int count, int timeoutMs) const
{
    // count is the total since the last clearRequests(), not the number of new requests: with 3
    // already recorded, waiting for the next one takes a count of 4.
    return waitUntil([this, count] { return m_core->requests.size() >= count; }, timeoutMs);
}

QStringList SimulatedDevice::rejectedFrames() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->rejected;
}

bool SimulatedDevice::waitForRejected(int count, int timeoutMs) const
{
    return waitUntil([this, count] { return m_core->rejected.size() >= count; }, timeoutMs);
}

bool SimulatedDevice::waitFor(const std::function<bool(const DeviceState&, const QVector<RecordedRequest>&)>& done,
                              int timeoutMs) const
{
    // The predicate sees the live state and list, not copies, and runs under the core's mutex. It
    // must use its arguments and not call state() or requests(), which would lock again.
    return waitUntil([this, &done] { return done(m_core->state, m_core->requests); }, timeoutMs);
}

} // namespace devsim
