#pragma once

#include "record/MicCurve.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class QThread;

// One curve to compute: the stimulus is made on the GUI thread (the noise generator
// lives there), the fit runs on the curve thread.
struct MicCurveJob
{
    quint64 id = 0;
    int rate = 0;
    std::vector<int16_t> stimulus;
    std::vector<int16_t> recording;
};

struct MicCurveResult
{
    quint64 id = 0;
    bool ok = false;
    QVector<float> freqs;
    QVector<float> levels;
};
Q_DECLARE_METATYPE(MicCurveResult)

// Lives on the curve thread; computes jobs one after another, in the order given.
class MicCurveWorker : public QObject
{
    Q_OBJECT
public:
    explicit MicCurveWorker(std::shared_ptr<std::atomic_bool> stop);
    void compute(const std::shared_ptr<const MicCurveJob>& job);

signals:
    void progress(quint64 id, int percent);
    void finished(const MicCurveResult& result);

private:
    std::shared_ptr<std::atomic_bool> m_stop;
    MicCurveFitter m_fitter;
};

// GUI-side owner of the curve thread: submit() queues a job, progress() and finished()
// arrive on the GUI thread. The destructor stops the running fit and joins the thread
// within a bounded wait.
class MicCurveRunner : public QObject
{
    Q_OBJECT
public:
    explicit MicCurveRunner(QObject* parent = nullptr);
    ~MicCurveRunner() override;

    // Takes the job over; returns its id.
    quint64 submit(MicCurveJob job);
    int pending() const { return m_pending; }

signals:
    void progress(quint64 id, int percent);
    void finished(const MicCurveResult& result);

private:
    void onFinished(const MicCurveResult& result);

    std::shared_ptr<std::atomic_bool> m_stop;
    QThread* m_thread = nullptr;        // owned; deleted once joined
    MicCurveWorker* m_worker = nullptr; // owned; lives on m_thread
    quint64 m_nextId = 1;
    int m_pending = 0;
};
