/*
 * Runs the microphone test window: it shows what the device offers, records the stream to raw
 * files and merges them into a WAV. The device's information answer fills the controls, and the
 * record-count answer supplies the channel count and package lengths that the next start uses.
 * on_btnTestClicked() opens the files and builds one state per channel, on_feedRawData() routes
 * packets to them by index, and stopTest() closes and merges, both for the stop button and for a
 * lost device. m_files and m_states share that index, as m_mics and m_micButtons share theirs.
 */
#include "record/MicDutView.h"

#include "atk/AudioDeviceIO.h"
#include "model/GlobalModel.h"
#include "platform/Prompt.h"
#include "record/MicControls.h"
#include "record/MicDutRecordPackageState.h"
#include "record/RecordProgressLabel.h"
#include "record/RecordViewParts.h"
#include "values/MergeRawToWav.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kMicColumns = 4;
// The log keeps this many lines: a damaged stream may report every package.
constexpr int kLogLines = 10000;

void ignoreLog(const QString&) {}
} // namespace

MicDutView::MicDutView(QWidget* parent, GlobalModel* model, MicAudioOutFactory audioOut)
    : QWidget(parent), m_model(model ? model : GlobalModel::instance()),
      m_audioOutFactory(audioOut ? std::move(audioOut) : defaultMicAudioOutFactory()),
      m_channel(DeviceChannel::kMicrophone), m_saveDir(QStringLiteral("log_pcm"))
{
    // Widgets must exist before the connects below use them; connecting afterwards also keeps the
    // initial setChecked() calls from reaching the handlers.
    setupUi();
    if (m_model) {
        connect(m_model, &GlobalModel::infoMicDutQueryInfo, this, &MicDutView::on_infoMicDutQueryInfo);
        connect(m_model, &GlobalModel::infoQueryRecordCount, this, &MicDutView::on_queryRecordCount);
        connect(m_model, &GlobalModel::feedRawData, this, &MicDutView::on_feedRawData);
        connect(m_model, &GlobalModel::infoCurrentContextClosed, this, &MicDutView::deviceLost);
    }
    connect(m_micGroup, &QButtonGroup::idToggled, this, &MicDutView::on_buttonToggled);
    connect(m_spinBoxGain, QOverload<int>::of(&QSpinBox::valueChanged), this, &MicDutView::on_spinBoxGainValueChanged);
    connect(m_checkBoxEnableAudioOuput, &QCheckBox::toggled, this, &MicDutView::on_checkBoxEnableAudioOuputToggled);
}

MicDutView::~MicDutView()
{
    // The widgets are still alive here, since the base class deletes children later, so closing
    // may log.
    closeFiles();
    if (m_audioOut)
        m_audioOut->close();
}

void MicDutView::setupUi()
{
    setObjectName(QStringLiteral("MicDutView"));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(splitter);

    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(tr("sample rate")), 0, 0);
    m_comboSampleRate = new QComboBox;
    m_comboSampleRate->setObjectName(QStringLiteral("comboSampleRate"));
    grid->addWidget(m_comboSampleRate, 0, 1);
    grid->addWidget(new QLabel(tr("gain")), 1, 0);
    m_spinBoxGain = new QSpinBox;
    m_spinBoxGain->setObjectName(QStringLiteral("spinBoxGain"));
    grid->addWidget(m_spinBoxGain, 1, 1);
    auto* btnSelectDir = new QPushButton(tr("select dir"));
    btnSelectDir->setObjectName(QStringLiteral("btnSelectDir"));
    grid->addWidget(btnSelectDir, 2, 0, 1, 2);
    m_editSaveDir = new QLineEdit(m_saveDir);
    m_editSaveDir->setObjectName(QStringLiteral("editSaveDir"));
    m_editSaveDir->setReadOnly(true);
    grid->addWidget(m_editSaveDir, 3, 0, 1, 2);
    m_btnTest = new QPushButton(tr("start test"));
    m_btnTest->setObjectName(QStringLiteral("btnTest"));
    // Stays off until an information answer offers at least one sample rate.
    m_btnTest->setEnabled(false);
    grid->addWidget(m_btnTest, 4, 0);
    m_btnStop = new QPushButton(tr("stop test"));
    m_btnStop->setObjectName(QStringLiteral("btnStop"));
    grid->addWidget(m_btnStop, 4, 1);
    m_checkBoxEnableAudioOuput = new QCheckBox(tr("audio output"));
    m_checkBoxEnableAudioOuput->setObjectName(QStringLiteral("checkBoxEnableAudioOuput"));
    m_checkBoxEnableAudioOuput->setChecked(true);
    grid->addWidget(m_checkBoxEnableAudioOuput, 5, 0);
    // Not consulted: Stop test always merges.
    m_checkBoxMergeWav = new QCheckBox(tr("merge wav"));
    m_checkBoxMergeWav->setObjectName(QStringLiteral("checkBoxMergeWav"));
    m_checkBoxMergeWav->setChecked(true);
    grid->addWidget(m_checkBoxMergeWav, 5, 1);
    m_levelBar = mic::makeLevelBar();
    grid->addWidget(m_levelBar, 6, 0, 1, 2);
    auto* micBox = new QGroupBox;
    micBox->setObjectName(QStringLiteral("groupBoxMics"));
    m_micLayout = new QGridLayout(micBox);
    grid->addWidget(micBox, 7, 0, 2, 2);
    m_progress = new RecordProgressLabel;
    m_progress->setSaveDir(m_saveDir);
    grid->addWidget(m_progress, 9, 0, 1, 2);
    m_micGroup = new QButtonGroup(this);
    // One microphone at a time: checking a button unchecks the previous one, which makes the group
    // signal twice.
    m_micGroup->setExclusive(true);
    splitter->addWidget(panel);

    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("logEdit"));
    m_log->setReadOnly(true);
    m_log->setMaximumBlockCount(kLogLines);
    splitter->addWidget(m_log);

    connect(btnSelectDir, &QPushButton::clicked, this, &MicDutView::on_btnSelectDirClicked);
    connect(m_btnTest, &QPushButton::clicked, this, &MicDutView::on_btnTestClicked);
    connect(m_btnStop, &QPushButton::clicked, this, &MicDutView::on_btnStopClicked);
}

void MicDutView::setSaveDir(const QString& dir)
{
    m_saveDir = dir;
    m_editSaveDir->setText(dir);
    m_progress->setSaveDir(dir);
}

void MicDutView::appendLog(const QString& msg)
{
    m_log->appendPlainText(msg);
}

void MicDutView::on_infoMicDutQueryInfo(int channel)
{
    Q_UNUSED(channel)
    if (!m_model)
        return;
    const MicDutInfo& info = m_model->micDutInfo();
    {
        const QSignalBlocker block(m_spinBoxGain);
        // The range goes first because setValue() clamps to it; blocked signals keep the device's
        // own gain from being sent back to it.
        m_spinBoxGain->setRange(0, std::max(0, int(info.micGainMax)));
        m_spinBoxGain->setValue(info.micGain);
    }
    mic::reopenAudioOut(m_audioOut, m_audioOutFactory, info);
    mic::fillSampleRates(m_comboSampleRate, info);

    {
        // Without the block, checking the first new button would select a microphone from inside
        // the rebuild; the call at the end does it once.
        const QSignalBlocker block(m_micGroup);
        for (QPushButton* button : m_micButtons) {
            m_micGroup->removeButton(button);
            m_micLayout->removeWidget(button);
            // Deletion waits for the event loop, so a button whose own handler led here is not
            // destroyed under it.
            button->deleteLater();
        }
        m_micButtons.clear();
        m_mics = mic::entries(info, "MicDutView");
        m_analogMicCount = mic::analogCount(m_mics);
        int row = 0;
        int column = 0;
        bool digitalRowStarted = false;
        for (const mic::Entry& entry : m_mics) {
            // The first digital microphone starts a new row unless the current one is empty. With
            // analog entries first, six of them fill row 0 and two cells of row 1, so digital ones
            // begin at row 2; four leave row 1 empty, and digital ones begin there.
            if (entry.digital && !digitalRowStarted) {
                digitalRowStarted = true;
                if (column != 0) {
                    ++row;
                    column = 0;
                }
            }
            auto* button = new QPushButton(entry.text);
            button->setCheckable(true);
            m_micLayout->addWidget(button, row, column);
            if (++column == kMicColumns) {
                ++row;
                column = 0;
            }
            // Ids count from 1, one above the index in m_micButtons and m_mics.
            m_micGroup->addButton(button, int(m_micButtons.size()) + 1);
            m_micButtons.push_back(button);
        }
        if (!m_micButtons.empty())
            m_micButtons.front()->setChecked(true);
    }
    // Without an offered rate there is nothing the test could record; a second Start
    // while one runs would leave the first one's files open.
    m_btnTest->setEnabled(!m_running && m_comboSampleRate->count() > 0);
    // The group's signals were blocked, so the new selection is applied here; the id is not used
    // and 0 will do.
    on_buttonToggled(0, true);
}

void MicDutView::on_queryRecordCount(int channel, int count, std::vector<int> packageLengths)
{
    Q_UNUSED(channel)
    m_recordCount = std::max(0, count);
    // Only stored: a running test keeps the states it built from the earlier lengths.
    m_packageLengths = std::move(packageLengths);
}

void MicDutView::on_btnSelectDirClicked()
{
    // An empty path means the dialog was cancelled, and the old directory stays.
    const QString dir = Prompt::instance().existingDirectory(this, tr("select save dir"), QString());
    if (!dir.isEmpty())
        setSaveDir(dir);
}

void MicDutView::on_btnTestClicked()
{
    if (m_running)
        return;
    const int rate = mic::currentRate(m_comboSampleRate);
    if (rate <= 0) {
        appendLog(tr("no sample rate offered by the device: the test does not start"));
        return;
    }
    closeFiles();
    m_files.clear();
    m_states.clear();
    QDir().mkpath(m_saveDir);

    const QString stamp = RecordChannelFiles::timeStamp(QDateTime::currentDateTime());
    // Rate and channel count are frozen for the merge in stopTest(), which must not pick up values
    // from a later information answer.
    m_testRate = rate;
    m_testChannels = m_model ? mic::streamChannels(m_model->micDutInfo()) : 1;
    int channels = m_recordCount;
    // Each state needs a package length: a count of 4 with 2 lengths records 2 channels.
    // on_queryRecordCount() keeps the count from being negative, so the cast preserves its value.
    if (size_t(channels) > m_packageLengths.size()) {
        appendLog(tr("record count %1, but %2 package lengths: only %2 channels are recorded")
                      .arg(m_recordCount)
                      .arg(m_packageLengths.size()));
        channels = int(m_packageLengths.size());
    }
    m_files.open(m_saveDir, stamp, channels, ignoreLog);
    m_wavName = m_files.stamp() + QStringLiteral(".wav");
    for (int d = 0; d < channels; ++d) {
        auto state = std::make_shared<MicDutRecordPackageState>(m_testChannels, mic::kBitsPerSample, rate, m_audioOut,
                                                                m_packageLengths[size_t(d)]);
        // The constructor makes no converter; without this call a stream at another rate would not
        // be played.
        state->reset();
        connect(state.get(), &MicDutRecordPackageState::emitRMS, this, &MicDutView::on_RMSValue);
        connect(state.get(), &MicDutRecordPackageState::emitLog, this, &MicDutView::appendLog);
        m_states.push_back(state);
    }
    // Output starts before the device is asked to stream, and gain and rate go out ahead of the
    // start request.
    if (m_checkBoxEnableAudioOuput->isChecked() && m_audioOut)
        m_audioOut->start();
    if (m_model) {
        m_model->fireMicDutSetGain(m_channel, m_spinBoxGain->value());
        m_model->fireMicDutSetSampleRate(m_channel, rate);
        m_model->fireMicDutStart(m_channel);
    }
    m_comboSampleRate->setEnabled(false);
    m_running = true;
    m_btnTest->setEnabled(false);
    m_progress->start([this] { return m_files.writtenBytes(); });
}

void MicDutView::on_btnStopClicked()
{
    stopTest(false);
}

void MicDutView::deviceLost()
{
    if (m_running)
        stopTest(true);
}

void MicDutView::stopTest(bool deviceGone)
{
    if (m_model && !deviceGone)
        m_model->fireMicDutStop(m_channel);
    if (m_audioOut)
        m_audioOut->stop();
    m_comboSampleRate->setEnabled(true);
    // Writes the packages still being assembled, so the sizes and the merge below include them.
    closeFiles();
    m_progress->stop();
    // The stop button works without a running test too; remembering the state keeps such a click
    // from merging.
    const bool wasRunning = m_running;
    m_running = false;
    // Start again once the device is there: the next information answer enables it.
    m_btnTest->setEnabled(!deviceGone && m_comboSampleRate->count() > 0);
    // A lost device sends no more levels: the bar must not stay at the last one.
    if (deviceGone)
        m_levelBar->setValue(mic::kLevelMin);
    // The paths are read before m_files is cleared; the merge works on this copy.
    const QStringList names = m_files.openedPaths();
    const qint64 recorded = RecordViewParts::totalSize(names);
    m_files.clear();
    QStringList kept = names;
    if (!m_wavName.isEmpty() && !names.isEmpty() && wasRunning) {
        std::vector<QString> messages;
        const QString wavPath = QDir(m_saveDir).filePath(m_wavName);
        // The WAV heads the list of kept files only if the merge succeeded and the raw files held
        // data; with nothing recorded, the loss message lists no files.
        if (mergeRawToWav(m_testRate, m_testChannels, names, wavPath, true, messages) && recorded > 0)
            kept.prepend(wavPath);
        for (const QString& m : messages)
            appendLog(m);
    }
    if (deviceGone)
        appendLog(RecordViewParts::deviceLostText("MicDutView", m_progress->elapsedMs(),
                                                  recorded > 0 ? kept : QStringList()));
}

// Looks for the checked button instead of using the id, so the direct call with 0 works too. The
// unchecked half of a switch is ignored, which leaves one selection per change.
void MicDutView::on_buttonToggled(int id, bool checked)
{
    Q_UNUSED(id)
    if (!checked)
        return;
    const auto it = std::find_if(m_micButtons.begin(), m_micButtons.end(),
                                 [](const QPushButton* b) { return b->isChecked(); });
    if (it == m_micButtons.end())
        return;
    // The button's position is the index into m_mics, which is rebuilt together with the buttons.
    mic::selectMic(m_model, m_channel, m_mics[size_t(it - m_micButtons.begin())], m_audioOut.get());
}

void MicDutView::on_spinBoxGainValueChanged(int value)
{
    if (m_model)
        m_model->fireMicDutSetGain(m_channel, value);
}

void MicDutView::on_checkBoxEnableAudioOuputToggled(bool checked)
{
    mic::runAudioOut(m_audioOut.get(), checked);
}

void MicDutView::on_feedRawData(int rawId, std::shared_ptr<QByteArray> data)
{
    // Packets with no open file are dropped; checking m_states alone would not do, as it still
    // holds the last test's states after a stop.
    QFile* file = m_files.file(rawId);
    if (!file || size_t(rawId) >= m_states.size())
        return;
    // The state outlives whatever its signals do to the list.
    const std::shared_ptr<MicDutRecordPackageState> state = m_states[size_t(rawId)];
    state->feedSubPkg(rawId, data, file);
}

void MicDutView::on_RMSValue(float level)
{
    m_levelBar->setValue(mic::levelBarValue(level));
}

void MicDutView::closeFiles()
{
    // The package being assembled belongs to the test: write it before closing.
    for (int d = 0; d < m_files.size(); ++d) {
        // File d belongs to state d; the bound check covers a file without a state.
        if (QFile* file = m_files.file(d); file && size_t(d) < m_states.size())
            m_states[size_t(d)]->writePackage(file);
    }
    m_files.close([this](const QString& m) { appendLog(m); });
}
