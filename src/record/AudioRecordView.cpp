/*
 * Turns a record count and the raw packages that follow into one file per channel, then optionally
 * merges those files into a WAV. A record count rebuilds the channel states, a start opens the
 * files and resets the states, feeding uses both, and stopRecording() closes, merges and reports.
 * m_files, m_states and m_recordCount describe the same channels, so they have to change together.
 * An armed AutoRecordRun uses the same start and stop code and gets the outcome as an exit code.
 */
#include "record/AudioRecordView.h"

#include "model/GlobalModel.h"
#include "platform/Prompt.h"
#include "record/RecordLogPrompt.h"
#include "record/RecordPackageState.h"
#include "record/RecordProgressLabel.h"
#include "record/RecordViewParts.h"
#include "ui_AudioRecordView.h"
#include "values/MergeRawToWav.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <optional>

AudioRecordView::AudioRecordView(QWidget* parent, GlobalModel* model)
    : QWidget(parent), ui(std::make_unique<Ui::AudioRecordView>()),
      m_model(model ? model : GlobalModel::instance()), m_saveDir(QDir::currentPath())
{
    ui->setupUi(this);
    // A WAV of 0 Hz is not a file anyone can play.
    ui->boxSampleRate->setMinimum(1);
    m_auto = RecordViewParts::setUp(this, *ui, m_model, &AudioRecordView::appendLog);
    m_progress = new RecordProgressLabel(this);
    ui->gridLayout_2->addWidget(m_progress, 1, 0);
    m_progress->setSaveDir(m_saveDir);
}

void AudioRecordView::setSaveDir(const QString& dir)
{
    // Raw files of a running recording stay where they were opened, while stopRecording() builds
    // the WAV path from the directory set by then.
    m_saveDir = dir;
    m_progress->setSaveDir(dir);
}

bool AudioRecordView::isRecording() const
{
    return m_progress->isRunning();
}

AudioRecordView::~AudioRecordView()
{
    // Runs while ui still exists: closing may log, and appendLog() writes to ui->logEdit.
    closeRecording();
}

void AudioRecordView::setSampleRate(int rate)
{
    ui->boxSampleRate->setValue(rate);
}

void AudioRecordView::setAutoRecord(bool on, int durationMs, const QString& wavFileName)
{
    m_auto->configure(on, durationMs);
    // Kept apart from m_wavName, which each start overwrites with a time-stamped name.
    m_autoWavName = wavFileName;
}

void AudioRecordView::appendLog(const QString& msg)
{
    ui->logEdit->appendPlainText(msg);
}

void AudioRecordView::on_queryRecordCount(int channel, int count, std::vector<int> packageLengths)
{
    // The running recording is closed before its states are replaced, so what they hold still goes
    // to its own files.
    Q_UNUSED(channel)
    closeRecording();
    m_files.clear();
    m_progress->stop();
    m_recordCount = std::max(0, count);
    // Keeps m_recordCount no larger than the number of states, because the start indexes m_states
    // up to that count. A count of 4 with 2 lengths records 2 channels; a count of 2 with 4
    // lengths records 2 and leaves two states unused by the start.
    if (size_t(m_recordCount) > packageLengths.size()) {
        appendLog(tr("record count %1, but %2 package lengths: only %2 channels are recorded")
                      .arg(m_recordCount)
                      .arg(packageLengths.size()));
        m_recordCount = int(packageLengths.size());
    }
    m_states.clear();
    for (size_t d = 0; d < packageLengths.size(); ++d) {
        const int length = packageLengths[d];
        if (!RecordPackageState::isValidLength(length))
            appendLog(tr("record %1: package length %2 holds no audio, its stream is dropped").arg(d).arg(length));
        // An invalid length still gets a state, so the index in m_states stays equal to the
        // channel number.
        auto state = std::make_shared<RecordPackageState>(length);
        connect(state.get(), &RecordPackageState::emitLog, this, &AudioRecordView::appendLog);
        m_states.push_back(state);
    }
    ui->btnStartRecord->setEnabled(true);
    if (!m_auto->startsOnCount())
        return;
    // The start sets m_wavName from the time stamp, so the configured name can only be put in
    // afterwards.
    on_btnStartRecord_clicked();
    if (!m_autoWavName.isEmpty())
        m_wavName = m_autoWavName;
    // Has to come before the failure check below: stopRecording() reports to m_auto only when the
    // run is armed.
    m_auto->recordingStarted();
    // Unattended, a file that cannot be created is the first failed write: the run
    // ends now, not after the whole duration.
    if (!m_files.firstFailure().isEmpty())
        stopRecording(StopCause::WriteFailed, m_files.firstFailure());
}

void AudioRecordView::on_btnSelectDir_clicked()
{
    RecordViewParts::pickSaveDir(this, m_model, tr("Select Dir"), m_saveDir);
    m_progress->setSaveDir(m_saveDir);
}

void AudioRecordView::on_btnStartRecord_clicked()
{
    ui->btnStartRecord->setEnabled(false);
    ui->btnStopRecord->setEnabled(true);
    // Closing comes before open(), so data still held is written to the previous files.
    closeRecording();
    m_files.open(m_saveDir, RecordChannelFiles::timeStamp(QDateTime::currentDateTime()), m_recordCount,
                 [this](const QString& m) { appendLog(m); });
    m_wavName = m_files.stamp() + QStringLiteral(".wav");
    // The channels of one recording start at the same number.
    const auto origin = std::make_shared<RecordStreamState::Origin>();
    for (int d = 0; d < m_recordCount; ++d)
        m_states[size_t(d)]->reset(origin);
    m_progress->start([this] { return m_files.writtenBytes(); });
    // The start command is issued last, when the files are open and the states reset for the first
    // package.
    if (m_model)
        m_model->fireStartRecord(m_model->currentChannel(), -1);
}

void AudioRecordView::on_btnStopRecord_clicked()
{
    // The automatic run stops once, also when it stopped early.
    if (m_auto->isArmed() && !isRecording())
        return;
    stopRecording(StopCause::Asked);
}

void AudioRecordView::deviceLost()
{
    if (isRecording())
        stopRecording(StopCause::DeviceLost);
}

// Common end of every stop. The order matters: the files are closed before they are measured and
// merged, and m_auto hears of the end last, when the outcome is known.
void AudioRecordView::stopRecording(StopCause cause, const QString& detail)
{
    if (m_model && !m_model->closed())
        m_model->fireStopRecord(m_model->currentChannel(), -1);
    closeRecording();
    m_progress->stop();
    // Taken after closing, when held data has been written, and before m_files is cleared; the
    // merge and the reports below work on this copy.
    const QStringList paths = m_files.openedPaths();
    const qint64 recorded = RecordViewParts::totalSize(paths);

    // Stays true when merging is switched off, so that is not reported as a merge that failed.
    bool merged = true;
    const QString wavPath = QDir(m_saveDir).filePath(m_wavName);
    if (ui->checkBoxMergeWAV->isChecked()) {
        // Declared before quiet, whose callback appends to it, so the list outlives the callback.
        std::vector<QString> messages;
        // Nobody answers a warning box in an unattended run: it goes to the log.
        std::optional<RecordLogPrompt> quiet;
        if (m_auto->isArmed())
            quiet.emplace([&messages](const QString& m) { messages.push_back(m); });
        merged = mergeRawToWav(ui->boxSampleRate->value(), paths, wavPath, true, messages);
        for (const QString& m : messages)
            appendLog(m);
    }
    m_files.clear();
    ui->btnStopRecord->setEnabled(false);
    ui->btnStartRecord->setEnabled(true);

    QString why = detail;
    if (cause == StopCause::DeviceLost) {
        // The WAV is named as kept only if it was asked for, written and had data to hold. Two raw
        // files then give three paths, the WAV first; with nothing recorded the list is empty.
        const bool wavWritten = ui->checkBoxMergeWAV->isChecked() && merged && recorded > 0;
        const QStringList kept = wavWritten ? QStringList{wavPath} + paths : paths;
        why = RecordViewParts::deviceLostText("AudioRecordView", m_progress->elapsedMs(), recorded > 0 ? kept : QStringList());
    }
    if (!why.isEmpty())
        appendLog(why);

    if (!m_auto->isArmed())
        return;
    // A cause already known wins over what autoRunFailure() finds from the files, and a failed
    // merge is named only if neither gave a reason.
    QString reason = why.isEmpty() ? RecordViewParts::autoRunFailure("AudioRecordView", paths, recorded)
                                   : RecordViewParts::autoRunText("AudioRecordView", why);
    if (reason.isEmpty() && !merged)
        reason = tr("automatic recording: the merged file %1 was not written").arg(m_wavName);
    // Any reason turns the exit code into 1; only an empty one gives 0.
    m_auto->recordingStopped(reason.isEmpty() ? 0 : 1, reason);
}

// Merges the picked files at the rate now in the box; the files and states of a running recording
// are not involved.
void AudioRecordView::on_btnMergeWAV_clicked()
{
    const QStringList picked =
        Prompt::instance().openFileNames(this, tr("select files to merge"), QString(), tr("raw audios (*.raw)"));
    if (picked.isEmpty())
        return;
    const QString proposed = RecordChannelFiles::timeStamp(QDateTime::currentDateTime()) + QStringLiteral(".wav");
    std::vector<QString> messages;
    mergeRawToWav(ui->boxSampleRate->value(), picked, proposed, false, messages);
    for (const QString& m : messages)
        appendLog(m);
}

void AudioRecordView::on_feedRawData(int rawId, std::shared_ptr<QByteArray> data)
{
    RecordViewParts::feed(m_files, m_states, rawId, data);
    // Asked after each package, so a failed write ends the recording at once instead of at the
    // next stop.
    const QString failure = RecordViewParts::writeFailure("AudioRecordView", m_files, m_states, rawId);
    if (!failure.isEmpty())
        stopRecording(StopCause::WriteFailed, failure);
}

// Called by start, stop, a new record count and the destructor, so it also runs when no recording
// is open.
void AudioRecordView::closeRecording()
{
    RecordViewParts::close(m_files, m_states, [this](const QString& m) { appendLog(m); });
}
