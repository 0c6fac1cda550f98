#pragma once

#include "comm/DeviceChannels.h"

#include <QAbstractNativeEventFilter>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class AudioEffectView;
class AudioToolkitMainView;
class CommSettingForm;
class GlobalModel;
class LogLines;
class MultiChannelForm;
class QAction;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TouchDebugForm;
struct WorkType;

// The one top-level window, built once for one work type (channel): connection
// settings with the offline box, the channel's view, and the log pane; menus, status
// bar and the system-information line.
//
// The constructor never ends the process: when the user declines the start-up
// choice, or the work type's view is not part of this build, it records that in
// startupOutcome() and main decides.
class MainWindow : public QMainWindow, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum class StartupOutcome {
        Ready,       // built; main shows it
        Declined,    // the user declined the work-type choice: exit 0
        Unavailable, // the work type's view is not in this build: exit with a message
    };

    static constexpr int kMultiChannel = DeviceChannel::kMultiChannel;
    static constexpr int kQueryIntervalMs = 1000;

    MainWindow(const QString& type, const QString& port, const QString& file, const QString& duration,
               const QString& samplerate, const QString& proxy, const QString& loadConfig, const QString& loadUi,
               const QString& saveDir, bool asyncSerial, QWidget* parent = nullptr);
    ~MainWindow() override;

    StartupOutcome startupOutcome() const { return m_startupOutcome; }
    // The --type value (or the dialog's choice) whose view is missing, and that view.
    QString unavailableWorkType() const { return m_unavailableType; }
    QString unavailableView() const { return m_unavailableView; }
    int channel() const { return m_channel; }

    // The window's base title; in proxy mode followed by " (Proxying)".
    static QString baseTitle();

    // How a failed command ends an automatic command-line recording; by default
    // QCoreApplication::exit(code), which leaves every event loop.
    using ProcessExit = std::function<void(int)>;
    static void setProcessExit(ProcessExit exit);

    // The help document of a work type, in the "helpdoc" folder beside the program.
    static QString helpFileForChannel(int channel);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

signals:
    void show_message_box(QString msg);

public slots:
    // Status bar and log pane.
    void on_commandFailed(QString msg);
    void on_commandSuccessed(QString msg);
    void on_commandSuccessedNoLog(QString msg);
    void on_infoLog(QString msg);
    void on_clearLogButton_clicked();
    void on_message_box(QString msg);

    // Initial synchronisation and the 1000 ms poll.
    void on_initialSyncFinished(int channel);
    void on_shouldFireQueryResend();
    void on_shouldFireQuerySysInfo();

    void on_actionHelp_triggered();
    void on_actionCopyright_triggered();
    void on_actionChinese_triggered();
    void on_actionEnglish_triggered();

    // --- Device handling and files (MainWindowDevice.cpp, MainWindowFiles.cpp) -----
    // Controller reactions.
    void on_infoAskForResend(int channel);
    void on_infoResendReady(int channel);
    void on_infoResendFinished(int channel);
    void on_infoDeviceOffline(int channel);
    void on_infoDeviceOnline(int channel);
    void on_infoWriteFileFinished(int channel, int fileId);
    void on_infoWriteFileFailed(int channel, int fileId, QString msg);
    void on_infoClearFileFinished(int channel, int fileId);
    void on_infoFailedWriteFileContent(int channel, int fileId, int offset, int size);
    void on_infoConfigFileRead(int channel, int fileId, QByteArray buf);
    void on_sysInfoUpdate(QByteArray qbaData);
    void on_sysInfoNotSupported();
    void on_infoResyncStart(int channel);
    void on_infoResyncFinished(int channel);
    void on_infoResyncFinishedFailed(int channel);
    void on_passwordRequired(int channel, int tag);
    // "Operations" and "Settings" actions on the device.
    void on_actionReset_triggered();
    void on_actionReset_All_Mode_triggered();
    void on_actionReopen_Serial_Port_triggered();
    void on_action_enable_sysinfo_query_triggered();
    void on_actionEnable_Saving_Disabled_EQ_Point_Data_triggered(bool checked);
    // File actions and the offline box.
    void on_actionExport_Firmware_Settings_triggered();
    void on_actionImport_Firmware_Settings_triggered();
    void on_boxSelectSDKVersion_currentIndexChanged(int index);
    void on_boxSelectVersion_currentIndexChanged(int index);
    void on_btnSelectSDKAndOffline_clicked();
    void on_btnOpenFirmwareAndOfflineEdit_clicked();
    void on_actionLoad_Effect_File_triggered();
    void on_actionSave_Effect_File_triggered();
    void on_actionContinue_Write_Config_File_triggered();
    void on_actionSet_Password_triggered();
    void on_btnSelectMultipleDataProcess_clicked();

public:
    // The autosave of the current configuration, in the working directory; nothing
    // while no device context is open. False when it was due and could not be written.
    bool writeAutosave();
    // Offers the autosave once the device is in step after an opening of the port.
    // True when every value of the channel went to the device (the user said Yes).
    bool restoreAutosave(int channel);
    // Reads offline UI settings (a chip configuration) into the controller; true when
    // they were taken.
    bool loadOfflineUiSettings(const QString& path, bool askEdit);
    static QString readChipConfigReadme(const QString& path);
    void showInvalidFileWarning(const QString& text);
    void loadSdkList(const QString& iniPath);
    // --- end of device handling and files --------------------------------------------

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    // The texts the work type and proxy mode put over the form's own.
    void applyWorkTypeTexts();
    void connectControllerSignals();
    void connectActions();
    // Settles the work type from --type or the selection dialog; false when the
    // start-up ends here (declined, or the view is missing).
    bool chooseWorkType(const QString& type);
    void buildWorkTypeView(const QString& port, const QString& file, const QString& duration,
                           const QString& samplerate);
    void applyPanelChoices();
    // The record views (fixed- and variable-length recording); with a port, the automatic recording.
    void buildRecordView(const QString& port, const QString& file, const QString& duration,
                         const QString& samplerate);
    void startProxy(const QString& proxy, const QString& loadConfig);
    void loadStartupFiles(const QString& loadConfig, const QString& loadUi);
    // Checks an echo-cancellation image given on the command line and loads it into the
    // device's modes once the connection has read them.
    void holdAecConfigForDevice(const QString& path);
    // Builds the offline model from a firmware image read from a file; a refused image
    // gets the invalid-file box. False when nothing was loaded.
    bool loadOfflineImage(const QByteArray& bytes);
    void appendLog(const QString& msg);
    void hideDeviceMenus();

    // --- Device handling and files (MainWindowDevice.cpp, MainWindowFiles.cpp) -----
    struct SdkEntry
    {
        QString name;
        std::vector<QString> versions;
        std::vector<QString> descFiles;
    };
    // Connects the controller's device signals, the menus and the offline box, and
    // loads the SDK list of the offline box.
    void setupDeviceHandling();
    void setupFileActions();
    // The rest of the reaction to the end of an initial synchronisation: the offer of
    // the autosave once per opening of the port.
    void continueInitialSync(int channel);
    // The channel's effect view (effect channels), or null.
    AudioEffectView* effectView() const;
    // Ends a resend cycle, so that the device may ask again.
    void endResend();

    enum class AutosaveOutcome { NotDue, Written, Failed };
    // writeAutosave without the report.
    AutosaveOutcome saveAutosave(QString* error);
    QString autosaveFailedText(const QString& error) const;
    // The autosave will be offered once this synchronisation of channel ends.
    bool autosaveOffered(int channel) const;
    // The values the device needs once the autosave question was answered No (or
    // not asked after all), when they were held back for it.
    void writeHeldInitialValues();
    // The port went away under the tool: says so, and where the values are kept.
    void reportContextLost(const QString& portName);
    // The resend and system-information poll goes out on this tick.
    bool pollDue() const;

    std::vector<SdkEntry> m_sdkList;
    // From the device's request for a resend until the cycle ends: the poll keeps
    // running meanwhile, and a second request must not stack another prompt.
    bool m_resendInProgress = false;
    // The autosave written when the last context was lost, and why it failed.
    AutosaveOutcome m_closingSave = AutosaveOutcome::NotDue;
    QString m_closingSaveError;
    // --- end of device handling and files --------------------------------------------

    GlobalModel* m_model = nullptr;
    const WorkType* m_workType = nullptr;
    // The view of the effect channels; a child of tab 1, null for other work types.
    AudioEffectView* m_effectView = nullptr;
    AudioToolkitMainView* m_atkView = nullptr;
    // The form of the touch-debug channel; a child of tab 1, null for other work types.
    TouchDebugForm* m_touchDebugForm = nullptr;
    // The form of the multi-channel work type; a child of tab 1, null otherwise.
    MultiChannelForm* m_multiChannelForm = nullptr;
    int m_channel = 0;
    QTimer* m_queryTimer = nullptr;
    bool m_exitOnCommandFailure = false;
    bool m_proxying = false;
    QString m_saveDir;
    // Shown non-modally over the active window, which may be deleted while it is
    // shown: the box then goes with it and a new one is made next time.
    QPointer<QMessageBox> m_messageBox;
    StartupOutcome m_startupOutcome = StartupOutcome::Ready;
    QString m_unavailableType;
    QString m_unavailableView;

    // The form.
    QWidget* m_centralwidget = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QLabel* m_sysInfo = nullptr;
    QWidget* m_tabCommSettings = nullptr;
    QPushButton* m_btnSelectMultipleDataProcess = nullptr;
    CommSettingForm* m_commSettingWidget = nullptr;
    QGroupBox* m_boxOfflineConfig = nullptr;
    QPushButton* m_btnOpenFirmwareAndOfflineEdit = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_label3 = nullptr;
    QComboBox* m_boxSelectSDKVersion = nullptr;
    QLabel* m_label2 = nullptr;
    QComboBox* m_boxSelectVersion = nullptr;
    QPlainTextEdit* m_editReadme = nullptr;
    QPushButton* m_btnSelectSDKAndOffline = nullptr;
    QWidget* m_tabType = nullptr;
    QGridLayout* m_gridLayoutType = nullptr;
    QWidget* m_tabLog = nullptr;
    QPushButton* m_clearLogButton = nullptr;
    QPlainTextEdit* m_logEdit = nullptr;
    std::unique_ptr<LogLines> m_logLines;

    QMenu* m_menuFile = nullptr;
    QMenu* m_menuReset = nullptr;
    QMenu* m_menuSettings = nullptr;
    QMenu* m_menuLanguage = nullptr;
    QMenu* m_menuAbout = nullptr;
    QMenu* m_menuManual = nullptr;
    QAction* m_actionManual = nullptr;
    // The "resyncing" box while a resend runs; closed when it ends.
    QPointer<QWidget> m_resyncNotice;
    QAction* m_actionSave_Effect_File = nullptr;
    QAction* m_actionLoad_Effect_File = nullptr;
    QAction* m_actionExport_Firmware_Settings = nullptr;
    QAction* m_actionImport_Firmware_Settings = nullptr;
    QAction* m_actionReset = nullptr;
    QAction* m_actionReset_All_Mode = nullptr;
    QAction* m_actionReopen_Serial_Port = nullptr;
    QAction* m_actionContinue_Write_Config_File = nullptr;
    QAction* m_actionEnable_Offline_Detect = nullptr;
    QAction* m_actionEnable_SysInfo_Detect = nullptr;
    QAction* m_actionEnable_Unknown_Command_Prompt = nullptr;
    QAction* m_actionEnable_Saving_Disabled_EQ_Point_Data = nullptr;
    QAction* m_actionSet_Password = nullptr;
    QAction* m_actionChinese = nullptr;
    QAction* m_actionEnglish = nullptr;
    QAction* m_actionHelp = nullptr;
    QAction* m_actionCopyright = nullptr;
};
