#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class GlobalModel;
class QTimer;

// The automatic recording of a record view, started from the command line: the
// recording starts when the record count arrives, stops after the duration, and the
// process ends. It ends only once the stop command has left the controller's queue
// (answered, failed, or the connection closed), or a bounded wait ran out, so the
// device is not left recording.
//
// The start is bounded too: when no recording has started startWaitMs() after the run
// was configured (the port opened), whatever the device did or did not send, the run
// ends with exit code 1.
//
// The exit code says whether anything was recorded: a script that runs the tool relies
// on it. finished() carries it; the shell ends the process.
class AutoRecordRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 20;

    explicit AutoRecordRun(GlobalModel* model, QObject* parent = nullptr);

    void configure(bool on, int durationMs);
    bool isOn() const { return m_on; }
    int durationMs() const { return m_durationMs; }
    // The stop is armed once per run; a later record count does not arm another.
    bool isArmed() const { return m_armed; }
    // Between the start of the run and its stop.
    bool isRecording() const { return m_armed && !m_finishing && !m_done; }
    // Whether a record count starts a recording: the run is on and not past its stop.
    // A count arriving again during the run (a reconnect) starts new files; the run
    // keeps its one stop.
    bool startsOnCount() const { return m_on && !m_done && (!m_armed || isRecording()); }

    // The recording started: stopDue() follows after the duration.
    void recordingStarted();
    // The view has stopped and knows the outcome: finished(exitCode) follows once the
    // stop command went out. A non-empty reason is logged and printed.
    void recordingStopped(int exitCode, const QString& reason);

    // The longest the stop command may take on any link: every attempt's reply wait.
    static int stopConfirmWaitMs();
    // The longest the recording may take to start: the record count, a package length
    // and the start, each with every attempt of the slowest link, and the retries.
    static int startWaitMs();

signals:
    void stopDue();
    void log(QString msg);
    void finished(int exitCode);

private:
    bool stopHasLeft() const;
    void poll();
    void startOverdue();

    GlobalModel* m_model = nullptr;
    QTimer* m_durationTimer = nullptr;
    QTimer* m_pollTimer = nullptr;
    QTimer* m_startTimer = nullptr;
    QString m_port;
    QElapsedTimer m_waited;
    bool m_on = false;
    bool m_armed = false;
    bool m_finishing = false;
    bool m_done = false;
    int m_durationMs = 0;
    int m_exitCode = 0;
};
