/*
 * Runs the curve fit on its own low-priority thread and hands results back through queued signals.
 * submit() numbers a job, shares it read-only with the worker and posts compute() to the worker's
 * event loop; the worker emits progress and one finished per computed job, and onFinished() passes
 * that on. The shared atomic flag, set by the runner's destructor, makes a running fit stop at its
 * next progress call.
 */
#include "record/MicCurveWorker.h"

#include "comm/ThreadJoin.h"

#include <QDebug>
#include <QThread>

namespace {
constexpr int kJoinStepMs = 10;
constexpr int kJoinMaxMs = 5000; // a stopped fit ends within one progress step
} // namespace

MicCurveWorker::MicCurveWorker(std::shared_ptr<std::atomic_bool> stop)
    : m_stop(std::move(stop))
{
}

void MicCurveWorker::compute(const std::shared_ptr<const MicCurveJob>& job)
{
    MicCurveResult result;
    result.id = job->id;
    // The fit covers the shorter of the two signals: 48000 stimulus and 47000 recorded samples
    // give n = 47000.
    const int n = int(std::min(job->stimulus.size(), job->recording.size()));
    if (!m_stop->load()) {
        result.freqs.resize(kMicCurvePoints);
        result.levels.resize(kMicCurvePoints);
        // -1 differs from a first report of 0, so that one is sent too; a repeated value is not
        // queued again.
        int last = -1;
        const auto progress = [this, &last, id = job->id](int percent) {
            if (percent != last) {
                last = percent;
                emit this->progress(id, percent);
            }
            return !m_stop->load();
        };
        result.ok = m_fitter.curve(job->stimulus.data(), job->recording.data(), result.freqs.data(),
                                   result.levels.data(), n, kMicCurveTaps, kMicCurvePoints, job->rate, progress);
    }
    // Stopped and failed jobs still report, with empty vectors, so m_pending comes back down.
    if (!result.ok) {
        result.freqs.clear();
        result.levels.clear();
    }
    emit finished(result);
}

MicCurveRunner::MicCurveRunner(QObject* parent)
    : QObject(parent)
    , m_stop(std::make_shared<std::atomic_bool>(false))
{
    qRegisterMetaType<MicCurveResult>();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("mic curve"));
    m_worker = new MicCurveWorker(m_stop);
    m_worker->moveToThread(m_thread);
    connect(m_worker, &MicCurveWorker::progress, this, &MicCurveRunner::progress, Qt::QueuedConnection);
    connect(m_worker, &MicCurveWorker::finished, this, &MicCurveRunner::onFinished, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

MicCurveRunner::~MicCurveRunner()
{
    // Set before quit(), which alone cannot interrupt a compute() in progress.
    m_stop->store(true);
    m_thread->quit();
    if (joinThread(m_thread, kJoinStepMs, kJoinMaxMs)) {
        delete m_worker;
        delete m_thread;
    } else {
        // Deleting a running thread would abort the program; leave both to the process.
        qWarning() << "mic curve thread did not stop within" << kJoinMaxMs << "ms";
    }
}

quint64 MicCurveRunner::submit(MicCurveJob job)
{
    job.id = m_nextId++;
    const quint64 id = job.id;
    auto shared = std::make_shared<const MicCurveJob>(std::move(job));
    MicCurveWorker* worker = m_worker;
    ++m_pending;
    QMetaObject::invokeMethod(
        worker, [worker, shared] { worker->compute(shared); }, Qt::QueuedConnection);
    return id;
}

void MicCurveRunner::onFinished(const MicCurveResult& result)
{
    --m_pending;
    emit finished(result);
}
