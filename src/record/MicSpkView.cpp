/*
 * Runs a microphone view in one of two exclusive modes, a monitor or a scan, on streams that
 * arrive as raw packets from the model. The device's answers fill the controls and give the record
 * count and package lengths; a start then builds one state and one file slot per record channel.
 * on_feedRawData routes each packet by its index to the matching pair, and the states signal back
 * levels, completion or a broken sequence. The two vectors are shared under m_mutex and must stay
 * index-aligned. Complete scan files become curves, while a cancelled scan leaves its files on
 * disk.
 */
#include "record/MicSpkView.h"

#include "atk/AudioDeviceIO.h"
#include "model/GlobalModel.h"
#include "platform/ByteWriter.h"
#include "platform/Prompt.h"
#include "record/LineSeriesControlView.h"
#include "record/MicControls.h"
#include "record/MicSpkRecordPackageState.h"
#include "record/RecordChannelFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Scan lengths are in samples; a scan takes two bytes for each, so this default asks for 65536
// bytes of audio per channel.
constexpr int kDefaultScanLen = 32768;
constexpr int kMinScanLen = 1000;
// The comparison is strict: a level of exactly -50 raises no warning, -49.9 does.
constexpr float kQuietLimitDb = -50.0f;
// Two 32-bit words, as written in on_btnScanClicked. The header write is checked against this, so
// both must change together.
constexpr int kScanHeaderBytes = 8;
} // namespace

// A null model falls back to the global instance and a null factory to the default one. The model
// is still tested before every use, so the view also works without one.
MicSpkView::MicSpkView(QWidget* parent, GlobalModel* model, MicAudioOutFactory audioOut)
    : QWidget(parent), m_model(model ? model : GlobalModel::instance()),
      m_audioOutFactory(audioOut ? std::move(audioOut) : defaultMicAudioOutFactory()),
      m_channel(DeviceChannel::kMicrophone), m_saveDir(QStringLiteral("log_pcm"))
{
    // The widgets must exist before the connects below, which take their pointers.
    setupUi();
    connect(m_boxMic, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MicSpkView::on_boxMicCurrentIndexChanged);
    connect(m_spinBoxMicGain, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MicSpkView::on_spinBoxMicGainValueChanged);
    connect(m_spinBoxDacGain, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MicSpkView::on_spinBoxDacGainValueChanged);
    connect(m_btnMonitor, &QPushButton::clicked, this, &MicSpkView::on_btnMonitorClicked);
    connect(m_btnScan, &QPushButton::clicked, this, &MicSpkView::on_btnScanClicked);
    connect(m_checkBoxEnableAudioOuput, &QCheckBox::toggled, this, &MicSpkView::on_checkBoxEnableAudioOuputToggled);
    if (m_model) {
        connect(m_model, &GlobalModel::infoMicDutQueryInfo, this, &MicSpkView::on_infoMicDutQueryInfo);
        connect(m_model, &GlobalModel::infoQueryRecordCount, this, &MicSpkView::on_queryRecordCount);
        connect(m_model, &GlobalModel::feedRawData, this, &MicSpkView::on_feedRawData);
        connect(m_model, &GlobalModel::infoCurrentContextClosed, this, &MicSpkView::deviceLost);
    }
}

MicSpkView::~MicSpkView()
{
    // The states and callers of audioOut() share this object, so it can outlive the view and has
    // to be stopped explicitly.
    if (m_audioOut)
        m_audioOut->stop();
}

void MicSpkView::setupUi()
{
    setObjectName(QStringLiteral("MicSpkView"));
    // Widgets are created without a parent here; adding them to a layout or splitter hands them to
    // this widget's tree, which deletes them.
    auto* column = new QWidget;
    auto* left = new QVBoxLayout(column);
    left->addWidget(new QLabel(tr("mic:")));
    m_boxMic = new QComboBox;
    m_boxMic->setObjectName(QStringLiteral("boxMic"));
    left->addWidget(m_boxMic);
    left->addWidget(new QLabel(tr("sample rate:")));
    m_comboSampleRate = new QComboBox;
    m_comboSampleRate->setObjectName(QStringLiteral("comboSampleRate"));
    left->addWidget(m_comboSampleRate);
    left->addWidget(new QLabel(tr("mic gain:")));
    m_spinBoxMicGain = new QSpinBox;
    m_spinBoxMicGain->setObjectName(QStringLiteral("spinBoxMicGain"));
    left->addWidget(m_spinBoxMicGain);
    left->addWidget(new QLabel(tr("dac gain:")));
    m_spinBoxDacGain = new QSpinBox;
    m_spinBoxDacGain->setObjectName(QStringLiteral("spinBoxDacGain"));
    left->addWidget(m_spinBoxDacGain);
    m_btnMonitor = new QPushButton(tr("start monitor"));
    m_btnMonitor->setObjectName(QStringLiteral("btnMonitor"));
    // Both buttons stay disabled until on_infoMicDutQueryInfo has found at least one sample rate.
    m_btnMonitor->setEnabled(false);
    left->addWidget(m_btnMonitor);
    m_btnScan = new QPushButton(tr("scan"));
    m_btnScan->setObjectName(QStringLiteral("btnScan"));
    m_btnScan->setEnabled(false);
    left->addWidget(m_btnScan);
    left->addWidget(new QLabel(tr("scan len")));
    m_spinBoxScanLen = new QSpinBox;
    m_spinBoxScanLen->setObjectName(QStringLiteral("spinBoxScanLen"));
    // Capped at what the curve fit takes; the byte count is computed in 64 bits.
    m_spinBoxScanLen->setRange(kMinScanLen, kMaxScanLen);
    // Must follow setRange: a new spin box ends at 99 and would cut the default down to that.
    m_spinBoxScanLen->setValue(kDefaultScanLen);
    left->addWidget(m_spinBoxScanLen);
    left->addStretch();

    auto* top = new QSplitter(Qt::Horizontal);
    top->addWidget(column);
    m_curves = new LineSeriesControlView;
    top->addWidget(m_curves);

    auto* bottom = new QWidget;
    auto* grid = new QGridLayout(bottom);
    m_checkBoxEnableAudioOuput = new QCheckBox(tr("audio output"));
    m_checkBoxEnableAudioOuput->setObjectName(QStringLiteral("checkBoxEnableAudioOuput"));
    grid->addWidget(m_checkBoxEnableAudioOuput, 0, 0);
    m_levelBar = mic::makeLevelBar();
    grid->addWidget(m_levelBar, 0, 1);
    m_labelWarning = new QLabel;
    m_labelWarning->setObjectName(QStringLiteral("labelWarning"));
    m_labelWarning->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    grid->addWidget(m_labelWarning, 1, 0, 1, 2);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(splitter);
}

// Returns a copy taken under the lock, so the caller can walk it and keep the states alive while a
// stop empties the member.
std::vector<std::shared_ptr<MicSpkRecordPackageState>> MicSpkView::states()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_states;
}

void MicSpkView::appendLog(const QString& msg)
{
    Q_UNUSED(msg)
}

// Gives the smaller of the announced count and the number of package lengths, so that the start
// loops can index m_packageLengths without a check. A count of 4 with 2 lengths gives 2; a count
// of 2 with 3 lengths gives 2.
int MicSpkView::recordChannels()
{
    if (size_t(m_recordCount) <= m_packageLengths.size())
        return m_recordCount;
    qDebug().noquote() << QStringLiteral("record count %1, but %2 package lengths: only %2 channels are recorded")
                              .arg(m_recordCount)
                              .arg(m_packageLengths.size());
    return int(m_packageLengths.size());
}

// Brings the controls in line with what the device reports. It can run again at any time, also
// during a monitor or a scan, so it must not start, stop or double anything.
void MicSpkView::on_infoMicDutQueryInfo(int channel)
{
    Q_UNUSED(channel)
    if (!m_model)
        return;
    const MicDutInfo& info = m_model->micDutInfo();
    {
        // The values come from the device; without the blockers, setting them would send them
        // straight back through the gain slots.
        const QSignalBlocker blockDac(m_spinBoxDacGain);
        const QSignalBlocker blockMic(m_spinBoxMicGain);
        m_spinBoxDacGain->setRange(0, std::max(0, int(info.dacGainMax)));
        m_spinBoxDacGain->setValue(info.dacGain);
        m_spinBoxMicGain->setRange(0, std::max(0, int(info.micGainMax)));
        m_spinBoxMicGain->setValue(info.micGain);
    }
    // Has to come before the microphone selection below, which passes the output on to selectMic.
    mic::reopenAudioOut(m_audioOut, m_audioOutFactory, info);
    mic::fillSampleRates(m_comboSampleRate, info);

    // Refilled as a whole, so that a later answer does not add the microphones again
    // and the first selection knows the final analog count.
    {
        // Clearing and refilling would otherwise fire a selection for an intermediate index. The
        // single explicit call after the block replaces those signals.
        const QSignalBlocker block(m_boxMic);
        m_boxMic->clear();
        m_mics = mic::entries(info, "MicSpkView");
        m_analogMicCount = mic::analogCount(m_mics);
        for (const mic::Entry& entry : m_mics)
            m_boxMic->addItem(entry.text);
    }
    on_boxMicCurrentIndexChanged(m_boxMic->currentIndex());
    // Monitor stays enabled while monitoring, since the same button stops it; a scan blocks both
    // buttons.
    const bool canRun = m_comboSampleRate->count() > 0 && !m_scanning;
    m_btnMonitor->setEnabled(canRun);
    m_btnScan->setEnabled(canRun && !m_monitoring);
}

// The values are only stored; they take effect at the next start, and running streams keep the
// states they were built with.
void MicSpkView::on_queryRecordCount(int channel, int count, std::vector<int> packageLengths)
{
    Q_UNUSED(channel)
    m_recordCount = std::max(0, count);
    m_packageLengths = std::move(packageLengths);
}

void MicSpkView::on_boxMicCurrentIndexChanged(int index)
{
    // An empty box reports index -1, and m_mics holds one entry per item in the same order.
    if (index < 0 || size_t(index) >= m_mics.size())
        return;
    mic::selectMic(m_model, m_channel, m_mics[size_t(index)], m_audioOut.get());
}

void MicSpkView::on_spinBoxMicGainValueChanged(int value)
{
    if (m_model)
        m_model->fireMicDutSetGain(m_channel, value);
}

void MicSpkView::on_spinBoxDacGainValueChanged(int value)
{
    if (m_model)
        m_model->fireMicDutSetDacGain(m_channel, value);
}

void MicSpkView::on_checkBoxEnableAudioOuputToggled(bool checked)
{
    // Outside monitoring this passes false whatever the box shows, so ticking it beforehand does
    // not start playback.
    mic::runAudioOut(m_audioOut.get(), checked && m_monitoring);
}

// rawId is the position in both m_states and m_files. Packets for an index without a state are
// dropped.
void MicSpkView::on_feedRawData(int rawId, std::shared_ptr<QByteArray> data)
{
    std::shared_ptr<QFile> file;
    std::shared_ptr<MicSpkRecordPackageState> state;
    {
        // The lock covers only the lookup. The copied shared pointers keep the state and its file
        // alive through feedSubPkg, even if a stop clears the vectors meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (rawId < 0 || size_t(rawId) >= m_states.size())
            return;
        state = m_states[size_t(rawId)];
        // After a monitor stops, the files are gone but the states remain, so the file list can be
        // the shorter one.
        if (size_t(rawId) < m_files.size())
            file = m_files[size_t(rawId)];
    }
    if (state)
        state->feedSubPkg(rawId, data, file.get());
}

// The warning latches: one loud reading sets it and later quiet ones leave it, until the next
// monitor start clears it. Scans move the bar but never warn.
void MicSpkView::on_RMSValue(float level)
{
    m_levelBar->setValue(mic::levelBarValue(level));
    if (m_monitoring && level > kQuietLimitDb)
        m_labelWarning->setText(tr("invalid environment: not quiet enough"));
}

// Toggles the monitor. Stopping works without a valid rate; only starting needs one.
void MicSpkView::on_btnMonitorClicked()
{
    const int rate = mic::currentRate(m_comboSampleRate);
    // Without an offered rate the monitor has nothing to convert from.
    if (!m_monitoring && rate <= 0)
        return;
    // These two lines read the old value of m_monitoring, so they must stay above the flip: when a
    // monitor stops, it is still true here and enables the scan button.
    m_btnMonitor->setText(m_monitoring ? tr("start monitor") : tr("stop monitor"));
    m_btnScan->setEnabled(m_monitoring);
    m_monitoring = !m_monitoring;

    if (!m_monitoring) {
        if (m_model)
            m_model->fireMicDutStop(m_channel);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.clear();
        if (m_audioOut)
            m_audioOut->stop();
        m_comboSampleRate->setEnabled(true);
        return;
    }

    m_labelWarning->clear();
    const int channels = m_model ? mic::streamChannels(m_model->micDutInfo()) : 1;
    const int count = recordChannels();
    m_states.clear();
    m_files.clear();
    for (int i = 0; i < count; ++i) {
        // A null entry per channel keeps the indexes aligned, because a monitor has no files.
        m_files.push_back(nullptr);
        // The final -1 selects monitoring: the state plays its audio and stores none.
        auto state = std::make_shared<MicSpkRecordPackageState>(channels, mic::kBitsPerSample, rate, m_audioOut,
                                                                m_packageLengths[size_t(i)], -1);
        state->reset();
        connect(state.get(), &MicSpkRecordPackageState::emitRMS, this, &MicSpkView::on_RMSValue);
        m_states.push_back(state);
    }
    if (m_model) {
        // Gains and rate go out before the start request, so the stream is asked for with the
        // values the controls show.
        m_model->fireMicDutSetGain(m_channel, m_spinBoxMicGain->value());
        m_model->fireMicDutSetDacGain(m_channel, m_spinBoxDacGain->value());
        m_model->fireMicDutSetSampleRate(m_channel, rate);
        m_model->fireMicDutStart(m_channel);
    }
    // The states were built for this rate, so the box stays locked until the monitor stops.
    m_comboSampleRate->setEnabled(false);
    // The monitor plays whatever the box shows; the box stops it again.
    if (m_audioOut)
        m_audioOut->start();
}

// Prepares files and states completely before asking the device to start, so that the first packet
// already finds its channel.
void MicSpkView::on_btnScanClicked()
{
    if (m_monitoring || m_scanning)
        return;
    const int rate = mic::currentRate(m_comboSampleRate);
    if (rate <= 0)
        return;
    m_btnMonitor->setEnabled(false);
    m_btnScan->setEnabled(false);
    m_scanning = true;
    // Two bytes per sample: a length of 1000 gives 2000 bytes for each channel.
    const qint64 scanBytes = qint64(m_spinBoxScanLen->value()) * 2;
    const int channels = m_model ? mic::streamChannels(m_model->micDutInfo()) : 1;
    const int count = recordChannels();

    // Built in local vectors, so the slow file work runs without the lock and on_feedRawData never
    // sees a half-filled set.
    std::vector<std::shared_ptr<QFile>> files;
    std::vector<std::shared_ptr<MicSpkRecordPackageState>> states;
    QDir().mkpath(m_saveDir);
    // No scan replaces the files of an earlier one.
    const QString stamp = RecordChannelFiles::freeStamp(
        m_saveDir, RecordChannelFiles::timeStamp(QDateTime::currentDateTime()), count);
    // The header is written directly to the file, not through the state, so it does not count
    // towards scanBytes. A full default scan makes a file of 8 + 65536 = 65544 bytes.
    QByteArray header;
    ByteWriter writer(&header);
    writer.u32(0);
    writer.u32(uint32_t(rate));
    for (int i = 0; i < count; ++i) {
        auto file = std::make_shared<QFile>(QDir(m_saveDir).filePath(RecordChannelFiles::fileName(stamp, i)));
        // NewOnly refuses an existing file. A file that fails to open or to take its header
        // becomes a null entry; the channel's state still counts its audio, so the scan can
        // finish.
        if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly) || file->write(header) != kScanHeaderBytes)
            file.reset();
        files.push_back(file);
        auto state = std::make_shared<MicSpkRecordPackageState>(channels, mic::kBitsPerSample, rate, m_audioOut,
                                                                m_packageLengths[size_t(i)], scanBytes);
        state->reset();
        connect(state.get(), &MicSpkRecordPackageState::emitRMS, this, &MicSpkView::on_RMSValue);
        // Queued: the view ends the scan after the state has finished with its packet.
        connect(state.get(), &MicSpkRecordPackageState::emitStopScan, this, &MicSpkView::on_stopScan,
                Qt::QueuedConnection);
        connect(state.get(), &MicSpkRecordPackageState::emitCancelScan, this, &MicSpkView::on_cancelScan,
                Qt::QueuedConnection);
        states.push_back(state);
    }
    {
        // Both vectors change under one lock, so a packet is never paired with a file of another
        // run.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files = std::move(files);
        m_states = std::move(states);
    }
    if (m_model) {
        m_model->fireMicDutSetGain(m_channel, m_spinBoxMicGain->value());
        m_model->fireMicDutSetDacGain(m_channel, m_spinBoxDacGain->value());
        m_model->fireMicDutSetSampleRate(m_channel, rate);
        m_model->fireMicDutStartScan(m_channel);
    }
    m_comboSampleRate->setEnabled(false);
}

// Common end of a finished and a cancelled scan. It enables the buttons unconditionally, so a
// caller that wants them off must disable them afterwards.
void MicSpkView::scanEnded()
{
    m_scanning = false;
    m_btnMonitor->setEnabled(true);
    m_btnScan->setEnabled(true);
    m_comboSampleRate->setEnabled(true);
}

void MicSpkView::on_stopScan()
{
    // Every channel's state reports its end; the first one ends the scan.
    if (!m_scanning)
        return;
    // The device is told to stop before the files are closed.
    if (m_model)
        m_model->fireMicDutStopScan(m_channel);
    QStringList complete;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_files.size(); ++i) {
            const std::shared_ptr<QFile>& file = m_files[i];
            if (!file)
                continue;
            // These files are buffered, so the last bytes may only fail to reach the disk here.
            // The result is taken before close, and the file is closed before the curve list reads
            // it.
            const bool flushed = file->flush();
            file->close();
            // Only a file holding the whole scan makes a curve.
            if (flushed && i < m_states.size() && m_states[i]->scanComplete() && !m_states[i]->writeFailed())
                complete << file->fileName();
        }
        // Channels that lagged behind the first finisher are dropped here too; their partial files
        // stay on disk but give no curve.
        m_files.clear();
        m_states.clear();
    }
    // Runs before the message box, so that the stop signals of other channels, if delivered while
    // it is open, find m_scanning false and return.
    scanEnded();
    for (const QString& path : complete)
        m_curves->addCurveFromFile(path);
    Prompt::instance().information(this, tr("scan finished"), tr("scan finished"));
}

void MicSpkView::deviceLost()
{
    // The slot is a toggle, so it may only be called while monitoring; otherwise it would start a
    // monitor.
    if (m_monitoring)
        on_btnMonitorClicked();
    if (m_scanning) {
        {
            // What arrived belongs to the file that stays, the package held too.
            std::lock_guard<std::mutex> lock(m_mutex);
            for (size_t i = 0; i < m_files.size() && i < m_states.size(); ++i) {
                if (m_files[i])
                    m_states[i]->writePackage(m_files[i].get());
            }
        }
        // Called after the lock is released, because on_cancelScan takes the same non-recursive
        // mutex.
        on_cancelScan(tr("the device was lost"));
    }
    m_levelBar->setValue(mic::kLevelMin);
    // Must come after on_cancelScan, whose scanEnded has just enabled both buttons.
    m_btnMonitor->setEnabled(false);
    m_btnScan->setEnabled(false);
}

// Reached from a state's signal or from deviceLost. Several channels may report a break; the first
// call clears m_scanning and later ones return without a second message.
void MicSpkView::on_cancelScan(QString msg)
{
    if (!m_scanning)
        return;
    if (m_model)
        m_model->fireMicDutStopScan(m_channel);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Dropping the last reference to a QFile closes it, which leaves the partial recording on
        // disk without a curve.
        m_files.clear();
        m_states.clear();
    }
    scanEnded();
    Prompt::instance().warning(this, tr("scan error"), tr("scan error: %1").arg(msg));
}
