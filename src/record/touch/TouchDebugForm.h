#pragma once

#include "record/touch/TouchAnalysis.h"
#include "record/touch/TouchDescription.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GlobalModel;
class QComboBox;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// The training of a touch run, as the 100 ms timer sees it.
enum TouchTrainingState : int {
    Idle = 0,
    WaitNoTouch = 1,
    RecordNoTouch = 2,
    WaitTouch = 3,
    RecordTouch = 4,
    WaitRandomTouch = 5,
    RecordRandomTouch = 6,
};

// The touch-debug channel's window content: chooses a touch channel of the device,
// sends the analog configuration, records the no-touch, touch and random-touch runs
// from raw-data stream 0 while plotting them, then analyses them into a sensitivity
// table that is written as C source and tried on the device.
class TouchDebugForm : public QWidget
{
    Q_OBJECT
public:
    using Packets = std::vector<std::shared_ptr<QByteArray>>;
    using Clock = std::function<int64_t()>;

    static constexpr int kTimerMs = 100;
    static constexpr int kAnaCfgGroup = 0x3001;
    static constexpr int kAnaCfgQueryWord = 0x3101;
    static constexpr int kTryLevelGroup = 0x3000;
    static constexpr int kKeepLevelGroup = 0x3100;
    static constexpr int kLevelCount = 10;
    static constexpr int kDefaultLevel = 5;
    static constexpr int kTrainingMinFiles = 10;

    explicit TouchDebugForm(QWidget* parent = nullptr);
    // A form on the given controller (tests); the one above uses the process controller.
    explicit TouchDebugForm(GlobalModel* model, QWidget* parent = nullptr);
    ~TouchDebugForm() override;

    // Milliseconds since the epoch; the wall clock unless a test sets its own.
    void setClock(Clock clock);
    QTimer* trainingTimer() const { return m_timer; }

    int trainingState() const;
    bool isTwoRunDevice() const;
    const Packets& touchPackets() const { return m_touchPackets; }
    const Packets& noTouchPackets() const { return m_noTouchPackets; }
    const Packets& randomPackets() const { return m_randomPackets; }
    const std::vector<TouchChannelEntry>& touchChannels() const { return m_touchChannels; }
    const std::vector<SensitivityTableRow>& table() const { return m_table; }
    const std::vector<QString>& headerLines() const { return m_headerLines; }
    const std::vector<QString>& defineLines() const { return m_defineLines; }
    const std::vector<TouchAnalysisResult>& fileResults() const { return m_fileResults; }
    bool tableValid() const { return m_tableValid; }
    int channelIndex() const { return m_channelIndex; }
    QString channelName() const { return m_channelName; }
    const TouchRunSummary& noTouchSummary() const { return m_noTouchSummary; }
    const TouchRunSummary& touchSummary() const { return m_touchSummary; }

    // --- Analysis and outputs (TouchDebugFormAnalysis.cpp) ---------------------------
    // Run when a training has ended.
    void analyseTraining();
    bool processMultipleData(int minFiles);
    // The path written, empty when nothing was written.
    QString saveSensitivityTable(const QString& defaultName, bool ask);
    bool saveCurveWorkbook(const Packets& touch, const Packets& noTouch, const Packets& random,
                           const QString& fileName, bool ask);
    bool analyseCurveWorkbook(TouchAnalysisResult& result, const QString& path, const TouchAnalysisParams& params);
    bool isTableAbnormal() const;
    // After a successful training: choose a level, try it, confirm it or start again.
    void runLevelSelection();

    // What a closed KeyTouchDetectDialog chose; a test may answer without the dialog.
    using KeyDetectRunner = std::function<int(int level, const std::vector<int>& events)>;
    using LevelChooser = std::function<int(int count, int defaultLevel)>;
    void setLevelDialogs(LevelChooser chooseLevel, KeyDetectRunner detectKeys);

public slots:
    void on_infoDescFile(int channel, int fileId, QByteArray buf);
    void on_feedRawData(int rawId, std::shared_ptr<QByteArray> data);
    void on_timeout();
    void on_touchDebugAnaCfg(QByteArray qbaData);
    void on_touchDebugAnaCfgNotSupported();
    void on_btnStart_clicked();
    void on_btnSelectMusicFile_clicked();
    void on_btn_queryLevel_clicked();
    void on_boxChannels_currentIndexChanged(int index);
    void on_btnProcessMultipleData_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    enum class Run { NoTouch, Touch, Random };

    void setupUi();
    void retranslateUi();
    void connectController();
    void setAnalogDefaults();
    void warnDamagedDescription(const TouchDescription& description, int size);
    void setSpin(QSpinBox* box, int maximum, int value);
    // Takes the channel box's choice into channelIndex/channelName; false when there is none.
    bool takeChannelChoice();
    void startRun(Run run);
    void countDown(QSpinBox* timeBox, int64_t elapsedMs);
    void warnAbnormal();
    void appendPacketToPlot(QCustomPlot* plot, const QByteArray& packet, TouchRunStats& stats, int32_t& counter);
    void preparePlots();
    int64_t now() const;
    // Appends one line of the report, escaped, in black or red.
    void appendOutput(const QString& text, bool error = false);
    bool twoRunAnalysis(const QString& workbookName);
    bool curveTraining(const QString& workbookName);

    GlobalModel* m_model = nullptr;
    Clock m_clock;
    QTimer* m_timer = nullptr;
    int64_t m_startMs = 0;
    TouchTrainingState m_trainingState = Idle;
    TouchRunStats m_touchStats, m_noTouchStats, m_randomStats;
    mutable std::mutex m_mutex;
    TouchRunSummary m_touchSummary, m_noTouchSummary, m_randomSummary;
    Packets m_touchPackets, m_noTouchPackets, m_randomPackets;
    std::vector<SensitivityTableRow> m_table;
    std::vector<QString> m_defineLines;
    std::vector<TouchAnalysisResult> m_fileResults;
    std::vector<TouchChannelEntry> m_touchChannels;
    std::vector<QString> m_headerLines;
    int32_t m_channelIndex = 0;
    QString m_channelName;
    QString m_musicFile;
    bool m_musicPlaying = false;
    bool m_tableValid = true;
    LevelChooser m_chooseLevel;
    KeyDetectRunner m_detectKeys;

    // The form.
    QGroupBox* groupBox = nullptr;
    QPushButton* btn_queryLevel = nullptr;
    QLabel* label_2 = nullptr;
    QSpinBox* boxNoTouchRecordTime = nullptr;
    QLabel* label_6 = nullptr;
    QSpinBox* boxVolUpperLimitLevel = nullptr;
    QLabel* label_3 = nullptr;
    QSpinBox* boxTouchRecordTime = nullptr;
    QLabel* label_7 = nullptr;
    QSpinBox* boxVolLowerLimitLevel = nullptr;
    QLabel* labelBoxRandomTouch = nullptr;
    QSpinBox* boxRandomTouchRecordTime = nullptr;
    QLabel* label_8 = nullptr;
    QSpinBox* boxChargeCurrentLevel = nullptr;
    QLineEdit* lineEditMusicFilePath = nullptr;
    QPushButton* btnSelectMusicFile = nullptr;
    QLabel* labelState = nullptr;
    QLabel* labelCountDown = nullptr;
    QLabel* label = nullptr;
    QComboBox* boxChannels = nullptr;
    QPushButton* btnStart = nullptr;
    QLabel* label_4 = nullptr;
    QCustomPlot* plotNoTouchData = nullptr;
    QLabel* label_5 = nullptr;
    QCustomPlot* plotTouchData = nullptr;
    QLabel* labelPlotRandomData = nullptr;
    QCustomPlot* plotRandomTouchData = nullptr;
    QPlainTextEdit* editOutput = nullptr;
};
