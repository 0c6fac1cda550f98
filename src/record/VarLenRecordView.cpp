#include "record/VarLenRecordView.h"

#include "model/GlobalModel.h"
#include "platform/Prompt.h"
#include "record/AutoRecordRun.h"
#include "record/VarLenRecordPackageState.h"
#include "ui_VarLenRecordView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
// The log keeps this many lines: a damaged stream may report every package.
constexpr int kLogLines = 10000;
}

VarLenRecordView::VarLenRecordView(QWidget* parent, GlobalModel* model)
    : QWidget(parent), ui(std::make_unique<Ui::VarLenRecordView>()),
      m_model(model ? model : GlobalModel::instance()), m_saveDir(QDir::currentPath())
{
    ui->setupUi(this);
    ui->logEdit->setMaximumBlockCount(kLogLines);
    ui->btnStartRecord->setEnabled(false);
    ui->btnStopRecord->setEnabled(false);
    m_auto = new AutoRecordRun(m_model, this);
    connect(m_auto, &AutoRecordRun::stopDue, this, &VarLenRecordView::on_btnStopRecord_clicked);
    connect(m_auto, &AutoRecordRun::log, this, &VarLenRecordView::appendLog);
    connect(m_auto, &AutoRecordRun::finished, this, &VarLenRecordView::autoRecordFinished);
    if (m_model) {
        connect(m_model, &GlobalModel::infoQueryRecordCount, this, &VarLenRecordView::on_queryRecordCount);
        connect(m_model, &GlobalModel::feedRawData, this, &VarLenRecordView::on_feedRawData);
    }
}

VarLenRecordView::~VarLenRecordView()
{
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
    m_files.clear();
    m_recordCount = std::max(0, count);
    m_states.clear();
    for (int d = 0; d < m_recordCount; ++d) {
        auto state = std::make_shared<VarLenRecordPackageState>();
        connect(state.get(), &VarLenRecordPackageState::emitLog, this, &VarLenRecordView::appendLog);
        m_states.push_back(state);
    }
    ui->btnStartRecord->setEnabled(true);
    // A count arriving again during the run (a reconnect) starts new files; the run
    // keeps its one stop.
    if (!m_auto->isOn() || (m_auto->isArmed() && !m_auto->isRecording()))
        return;
    on_btnStartRecord_clicked();
    m_auto->recordingStarted();
}

void VarLenRecordView::on_btnSelectSaveDir_clicked()
{
    const QString dir = Prompt::instance().existingDirectory(this, tr("Select Dir"),
                                                             m_model ? m_model->lastDirectory() : QString());
    if (dir.isEmpty())
        return;
    if (m_model)
        m_model->setLastDirectory(dir);
    m_saveDir = dir;
}

void VarLenRecordView::on_btnStartRecord_clicked()
{
    ui->btnStartRecord->setEnabled(false);
    ui->btnStopRecord->setEnabled(true);
    closeRecording();
    const QString stamp = RecordChannelFiles::timeStamp(QDateTime::currentDateTime());
    m_files.open(m_saveDir, stamp, m_recordCount, [this](const QString& m) { appendLog(m); });
    for (const auto& state : m_states)
        state->reset();
    if (m_model)
        m_model->fireStartRecord(m_model->currentChannel(), -1);
}

void VarLenRecordView::on_btnStopRecord_clicked()
{
    if (m_model)
        m_model->fireStopRecord(m_model->currentChannel(), -1);
    closeRecording();
    const QStringList paths = m_files.openedPaths();
    qint64 recorded = 0;
    for (const QString& path : paths)
        recorded += QFileInfo(path).size();
    m_files.clear();
    ui->btnStopRecord->setEnabled(false);
    ui->btnStartRecord->setEnabled(true);

    if (!m_auto->isArmed())
        return;
    int code = 0;
    QString reason;
    if (paths.isEmpty()) {
        code = 1;
        reason = tr("automatic recording: no record file could be opened");
    } else if (recorded == 0) {
        code = 1;
        reason = tr("automatic recording: no data arrived from the device");
    }
    m_auto->recordingStopped(code, reason);
}

void VarLenRecordView::on_btnClearLog_clicked()
{
    ui->logEdit->clear();
}

void VarLenRecordView::on_feedRawData(int rawId, std::shared_ptr<QByteArray> data)
{
    QFile* file = m_files.file(rawId);
    if (!file || size_t(rawId) >= m_states.size())
        return;
    m_states[size_t(rawId)]->feedSubPkg(rawId, data, file);
}

void VarLenRecordView::closeRecording()
{
    // The package being assembled belongs to the recording: write it before closing.
    for (int d = 0; d < m_files.size(); ++d) {
        if (QFile* file = m_files.file(d); file && size_t(d) < m_states.size())
            m_states[size_t(d)]->writePackage(file);
    }
    m_files.close([this](const QString& m) { appendLog(m); });
}
