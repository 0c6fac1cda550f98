#pragma once

#include "record/RecordChannelFiles.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class AutoRecordRun;
class GlobalModel;
class QByteArray;
class RecordPackageState;
class RecordProgressLabel;

namespace Ui {
class AudioRecordView;
}

// The record channel's window content: records the device's PCM streams, one raw file
// per record channel, fills lost packages with silence, and merges the files into one
// multi-channel WAV when recording stops or later from picked files. From the command
// line it records on its own for a given time and then ends the process.
class AudioRecordView : public QWidget
{
    Q_OBJECT
public:
    // model: the controller it talks to; null for the process-wide one.
    explicit AudioRecordView(QWidget* parent = nullptr, GlobalModel* model = nullptr);
    ~AudioRecordView() override;

    // The sample rate written into merged WAV files (not sent to the device).
    void setSampleRate(int rate);
    // Takes effect at the next record count.
    void setAutoRecord(bool on, int durationMs, const QString& wavFileName);

    QString saveDir() const { return m_saveDir; }
    void setSaveDir(const QString& dir);
    bool isRecording() const;
    QString wavName() const { return m_wavName; }
    int recordCount() const { return m_recordCount; }
    const std::vector<std::shared_ptr<RecordPackageState>>& states() const { return m_states; }

signals:
    // The automatic recording is over; the shell ends the process with this code.
    void autoRecordFinished(int exitCode);

public slots:
    void on_queryRecordCount(int channel, int count, std::vector<int> packageLengths);
    void on_feedRawData(int rawId, std::shared_ptr<QByteArray> data);
    void on_btnSelectDir_clicked();
    void on_btnStartRecord_clicked();
    void on_btnStopRecord_clicked();
    void on_btnMergeWAV_clicked();
    // The connection closed (unplugged): a running recording stops, its files are kept.
    void deviceLost();

private:
    enum class StopCause { Asked, DeviceLost, WriteFailed };

    void appendLog(const QString& msg);
    // Stop, close, merge; cause and detail say why when it was not asked for.
    void stopRecording(StopCause cause, const QString& detail = QString());
    // Writes what the states hold and closes the files of the running recording.
    void closeRecording();

    std::unique_ptr<Ui::AudioRecordView> ui;
    GlobalModel* m_model = nullptr;
    AutoRecordRun* m_auto = nullptr;
    RecordProgressLabel* m_progress = nullptr;
    QString m_saveDir;
    RecordChannelFiles m_files{"AudioRecordView"};
    QString m_wavName;
    int m_recordCount = 0;
    std::vector<std::shared_ptr<RecordPackageState>> m_states;
    QString m_autoWavName;
};
