#pragma once

#include "comm/DeviceChannels.h"
#include "record/MicControls.h"
#include "record/RecordChannelFiles.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class GlobalModel;
class MicDutRecordPackageState;
class QButtonGroup;
class QByteArray;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class RecordProgressLabel;
class QSpinBox;

namespace atk {
class AudioDeviceIO;
}

// The microphone-test channel's window content: the device's rates, gain and
// microphones; Start test records the microphone stream to one raw file per record
// channel, shows its level and plays it on the computer; Stop test merges the files
// into a WAV.
class MicDutView : public QWidget
{
    Q_OBJECT
public:
    // model: null for the process-wide controller; audioOut: null for the default
    // output device.
    explicit MicDutView(QWidget* parent = nullptr, GlobalModel* model = nullptr,
                        MicAudioOutFactory audioOut = nullptr);
    ~MicDutView() override;

    QString saveDir() const { return m_saveDir; }
    void setSaveDir(const QString& dir);
    QString wavName() const { return m_wavName; }
    int analogMicCount() const { return m_analogMicCount; }
    const std::vector<QPushButton*>& micButtons() const { return m_micButtons; }
    const std::vector<std::shared_ptr<MicDutRecordPackageState>>& states() const { return m_states; }
    std::shared_ptr<atk::AudioDeviceIO> audioOut() const { return m_audioOut; }
    // Between Start test and Stop test (or the device's loss).
    bool isRunning() const { return m_running; }

public slots:
    void on_infoMicDutQueryInfo(int channel);
    void on_queryRecordCount(int channel, int count, std::vector<int> packageLengths);
    void on_btnSelectDirClicked();
    void on_btnTestClicked();
    void on_btnStopClicked();
    void on_buttonToggled(int id, bool checked);
    void on_spinBoxGainValueChanged(int value);
    void on_checkBoxEnableAudioOuputToggled(bool checked);
    void on_feedRawData(int rawId, std::shared_ptr<QByteArray> data);
    void on_RMSValue(float level);
    void appendLog(const QString& msg);
    // The connection closed (unplugged): a running test stops, its files are kept.
    void deviceLost();

private:
    // Stop test without telling the device when it is gone.
    void stopTest(bool deviceGone);
    void setupUi();
    void rebuildMicButtons();
    // Writes what the states hold and closes the files of the running test.
    void closeFiles();

    GlobalModel* m_model = nullptr;
    MicAudioOutFactory m_audioOutFactory;

    QComboBox* m_comboSampleRate = nullptr;
    QSpinBox* m_spinBoxGain = nullptr;
    QLineEdit* m_editSaveDir = nullptr;
    QPushButton* m_btnTest = nullptr;
    QPushButton* m_btnStop = nullptr;
    QCheckBox* m_checkBoxEnableAudioOuput = nullptr;
    QCheckBox* m_checkBoxMergeWav = nullptr;
    QProgressBar* m_levelBar = nullptr;
    QGridLayout* m_micLayout = nullptr;
    QButtonGroup* m_micGroup = nullptr;
    QPlainTextEdit* m_log = nullptr;
    RecordProgressLabel* m_progress = nullptr;

    std::vector<QPushButton*> m_micButtons;
    // The microphone of each button, in button order.
    std::vector<mic::Entry> m_mics;
    int m_analogMicCount = 0;
    int m_channel = DeviceChannel::kMicrophone;
    QString m_saveDir;
    RecordChannelFiles m_files{"MicDutView"};
    QString m_wavName;
    int m_testRate = 0;
    bool m_running = false;
    int m_testChannels = 1;
    std::vector<std::shared_ptr<MicDutRecordPackageState>> m_states;
    std::shared_ptr<atk::AudioDeviceIO> m_audioOut;
    int m_recordCount = 0;
    std::vector<int> m_packageLengths;
};
