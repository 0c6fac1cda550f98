/*
 * Takes an unattended recording through three timers: a deadline for the start, the duration, and
 * a poll that waits for the stop command to leave. configure() starts the deadline,
 * recordingStarted() replaces it with the duration, and recordingStopped() polls until finished()
 * can be emitted. Both endings set m_done first, so a run reports its exit code once.
 */
#include "record/AutoRecordRun.h"

#include "comm/CommTiming.h"
#include "model/GlobalModel.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kStopWaitMarginMs = 1000;
// Commands before the recording runs (count, a package length, start), plus one for the
// query's retry pauses.
constexpr int kStartWaitSteps = 4;
} // namespace

AutoRecordRun::AutoRecordRun(GlobalModel* model, QObject* parent)
    : QObject(parent), m_model(model), m_durationTimer(new QTimer(this)), m_pollTimer(new QTimer(this)),
      m_startTimer(new QTimer(this))
{
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &AutoRecordRun::startOverdue);
    m_durationTimer->setSingleShot(true);
    connect(m_durationTimer, &QTimer::timeout, this, &AutoRecordRun::stopDue);
    m_pollTimer->setInterval(kPollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &AutoRecordRun::poll);
}

void AutoRecordRun::configure(bool on, int durationMs)
{
    m_on = on;
    m_durationMs = std::max(0, durationMs);
    m_port = m_model ? m_model->portName() : QString();
    // Configuring again before the recording runs restarts the deadline; switching off, or being
    // armed already, stops it.
    if (on && !m_armed)
        m_startTimer->start(startWaitMs());
    else
        m_startTimer->stop();
}

int AutoRecordRun::startWaitMs()
{
    return kStartWaitSteps * stopConfirmWaitMs();
}

void AutoRecordRun::startOverdue()
{
    if (m_armed || m_done || !m_on)
        return;
    const QString msg = tr("automatic recording: the device does not answer on port %1").arg(m_port);
    emit log(msg);
    qWarning().noquote() << msg;
    m_done = true;
    emit finished(1);
}

void AutoRecordRun::recordingStarted()
{
    if (!m_on || m_armed)
        return;
    m_armed = true;
    m_startTimer->stop();
    m_durationTimer->start(m_durationMs);
}

int AutoRecordRun::stopConfirmWaitMs()
{
    // A link's wait is its reply wait times its attempts, the first send plus the resends. If the
    // slowest link has 500 ms and 2 resends, that is 1500 ms, 2500 ms with the margin, and
    // startWaitMs() becomes 10000 ms.
    const CommTiming t = CommTiming::current();
    const int bluetooth = t.bluetoothReplyWaitMs * (t.bluetoothResends + 1);
    const int async = t.asyncReplyWaitMs * (t.asyncResends + 1);
    const int proxy = t.proxyReplyWaitMs * (t.proxyResends + 1);
    return std::max({bluetooth, async, proxy, t.ackWaitMs}) + kStopWaitMarginMs;
}

void AutoRecordRun::recordingStopped(int exitCode, const QString& reason)
{
    if (m_finishing || m_done)
        return;
    m_finishing = true;
    // Stopped early (a lost device, a failed write): the duration has nothing left to stop.
    m_durationTimer->stop();
    m_exitCode = exitCode;
    if (!reason.isEmpty()) {
        emit log(reason);
        qWarning().noquote() << reason;
    }
    m_waited.start();
    // The first poll runs at once; if the stop command has already left, it clears m_finishing and
    // the timer is not needed.
    poll();
    if (m_finishing)
        m_pollTimer->start();
}

bool AutoRecordRun::stopHasLeft() const
{
    // Without a model or an open connection there is nothing to wait for.
    return !m_model || m_model->closed() || (m_model->pendingCommands().empty() && m_model->inFlight() == 0);
}

void AutoRecordRun::poll()
{
    if (!m_finishing)
        return;
    if (!stopHasLeft()) {
        if (m_waited.elapsed() < stopConfirmWaitMs())
            return;
        const QString msg = tr("automatic recording: the device did not take the stop command within %1 ms")
                                .arg(stopConfirmWaitMs());
        emit log(msg);
        qWarning().noquote() << msg;
        // A timeout replaces even a successful exit code, as the device may still be recording.
        m_exitCode = 1;
    }
    // The state is final before the signal, so a slot that calls back finds the run over.
    m_pollTimer->stop();
    m_finishing = false;
    m_done = true;
    emit finished(m_exitCode);
}
