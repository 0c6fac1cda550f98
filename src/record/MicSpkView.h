#pragma once

#include "comm/DeviceChannels.h"
#include "record/MicControls.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <mutex>
#include <vector>

class GlobalModel;
class LineSeriesControlView;
class MicSpkRecordPackageState;
class QByteArray;
class QCheckBox;
class QComboBox;
class QFile;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace atk {
class AudioDeviceIO;
}

// The speaker-to-microphone measurement: Monitor plays and measures the microphone
// stream and warns when the room is not quiet; Scan records the device's stimulus to
// one file per record channel and turns each file into a curve of the curve list.
class MicSpkView : public QWidget
{
    Q_OBJECT
public:
    // The longest scan in samples: what the curve fit handles.
    static constexpr int kMaxScanLen = 1 << 22;

    explicit MicSpkView(QWidget* parent = nullptr, GlobalModel* model = nullptr,
                        MicAudioOutFactory audioOut = nullptr);
    ~MicSpkView() override;

    QString saveDir() const { return m_saveDir; }
    void setSaveDir(const QString& dir) { m_saveDir = dir; }
    bool monitoring() const { return m_monitoring; }
    bool scanning() const { return m_scanning; }
    int analogMicCount() const { return m_analogMicCount; }
    std::shared_ptr<atk::AudioDeviceIO> audioOut() const { return m_audioOut; }
    std::vector<std::shared_ptr<MicSpkRecordPackageState>> states();
    LineSeriesControlView* curves() const { return m_curves; }

public slots:
    void on_infoMicDutQueryInfo(int channel);
    void on_queryRecordCount(int channel, int count, std::vector<int> packageLengths);
    void on_boxMicCurrentIndexChanged(int index);
    void on_spinBoxMicGainValueChanged(int value);
    void on_spinBoxDacGainValueChanged(int value);
    void on_checkBoxEnableAudioOuputToggled(bool checked);
    void on_feedRawData(int rawId, std::shared_ptr<QByteArray> data);
    void on_RMSValue(float level);
    void on_btnMonitorClicked();
    void on_btnScanClicked();
    void on_stopScan();
    void on_cancelScan(QString msg);
    // The connection closed (unplugged): a scan is cancelled (its files stay), the
    // monitor stops, and nothing can start until the device answers again.
    void deviceLost();
    void appendLog(const QString& msg);

private:
    void setupUi();
    int recordChannels();
    void scanEnded();

    GlobalModel* m_model = nullptr;
    MicAudioOutFactory m_audioOutFactory;

    QComboBox* m_boxMic = nullptr;
    QComboBox* m_comboSampleRate = nullptr;
    QSpinBox* m_spinBoxMicGain = nullptr;
    QSpinBox* m_spinBoxDacGain = nullptr;
    QPushButton* m_btnMonitor = nullptr;
    QPushButton* m_btnScan = nullptr;
    QSpinBox* m_spinBoxScanLen = nullptr;
    LineSeriesControlView* m_curves = nullptr;
    QCheckBox* m_checkBoxEnableAudioOuput = nullptr;
    QProgressBar* m_levelBar = nullptr;
    QLabel* m_labelWarning = nullptr;

    int m_channel = DeviceChannel::kMicrophone;
    int m_analogMicCount = 0;
    // The microphone of each boxMic item, in item order.
    std::vector<mic::Entry> m_mics;
    QString m_saveDir;
    std::vector<std::shared_ptr<QFile>> m_files;
    std::vector<std::shared_ptr<MicSpkRecordPackageState>> m_states;
    std::shared_ptr<atk::AudioDeviceIO> m_audioOut;
    bool m_monitoring = false;
    bool m_scanning = false;
    int m_recordCount = 0;
    std::vector<int> m_packageLengths;
    std::mutex m_mutex;
};
