/*
 * Runs a recording with one file and one assembler per channel, both found by the same channel
 * number. on_queryRecordCount() creates the assemblers; Start opens the files, gives the
 * assemblers a common origin and asks the device to begin. on_feedRawData() then passes packets on
 * until stopRecording() ends the recording, whether it was asked for, a write failed or the device
 * was lost. Before files are dropped or reopened, closeRecording() must run, because it writes the
 * packages still held.
 */
#include "record/VarLenRecordView.h"

#include "model/GlobalModel.h"
#include "record/RecordProgressLabel.h"
#include "record/RecordViewParts.h"
#include "record/VarLenRecordPackageState.h"
#include "ui_VarLenRecordView.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

VarLenRecordView::VarLenRecordView(QWidget* parent, GlobalModel* model)
    : QWidget(parent), ui(std::make_unique<Ui::VarLenRecordView>()),
      m_model(model ? model : GlobalModel::instance()), m_saveDir(QDir::currentPath())
{
    ui->setupUi(this);
    m_auto = RecordViewParts::setUp(this, *ui, m_model, &VarLenRecordView::appendLog);
    m_progress = new RecordProgressLabel(this);
    ui->gridLayout_2->addWidget(m_progress, 1, 0);
    m_progress->setSaveDir(m_saveDir);
}

void VarLenRecordView::setSaveDir(const QString& dir)
{
    m_saveDir = dir;
    m_progress->setSaveDir(dir);
}

bool VarLenRecordView::isRecording() const
{
    // The label's flag is the view's only record of a running recording, so the label's start()
    // and stop() must stay paired with opening and closing the files.
    return m_progress->isRunning();
}

VarLenRecordView::~VarLenRecordView()
{
    // Writes what the assemblers still hold when the view goes away during a recording. ui still
    // exists at this point, so appendLog() can be called.
    closeRecording();
}

void VarLenRecordView::setAutoRecord(bool on, int durationMs, const QString& fileName)
{
    Q_UNUSED(fileName)
    m_auto->configure(on, durationMs);
}

void VarLenRecordView::appendLog(const QString& msg)
{
    ui->logEdit->appendPlainText(msg);
}

void VarLenRecordView::on_queryRecordCount(int channel, int count, std::vector<int> packageLengths)
{
    Q_UNUSED(channel)
    Q_UNUSED(packageLengths)
    closeRecording();
    // The old files and states are dropped only after closeRecording(), which needs both to write
    // the held packages.
    m_files.clear();
    m_progress->stop();
    m_recordCount = std::max(0, count);
    m_states.clear();
    for (int d = 0; d < m_recordCount; ++d) {
        auto state = std::make_shared<VarLenRecordPackageState>();
        connect(state.get(), &VarLenRecordPackageState::emitLog, this, &VarLenRecordView::appendLog);
        m_states.push_back(state);
    }
    ui->btnStartRecord->setEnabled(true);
    if (!m_auto->startsOnCount())
        return;
    on_btnStartRecord_clicked();
    // Comes before the check for a failed file, so the run learns of its start before it can be
    // told of its stop.
    m_auto->recordingStarted();
    // Unattended, a file that cannot be created is the first failed write: the run
    // ends now, not after the whole duration.
    if (!m_files.firstFailure().isEmpty())
        stopRecording(StopCause::WriteFailed, m_files.firstFailure());
}

void VarLenRecordView::on_btnSelectSaveDir_clicked()
{
    RecordViewParts::pickSaveDir(this, m_model, tr("Select Dir"), m_saveDir);
    // m_saveDir is next read at Start: a directory picked during a recording shows in the label at
    // once, while the open files stay where they are.
    m_progress->setSaveDir(m_saveDir);
}

void VarLenRecordView::on_btnStartRecord_clicked()
{
    ui->btnStartRecord->setEnabled(false);
    ui->btnStopRecord->setEnabled(true);
    closeRecording();
    // Taken once, so that the files of all channels carry the same time.
    const QString stamp = RecordChannelFiles::timeStamp(QDateTime::currentDateTime());
    m_files.open(m_saveDir, stamp, m_recordCount, [this](const QString& m) { appendLog(m); });
    // The channels of one recording start at the same position.
    const auto origin = std::make_shared<RecordStreamState::Origin>();
    // Must follow closeRecording(), since a reset discards held pieces, and precede the start
    // request, so that new packets meet fresh states.
    for (const auto& state : m_states)
        state->reset(origin);
    m_progress->start([this] { return m_files.writtenBytes(); });
    if (m_model)
        m_model->fireStartRecord(m_model->currentChannel(), -1);
}

void VarLenRecordView::on_btnStopRecord_clicked()
{
    // The automatic run stops once, also when it stopped early.
    if (m_auto->isArmed() && !isRecording())
        return;
    stopRecording(StopCause::Asked);
}

void VarLenRecordView::deviceLost()
{
    if (isRecording())
        stopRecording(StopCause::DeviceLost);
}

void VarLenRecordView::stopRecording(StopCause cause, const QString& detail)
{
    if (m_model && !m_model->closed())
        m_model->fireStopRecord(m_model->currentChannel(), -1);
    // The order from here on matters: closing writes the held packages, so the sizes read below
    // include them; stopping the label fixes the time for the message; the paths are read before
    // the files are cleared.
    closeRecording();
    m_progress->stop();
    const QStringList paths = m_files.openedPaths();
    const qint64 recorded = RecordViewParts::totalSize(paths);
    m_files.clear();
    ui->btnStopRecord->setEnabled(false);
    ui->btnStartRecord->setEnabled(true);

    QString why = detail;
    // When no byte was recorded, an empty list selects the "nothing was recorded" text, although
    // empty files may exist.
    if (cause == StopCause::DeviceLost)
        why = RecordViewParts::deviceLostText("VarLenRecordView", m_progress->elapsedMs(),
                                              recorded > 0 ? paths : QStringList());
    if (!why.isEmpty())
        appendLog(why);

    if (!m_auto->isArmed())
        return;
    // A stop that was asked for, with files opened and data in them, leaves the reason empty and
    // reports 0. No file, no data, a failed write or a lost device reports 1 with its text.
    const QString reason = why.isEmpty() ? RecordViewParts::autoRunFailure("VarLenRecordView", paths, recorded)
                                         : RecordViewParts::autoRunText("VarLenRecordView", why);
    m_auto->recordingStopped(reason.isEmpty() ? 0 : 1, reason);
}

void VarLenRecordView::on_btnClearLog_clicked()
{
    ui->logEdit->clear();
}

void VarLenRecordView::on_feedRawData(int rawId, std::shared_ptr<QByteArray> data)
{
    RecordViewParts::feed(m_files, m_states, rawId, data);
    // Looked up right after the packet that may have caused it. One channel's failed write ends
    // the recording for all channels.
    const QString failure = RecordViewParts::writeFailure("VarLenRecordView", m_files, m_states, rawId);
    if (!failure.isEmpty())
        stopRecording(StopCause::WriteFailed, failure);
}

void VarLenRecordView::closeRecording()
{
    // An assembler that holds nothing returns at once from writePackage(), so a repeated call
    // writes no audio twice.
    RecordViewParts::close(m_files, m_states, [this](const QString& m) { appendLog(m); });
}
