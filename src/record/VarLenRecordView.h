#pragma once

#include "record/RecordChannelFiles.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class AutoRecordRun;
class GlobalModel;
class QByteArray;
class RecordProgressLabel;
class VarLenRecordPackageState;

namespace Ui {
class VarLenRecordView;
}

// The variable-length record channel's window content: one raw file per record
// channel from packages that carry their own length and stream position; lost data
// becomes zeros. From the command line it records on its own for a given time and then
// ends the process.
class VarLenRecordView : public QWidget
{
    Q_OBJECT
public:
    // model: the controller it talks to; null for the process-wide one.
    explicit VarLenRecordView(QWidget* parent = nullptr, GlobalModel* model = nullptr);
    ~VarLenRecordView() override;

    // Takes effect at the next record count; the file name is not used by this view.
    void setAutoRecord(bool on, int durationMs, const QString& fileName);

    QString saveDir() const { return m_saveDir; }
    void setSaveDir(const QString& dir);
    bool isRecording() const;
    int recordCount() const { return m_recordCount; }
    const std::vector<std::shared_ptr<VarLenRecordPackageState>>& states() const { return m_states; }

signals:
    // The automatic recording is over; the shell ends the process with this code.
    void autoRecordFinished(int exitCode);

public slots:
    void on_queryRecordCount(int channel, int count, std::vector<int> packageLengths);
    void on_feedRawData(int rawId, std::shared_ptr<QByteArray> data);
    void on_btnSelectSaveDir_clicked();
    void on_btnStartRecord_clicked();
    void on_btnStopRecord_clicked();
    void on_btnClearLog_clicked();
    // The connection closed (unplugged): a running recording stops, its files are kept.
    void deviceLost();

private:
    enum class StopCause { Asked, DeviceLost, WriteFailed };

    void appendLog(const QString& msg);
    void stopRecording(StopCause cause, const QString& detail = QString());
    // Writes what the states hold and closes the files of the running recording.
    void closeRecording();

    std::unique_ptr<Ui::VarLenRecordView> ui;
    GlobalModel* m_model = nullptr;
    AutoRecordRun* m_auto = nullptr;
    RecordProgressLabel* m_progress = nullptr;
    QString m_saveDir;
    RecordChannelFiles m_files{"VarLenRecordView"};
    int m_recordCount = 0;
    std::vector<std::shared_ptr<VarLenRecordPackageState>> m_states;
};
