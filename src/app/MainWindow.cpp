/*
 * Builds the main window for one work type and connects the shared GlobalModel to its panels. The
 * constructor sets up the form and the signals, lets chooseWorkType pick a row of the work type
 * table and stops early if that fails; the view, proxy link, device handling and startup files
 * then follow in this order. The chosen row and m_channel steer the tabs, menus, help file and
 * polling. Results from the model go to the status bar and the log pane, and during unattended
 * recording a failure also ends the process.
 */
#include "app/MainWindow.h"
#include "atkui/AudioToolkitMainView.h"

#include "app/CommSettingForm.h"
#include "app/CopyrightDialog.h"
#include "app/LogLines.h"
#include "app/MultiChannelForm.h"
#include "app/SelectChannelDialog.h"
#include "app/WorkType.h"
#include "comm/DeviceChannels.h"
#include "effects/AudioEffectView.h"
#include "model/GlobalModel.h"
#include "platform/DeviceChangeWatcher.h"
#include "platform/DocumentOpener.h"
#include "platform/Prompt.h"
#include "platform/UiScale.h"
#include "record/AudioRecordView.h"
#include "record/MicDutView.h"
#include "record/MicSpkView.h"
#include "record/VarLenRecordView.h"
#include "record/io/IoTestForm.h"
#include "record/touch/TouchDebugForm.h"
#include "record/touch/TouchDebugQuestionDialog.h"
#include "widgets/FormParts.h"
#include "widgets/ShellGlobals.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <memory>
#include <type_traits>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr int kSettingsTab = 0;
constexpr int kTypeTab = 1;
// Used when a record view opens its port at start; the baud rate box of the panel is not consulted
// then.
constexpr int kAutoRecordBaudRate = 115200;

// Keeps the exit action in a local static, made on first use, so setProcessExit can replace it for
// all windows. The callers look it up at the moment of exit and so get the latest one.
MainWindow::ProcessExit& processExit()
{
    static MainWindow::ProcessExit exit = [](int code) { QCoreApplication::exit(code); };
    return exit;
}


} // namespace

// On an early return m_startupOutcome holds the reason and the window has no view, proxy link or
// device handling, so the outcome has to be read before the window is used.
MainWindow::MainWindow(const QString& type, const QString& port, const QString& file, const QString& duration,
                       const QString& samplerate, const QString& proxy, const QString& loadConfig,
                       const QString& loadUi, const QString& saveDir, bool asyncSerial, QWidget* parent)
    : QMainWindow(parent), m_model(GlobalModel::instance()), m_saveDir(saveDir)
{
    m_messageBox = new QMessageBox(this);
    setupUi();

    m_menuLanguage->menuAction()->setVisible(false);
    // Hidden for most work types; buildWorkTypeView shows it again for touch debugging.
    m_btnSelectMultipleDataProcess->setVisible(false);

    // Only created here. It starts in on_initialSyncFinished, so nothing is polled before a device
    // has been read.
    m_queryTimer = new QTimer(this);
    m_actionExport_Firmware_Settings->setVisible(false);
    m_actionImport_Firmware_Settings->setVisible(false);
    // One timer drives both polls. Qt calls the slots in the order they were connected, so the
    // resend is considered before the system information query.
    connect(m_queryTimer, &QTimer::timeout, this, &MainWindow::on_shouldFireQueryResend);
    connect(m_queryTimer, &QTimer::timeout, this, &MainWindow::on_shouldFireQuerySysInfo);

    // Replaces the form's own title, which setupUi has just set through retranslateUi.
    setWindowTitle(baseTitle());

    connect(this, &MainWindow::show_message_box, this, &MainWindow::on_message_box);
    connectControllerSignals();
    connect(m_commSettingWidget, &CommSettingForm::infoLog, this, &MainWindow::on_infoLog);
    connectActions();

    if (!chooseWorkType(type))
        return;
    buildWorkTypeView(port, file, duration, samplerate);
    // Comes after buildWorkTypeView, whose applyPanelChoices sets the choices of the work type.
    // hideSyncChoice moves the selection to Bluetooth, so checkAsync has to be the last call.
    if (asyncSerial) {
        m_commSettingWidget->hideSyncChoice();
        m_commSettingWidget->checkAsync();
    }
    startProxy(proxy, loadConfig);
    // Device handling and file actions (MainWindowDevice.cpp, MainWindowFiles.cpp).
    setupDeviceHandling();
    setupFileActions();
    // Needs the view made by buildWorkTypeView and the m_proxying flag set by startProxy, which
    // decides whether files may be loaded at all.
    loadStartupFiles(loadConfig, loadUi);

    // Replaces the size from setupUi by 800 by 600 times the scale: a factor of 1.5 gives 1200 by
    // 900.
    resize(static_cast<int>(uiScaleFactor() * 800), static_cast<int>(uiScaleFactor() * 600));
}

MainWindow::~MainWindow() = default;

QString MainWindow::baseTitle()
{
    return QStringLiteral("SonarkStudio 0.1.49  (@20231027.3)");
}

// An empty function brings back the default, so processExit() never holds one that would throw
// when called.
void MainWindow::setProcessExit(ProcessExit exit)
{
    processExit() = exit ? std::move(exit) : [](int code) { QCoreApplication::exit(code); };
}

// --- Form ----------------------------------------------------------------------------

void MainWindow::setupUi()
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(800, 627);

    m_centralwidget = namedChild<QWidget>(this, "centralwidget");
    auto* gridLayout2 = namedChild<QGridLayout>(m_centralwidget, "gridLayout_2");
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_tabWidget = namedChild<QTabWidget>(m_centralwidget, "tabWidget");
    gridLayout->addWidget(m_tabWidget, 0, 0);
    gridLayout2->addLayout(gridLayout, 0, 0);
    m_sysInfo = namedChild<QLabel>(m_centralwidget, "sysInfo");
    m_sysInfo->setMinimumHeight(20);
    m_sysInfo->setTextFormat(Qt::PlainText);
    gridLayout2->addWidget(m_sysInfo, 1, 0);

    // Tab 0: connection settings and the offline box.
    m_tabCommSettings = new QWidget;
    m_tabCommSettings->setObjectName(QStringLiteral("tabCommSettings"));
    auto* gridLayout4 = namedChild<QGridLayout>(m_tabCommSettings, "gridLayout_4");
    auto* gridLayout3 = new QGridLayout;
    gridLayout3->setObjectName(QStringLiteral("gridLayout_3"));
    m_btnSelectMultipleDataProcess = namedChild<QPushButton>(m_tabCommSettings, "btnSelectMultipleDataProcess");
    gridLayout3->addWidget(m_btnSelectMultipleDataProcess, 0, 0);
    m_commSettingWidget = namedChild<CommSettingForm>(m_tabCommSettings, "commSettingWidget");
    gridLayout3->addWidget(m_commSettingWidget, 1, 0);
    m_boxOfflineConfig = namedChild<QGroupBox>(m_tabCommSettings, "boxOfflineConfig");
    auto* verticalLayout3 = namedChild<QVBoxLayout>(m_boxOfflineConfig, "verticalLayout_3");
    auto* gridLayout5 = new QGridLayout;
    gridLayout5->setObjectName(QStringLiteral("gridLayout_5"));
    m_btnOpenFirmwareAndOfflineEdit = namedChild<QPushButton>(m_boxOfflineConfig, "btnOpenFirmwareAndOfflineEdit");
    m_label = namedChild<QLabel>(m_boxOfflineConfig, "label");
    m_label3 = namedChild<QLabel>(m_boxOfflineConfig, "label_3");
    m_boxSelectSDKVersion = namedChild<QComboBox>(m_boxOfflineConfig, "boxSelectSDKVersion");
    m_boxSelectSDKVersion->setMinimumWidth(300);
    m_label2 = namedChild<QLabel>(m_boxOfflineConfig, "label_2");
    m_boxSelectVersion = namedChild<QComboBox>(m_boxOfflineConfig, "boxSelectVersion");
    m_editReadme = namedChild<QPlainTextEdit>(m_boxOfflineConfig, "editReadme");
    m_editReadme->setReadOnly(true);
    m_btnSelectSDKAndOffline = namedChild<QPushButton>(m_boxOfflineConfig, "btnSelectSDKAndOffline");
    gridLayout5->addWidget(m_btnOpenFirmwareAndOfflineEdit, 0, 0, 1, 2);
    gridLayout5->addWidget(m_label, 1, 0, 1, 2);
    gridLayout5->addWidget(m_label3, 2, 0);
    gridLayout5->addWidget(m_boxSelectSDKVersion, 2, 1);
    gridLayout5->addWidget(m_label2, 3, 0);
    gridLayout5->addWidget(m_boxSelectVersion, 3, 1);
    gridLayout5->addWidget(m_editReadme, 4, 0, 2, 1);
    gridLayout5->addWidget(m_btnSelectSDKAndOffline, 4, 1);
    verticalLayout3->addLayout(gridLayout5);
    gridLayout3->addWidget(m_boxOfflineConfig, 2, 0);
    gridLayout4->addLayout(gridLayout3, 0, 0);
    // The stretching spacer takes the spare height and keeps the boxes at the top of the tab.
    gridLayout4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    // Added first, so its index is kSettingsTab. The tab texts are left empty here and set by
    // retranslateUi.
    m_tabWidget->addTab(m_tabCommSettings, QString());

    // Tab 1: the channel's view.
    m_tabType = new QWidget;
    m_tabType->setObjectName(QStringLiteral("tabType"));
    auto* gridLayout6 = namedChild<QGridLayout>(m_tabType, "gridLayout_6");
    // Stays empty until buildWorkTypeView puts the view of the work type into cell 0, 0.
    m_gridLayoutType = new QGridLayout;
    m_gridLayoutType->setObjectName(QStringLiteral("gridLayoutType"));
    gridLayout6->addLayout(m_gridLayoutType, 0, 0);
    // The second tab, so its index is kTypeTab; a tab inserted before it would break both that
    // constant and the texts set through it.
    m_tabWidget->addTab(m_tabType, QString());

    // Tab 2: the log pane.
    m_tabLog = new QWidget;
    m_tabLog->setObjectName(QStringLiteral("tab"));
    auto* horizontalLayout = namedChild<QHBoxLayout>(m_tabLog, "horizontalLayout");
    auto* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_clearLogButton = namedChild<QPushButton>(m_tabLog, "clearLogButton");
    m_logEdit = namedChild<QPlainTextEdit>(m_tabLog, "logEdit");
    // LogLines keeps its own record of the pane's last lines. Text written to m_logEdit directly
    // would make the two differ, and a later fold would rewrite the wrong line.
    m_logLines = std::make_unique<LogLines>(m_logEdit);
    verticalLayout->addWidget(m_clearLogButton);
    verticalLayout->addWidget(m_logEdit);
    horizontalLayout->addLayout(verticalLayout);
    m_tabWidget->addTab(m_tabLog, QString());

    setCentralWidget(m_centralwidget);
    statusBar()->setObjectName(QStringLiteral("statusbar"));
    menuBar()->setObjectName(QStringLiteral("menubar"));

    // Menus and actions are made without texts; retranslateUi supplies them, so a change of
    // language can repeat that step alone.
    const auto menu = [this](const char* name) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        return m;
    };
    const auto action = [this](QMenu* m, const char* name, bool checkable = false, bool checked = false) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        // Checkable comes before checked, because only a checkable action can be checked.
        a->setCheckable(checkable);
        a->setChecked(checked);
        m->addAction(a);
        return a;
    };
    m_menuFile = menu("menuFile");
    m_actionSave_Effect_File = action(m_menuFile, "actionSave_Effect_File");
    m_actionLoad_Effect_File = action(m_menuFile, "actionLoad_Effect_File");
    m_menuFile->addSeparator();
    m_actionExport_Firmware_Settings = action(m_menuFile, "actionExport_Firmware_Settings");
    m_actionImport_Firmware_Settings = action(m_menuFile, "actionImport_Firmware_Settings");
    m_menuReset = menu("menuReset");
    m_actionReset = action(m_menuReset, "actionReset");
    m_actionReset_All_Mode = action(m_menuReset, "actionReset_All_Mode");
    m_actionReopen_Serial_Port = action(m_menuReset, "actionReopen_Serial_Port");
    m_actionContinue_Write_Config_File = action(m_menuReset, "actionContinue_Write_Config_File");
    m_menuSettings = menu("menuSettings");
    // These switches are read when a poll or a failure comes up, so a change by the user takes
    // effect without further wiring.
    m_actionEnable_Offline_Detect = action(m_menuSettings, "actionEnable_Offline_Detect", true, true);
    m_actionEnable_SysInfo_Detect = action(m_menuSettings, "actionEnable_SysInfo_Detect", true, true);
    m_actionEnable_Unknown_Command_Prompt = action(m_menuSettings, "actionEnable_Unknown_Command_Prompt", true, true);
    m_actionEnable_Saving_Disabled_EQ_Point_Data =
        action(m_menuSettings, "actionEnable_Saving_Disabled_EQ_Point_Data", true, false);
    m_actionSet_Password = action(m_menuSettings, "actionSet_Password");
    m_menuLanguage = menu("menuLanguage");
    m_actionChinese = action(m_menuLanguage, "actionChinese");
    m_actionEnglish = action(m_menuLanguage, "actionEnglish");
    m_menuAbout = menu("menuAbout");
    m_actionHelp = action(m_menuAbout, "actionHelp");
    m_actionCopyright = action(m_menuAbout, "actionCopyright");
    m_menuManual = menu("menuManual");
    // The menu's entry opens the manual; opening the menu alone chooses nothing.
    m_actionManual = action(m_menuManual, "actionManual");

    // Has to come after all widgets and actions are made, since it sets texts on them without null
    // checks.
    retranslateUi();
    m_tabWidget->setCurrentIndex(kSettingsTab);
}

// Runs while the form is built and again on each language change. It also works before a work type
// is chosen, because it uses nothing of the type but m_channel.
void MainWindow::retranslateUi()
{
    setWindowTitle(tr("MainWindow"));
    m_btnSelectMultipleDataProcess->setText(tr("Multiple Data Process"));
    m_boxOfflineConfig->setTitle(tr("Offline"));
    m_btnOpenFirmwareAndOfflineEdit->setText(tr("Open Firmware (Offline Edit)"));
    m_label->setText(tr("Select Configuration"));
    m_label3->setText(tr("Chip"));
    m_label2->setText(tr("EQ Version"));
    m_btnSelectSDKAndOffline->setText(tr("Offline Edit"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabCommSettings), tr("Settings"));
    // The name of this tab depends on the work type, so it stays empty until applyWorkTypeTexts
    // fills it in.
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabType), QString());
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabLog), tr("Log"));
    m_clearLogButton->setText(tr("Clear Log"));

    m_menuFile->setTitle(tr("File"));
    m_actionSave_Effect_File->setText(tr("Save Effect File"));
    m_actionLoad_Effect_File->setText(tr("Load Effect File"));
    m_actionExport_Firmware_Settings->setText(tr("Export  Offline UI Settings"));
    m_actionExport_Firmware_Settings->setIconText(tr("Export  Offline UI Setting"));
    m_actionExport_Firmware_Settings->setToolTip(tr("Export  Offline UI Setting"));
    m_actionImport_Firmware_Settings->setText(tr("Import Offline UI Settings"));
    m_actionImport_Firmware_Settings->setIconText(tr("Export  Offline UI Setting"));
    m_actionImport_Firmware_Settings->setToolTip(tr("Export  Offline UI Setting"));
    m_menuReset->setTitle(tr("Operations"));
    m_actionReset->setText(tr("Reset Current Mode"));
    m_actionReset_All_Mode->setText(tr("Reset All Mode"));
    m_actionReopen_Serial_Port->setText(tr("Reopen Serial Port"));
    m_actionContinue_Write_Config_File->setText(tr("Continue Write Config File"));
    m_menuSettings->setTitle(tr("Settings"));
    m_actionEnable_Offline_Detect->setText(tr("Enable Offline Detect"));
    m_actionEnable_SysInfo_Detect->setText(tr("Enable SysInfo Detect"));
    m_actionEnable_Unknown_Command_Prompt->setText(tr("Enable Unknown Command Prompt"));
    m_actionEnable_Saving_Disabled_EQ_Point_Data->setText(tr("Enable Saving Disabled EQ Point Data"));
    m_actionSet_Password->setText(tr("Set Password"));
    m_menuLanguage->setTitle(tr("Language"));
    // Not translated, so a reader of Chinese finds the entry whatever language is active.
    m_actionChinese->setText(QStringLiteral("中文"));
    m_actionEnglish->setText(tr("English"));
    m_menuAbout->setTitle(tr("About"));
    m_actionHelp->setText(tr("Help"));
    m_actionCopyright->setText(tr("Copyright"));
    m_menuManual->setTitle(tr("Manual"));
    m_actionManual->setText(helpFileForChannel(m_channel));
}

// Lays the texts of the work type over those of retranslateUi and must therefore run after it.
// Before a work type is chosen only the title is set.
void MainWindow::applyWorkTypeTexts()
{
    const QString title = baseTitle();
    setWindowTitle(m_proxying ? tr("%1 (Proxying)").arg(title) : title);
    if (!m_workType)
        return;
    // The row holds the source text, which is translated here at each call, so the tab follows a
    // change of language.
    m_tabWidget->setTabText(kTypeTab, tr(m_workType->tabText));
    m_actionManual->setText(helpFileForChannel(m_channel));
    // Only this channel renames the two file actions; the others keep the texts from
    // retranslateUi.
    if (m_channel == DeviceChannel::kEqConfig) {
        m_actionLoad_Effect_File->setText(tr("Import Firmware Configuration"));
        m_actionSave_Effect_File->setText(tr("Export Firmware Configuration"));
    }
}

// Runs after setupUi, as the port list is connected straight to the panel. Without a model nothing
// is connected and the window stays passive.
void MainWindow::connectControllerSignals()
{
    if (!m_model)
        return;
    connect(m_model, &GlobalModel::serialInfoUpdated, m_commSettingWidget, &CommSettingForm::serialInfoUpdated);
    connect(m_model, &GlobalModel::infoCommandFailed, this, &MainWindow::on_commandFailed);
    connect(m_model, &GlobalModel::infoCommandSuccessed, this, &MainWindow::on_commandSuccessed);
    connect(m_model, &GlobalModel::infoCommandSuccessedNoLog, this, &MainWindow::on_commandSuccessedNoLog);
    connect(m_model, &GlobalModel::infoLog, this, &MainWindow::on_infoLog);
    connect(m_model, &GlobalModel::infoInitialSyncFinished, this, &MainWindow::on_initialSyncFinished);
}

void MainWindow::connectActions()
{
    connect(m_clearLogButton, &QPushButton::clicked, this, &MainWindow::on_clearLogButton_clicked);
    connect(m_actionCopyright, &QAction::triggered, this, &MainWindow::on_actionCopyright_triggered);
    connect(m_actionHelp, &QAction::triggered, this, &MainWindow::on_actionHelp_triggered);
    // The manual entry and the help entry share one slot, which opens the help file of the current
    // channel.
    connect(m_actionManual, &QAction::triggered, this, &MainWindow::on_actionHelp_triggered);
    connect(m_actionChinese, &QAction::triggered, this, &MainWindow::on_actionChinese_triggered);
    connect(m_actionEnglish, &QAction::triggered, this, &MainWindow::on_actionEnglish_triggered);
}

// --- Work type -------------------------------------------------------------------------

bool MainWindow::chooseWorkType(const QString& type)
{
    // Kept apart from the row because it names the type in the message for an unavailable view; a
    // choice made in the dialog replaces it by the row's own type.
    QString typeName = type;
    // A type text that matches a row skips the dialog. Otherwise the user chooses, and both a
    // cancelled dialog and a choice without a row count as declined.
    const WorkType* row = WorkType::fromTypeOption(type);
    if (!row) {
        SelectChannelDialog dialog;
        if (dialog.exec() != QDialog::Accepted) {
            m_startupOutcome = StartupOutcome::Declined;
            return false;
        }
        row = WorkType::fromChoice(dialog.selectedChannel());
        if (!row) {
            m_startupOutcome = StartupOutcome::Declined;
            return false;
        }
        typeName = QLatin1String(row->type);
    }
    m_workType = row;
    m_channel = row->channel;
    // Set before any view is built, because buildRecordView and startProxy open their port on the
    // model's current channel.
    if (m_model)
        m_model->setCurrentChannel(m_channel);
    // The row is known but has no view. This outcome is kept apart from Declined, with the type
    // and view names stored so that they can be reported.
    if (!row->viewAvailable) {
        m_startupOutcome = StartupOutcome::Unavailable;
        m_unavailableType = row->channel == kMultiChannel ? QStringLiteral("multi-channel (%1)").arg(typeName)
                                                          : typeName;
        m_unavailableView = QLatin1String(row->viewName);
        return false;
    }
    if (m_channel == DeviceChannel::kTouchDebug) {
        // The hardware checklist comes first; declining it ends the start-up.
        TouchDebugQuestionDialog questions;
        if (questions.exec() != QDialog::Accepted) {
            m_startupOutcome = StartupOutcome::Declined;
            return false;
        }
    }
    return true;
}

// Sets the texts, puts the view for m_channel into the type tab, and then hides the boxes, menus
// and link kinds the work type does not use.
void MainWindow::buildWorkTypeView(const QString& port, const QString& file, const QString& duration,
                                   const QString& samplerate)
{
    applyWorkTypeTexts();
    if (DeviceChannel::isEffectChannel(m_channel)) {
        // m_effectView is set only here, and loadStartupFiles tests it to see whether a
        // configuration file has somewhere to go.
        m_effectView = new AudioEffectView(m_channel);
        m_gridLayoutType->addWidget(m_effectView, 0, 0);
    }
    if (m_channel == DeviceChannel::kRecord || m_channel == DeviceChannel::kVarRecord)
        buildRecordView(port, file, duration, samplerate);
    if (m_channel == DeviceChannel::kAudioToolkit) {
        m_atkView = new AudioToolkitMainView(nullptr, m_model);
        m_gridLayoutType->addWidget(m_atkView, 0, 0);
    }
    if (m_channel == DeviceChannel::kIoTest)
        m_gridLayoutType->addWidget(new IoTestForm, 0, 0);
    if (m_channel == kMultiChannel) {
        m_multiChannelForm = new MultiChannelForm(nullptr, m_model);
        m_gridLayoutType->addWidget(m_multiChannelForm, 0, 0);
    }
    // More than one work type uses this channel, so the view name in the row decides between the
    // two views.
    if (m_channel == DeviceChannel::kMicrophone) {
        if (QLatin1String(m_workType->viewName) == QLatin1String("MicSpkView"))
            m_gridLayoutType->addWidget(new MicSpkView, 0, 0);
        else
            m_gridLayoutType->addWidget(new MicDutView, 0, 0);
    }
    if (m_channel == DeviceChannel::kTouchDebug) {
        // Cancel is the preselected button, so just pressing Enter goes on without the manual. The
        // question comes before the form is built.
        if (Prompt::instance().information(this, QString(), tr("do you want to open help manual"),
                                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok)
            on_actionHelp_triggered();
        m_touchDebugForm = new TouchDebugForm(m_model);
        m_gridLayoutType->addWidget(m_touchDebugForm, 0, 0);
        m_btnSelectMultipleDataProcess->setVisible(true);
    }
    // An empty SDK list means there is nothing to pick offline. The text is read through the
    // pointer, so a row must hold an empty string and not null.
    if (!*m_workType->sdkList)
        m_boxOfflineConfig->setVisible(false);
    // The SDK list of the offline box (m_workType->sdkList) is loaded here.
    if (m_workType->hideMenus)
        hideDeviceMenus();
    applyPanelChoices();
}

// Builds the record view for the channel. With a port given it also opens that port and starts
// recording by itself, and the process ends when the recording finishes or a command fails.
void MainWindow::buildRecordView(const QString& port, const QString& file, const QString& duration,
                                 const QString& samplerate)
{
    // A generic lambda, so both view classes go through the same steps; each needs the
    // autoRecordFinished signal, setSaveDir and setAutoRecord.
    auto add = [&](auto* view) {
        using View = std::remove_pointer_t<decltype(view)>;
        m_gridLayoutType->addWidget(view, 0, 0);
        // The exit function is looked up when the signal arrives, so a replacement set after this
        // point is still used.
        connect(view, &View::autoRecordFinished, this, [](int code) { processExit()(code); });
        if (port.isEmpty() || !m_model)
            return;
        // Set before the port is opened, so a failure reported during the open already ends the
        // process.
        m_exitOnCommandFailure = true;
        if (!m_saveDir.isEmpty())
            view->setSaveDir(m_saveDir);
        // The link kind is fixed here and not taken from the panel; it has to be set before
        // openPort, as in the panel's own Open.
        m_model->setBluetoothSerial(true);
        m_model->openPort(m_model->currentChannel(), port, kAutoRecordBaudRate);
        m_commSettingWidget->notePortOpened(port);
        // toInt gives 0 for an empty duration or one that is not a number.
        view->setAutoRecord(true, duration.toInt(), file);
    };
    if (m_channel == DeviceChannel::kVarRecord) {
        add(new VarLenRecordView);
        return;
    }
    // The rate is set before add(), which may open the port and start the recording at once. A
    // variable-length view gets no rate.
    auto* view = new AudioRecordView;
    if (!samplerate.isEmpty())
        view->setSampleRate(samplerate.toInt());
    add(view);
}

void MainWindow::applyPanelChoices()
{
    switch (m_workType->panel) {
    case WorkType::Panel::AllChoices:
        break;
    case WorkType::Panel::RestrictToSync:
        m_commSettingWidget->restrictToSync();
        break;
    case WorkType::Panel::HideSync:
        m_commSettingWidget->hideSyncChoice();
        break;
    case WorkType::Panel::HideSyncOnlyAsync:
        // The order matters: hideSyncChoice selects Bluetooth, then restrictToAsync moves the
        // selection to Async and hides Bluetooth. The other way round, a hidden Bluetooth button
        // would stay selected.
        m_commSettingWidget->hideSyncChoice();
        m_commSettingWidget->restrictToAsync();
        break;
    }
}

void MainWindow::hideDeviceMenus()
{
    m_menuFile->menuAction()->setVisible(false);
    m_menuReset->menuAction()->setVisible(false);
    m_menuSettings->menuAction()->setVisible(false);
}

// Without a proxy name the window just stays on the settings tab. With one, the link is opened
// from here and the user goes straight to the view.
void MainWindow::startProxy(const QString& proxy, const QString& loadConfig)
{
    if (proxy.isEmpty()) {
        m_tabWidget->setCurrentIndex(kSettingsTab);
        return;
    }
    // Set before applyWorkTypeTexts, which adds the proxy mark to the title when it sees this
    // flag.
    m_proxying = true;
    applyWorkTypeTexts();
    // Disabling the tab disables the panel in it as well, which makes
    // CommSettingForm::serialInfoUpdated return early. A port list without the proxy name would
    // otherwise close the link.
    m_tabWidget->setTabEnabled(kSettingsTab, false);
    m_tabWidget->setCurrentIndex(kTypeTab);
    if (!m_model)
        return;
    // The save directory, the proxy mode and the skipped configuration read are all set before
    // openPort, so they already hold when the link is being opened.
    m_model->setSaveDirectory(m_saveDir);
    m_model->setProxyMode(true);
    if (!loadConfig.isEmpty())
        m_model->setSkipDeviceConfigRead(true);
    m_model->openPort(m_model->currentChannel(), proxy, 0);
}

// The cases are tried in order: an echo cancellation image waits for the device, a proxied effect
// channel loads nothing, then the UI settings are loaded, and last the configuration goes to the
// toolkit view or the effect view.
void MainWindow::loadStartupFiles(const QString& loadConfig, const QString& loadUi)
{
    if (!loadConfig.isEmpty() && m_channel == DeviceChannel::kEchoCancellation) {
        // Works with the proxy link too: the image waits for the device's modes.
        holdAecConfigForDevice(loadConfig);
        return;
    }
    if (m_proxying && DeviceChannel::isEffectChannel(m_channel) && (!loadUi.isEmpty() || !loadConfig.isEmpty())) {
        // An offline load would close the proxy link at once and leave tab 0 disabled
        // with nothing ever sent: keep the link and say why the files were not loaded.
        appendLog(tr("proxy mode: --load-config and --load-ui are not used, the device connection stays open"));
        return;
    }
    // Does not return, so a configuration file given along with the UI settings is still loaded
    // after them.
    if (!loadUi.isEmpty() && (m_channel == DeviceChannel::kEqConfig || m_channel == DeviceChannel::kEffects)) {
        loadOfflineUiSettings(loadUi, false);
        m_tabWidget->setCurrentIndex(kTypeTab);
    }
    if (!loadConfig.isEmpty() && m_atkView) {
        // The view says itself when the file cannot be opened; a refused image gets the
        // reason on a line of its own, as the firmware box does.
        QString reason;
        if (!m_atkView->loadConfigFile(loadConfig, true, true, &reason) && QFileInfo::exists(loadConfig))
            showInvalidFileWarning(reason.isEmpty() ? tr("failed to parse config file")
                                                    : tr("failed to parse config file") + QLatin1Char('\n') + reason);
        return;
    }
    // A damaged file gets the box the menu's open gives, not a line on standard error.
    if (!loadConfig.isEmpty() && m_effectView && m_model
        && loadOfflineImage(m_model->readOfflineConfigFile(this, loadConfig)))
        m_tabWidget->setCurrentIndex(kTypeTab);
}

// Reads the image now and applies it when the echo cancellation channel next finishes its initial
// sync. Until then the image lives in the connected lambda.
void MainWindow::holdAecConfigForDevice(const QString& path)
{
    if (!m_model || !effectView())
        return;
    // The image names no modes or groups, so no offline model can be built from it:
    // it fills the modes the device reports.
    const QByteArray image = m_model->readOfflineConfigFile(this, path, DeviceChannel::kEchoCancellation);
    // Nothing was read, so no promise is logged and nothing waits for the device.
    if (image.isEmpty())
        return;
    appendLog(tr("config file %1 is loaded into the device when it is connected").arg(path));
    // The lambda has to capture its own connection before connect() has returned it, so the handle
    // lies in a shared pointer that is filled in afterwards.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(m_model, &GlobalModel::infoInitialSyncFinished, this, [this, image, path, once](int channel) {
        // The end of another channel's sync leaves the image waiting.
        if (channel != DeviceChannel::kEchoCancellation || !m_model)
            return;
        // Dropped before the image is tried, so neither a refused image nor a later reconnect
        // loads it a second time.
        disconnect(*once);
        if (!m_model->applyConfigContent(channel, false, image)) {
            showInvalidFileWarning(tr("failed to parse config file"));
            return;
        }
        // Reached only when the model has accepted the image; after a refusal nothing is sent on.
        m_model->resendChannelValues(channel);
        m_model->reapplyCurrentMode(channel);
        on_commandSuccessed(tr("load config file %1 ... ok").arg(path));
    });
}

// --- Status bar and log pane -----------------------------------------------------------

void MainWindow::appendLog(const QString& msg)
{
    // Window messages take this one way into the pane, so that repeats are counted and not listed
    // again.
    m_logLines->append(msg);
}

// Shows the failure in red and logs it. An unknown command on the audio-toolkit channel also
// raises a box unless the prompt is switched off, and in unattended recording the process ends
// with code 1.
void MainWindow::on_commandFailed(QString msg)
{
    statusBar()->setStyleSheet(QStringLiteral("color: red"));
    statusBar()->showMessage(msg);
    appendLog(msg);
    // The controller words this text in its own translation context.
    if (msg == QCoreApplication::translate("GlobalModel", "unknown command")
        && m_actionEnable_Unknown_Command_Prompt->isChecked() && m_model
        && m_model->currentChannel() == DeviceChannel::kAudioToolkit)
        emit show_message_box(tr("Unknow command, please make sure the module is enabled in the SDK."));
    if (m_exitOnCommandFailure) {
        // Unattended: the reason goes where the caller sees it.
        qWarning().noquote() << msg;
        processExit()(1);
    }
}

// Changes the status bar only; on_commandSuccessed calls it and adds the line to the log.
void MainWindow::on_commandSuccessedNoLog(QString msg)
{
    statusBar()->setStyleSheet(QStringLiteral("color: green"));
    statusBar()->showMessage(msg);
}

void MainWindow::on_commandSuccessed(QString msg)
{
    on_commandSuccessedNoLog(msg);
    appendLog(msg);
}

void MainWindow::on_infoLog(QString msg)
{
    appendLog(msg);
}

void MainWindow::on_clearLogButton_clicked()
{
    // Cleared through LogLines and not on the edit itself, so its record of the last lines is
    // emptied as well.
    m_logLines->clear();
}

void MainWindow::on_message_box(QString msg)
{
    QWidget* active = QApplication::activeWindow();
    // The box appears only over another window of the application. With the main window active, or
    // none at all, the status bar and the log have to do.
    if (!active || active == this)
        return;
    if (!m_messageBox)
        m_messageBox = new QMessageBox(this);
    m_messageBox->setWindowTitle(windowTitle());
    m_messageBox->setIcon(QMessageBox::Critical);
    m_messageBox->setText(msg);
    // A box already on screen just gets the new text, so repeated failures do not pile up windows.
    if (!m_messageBox->isVisible()) {
        // The box moves to the window in front so that it shows above it. Qt::Dialog keeps it a
        // window of its own, as a plain child would be drawn inside its parent.
        m_messageBox->setParent(active, m_messageBox->windowFlags() | Qt::Dialog);
        m_messageBox->show();
    }
}

// --- Initial synchronisation and polling -------------------------------------------------

void MainWindow::on_initialSyncFinished(int channel)
{
    m_tabWidget->setCurrentIndex(kTypeTab);
    // The multi-channel window switches to its tab but starts no poll here.
    if (m_channel == kMultiChannel)
        return;
    if (channel == DeviceChannel::kEqConfig || channel == DeviceChannel::kEffects || channel == DeviceChannel::kAudioToolkit) {
        m_queryTimer->setInterval(kQueryIntervalMs);
        m_queryTimer->setSingleShot(false);
        // Starting a timer that already runs restarts it, so a second sync does not add a second
        // poll.
        m_queryTimer->start();
    }
}

// The common gate of both polling slots. It checks m_model first, so they can use the pointer once
// it returns true.
bool MainWindow::pollDue() const
{
    // The poll is for a device that answered this open; a port that never did is
    // reported by the initial query, not taken offline. An offline device is tried
    // again less and less often.
    return m_model && m_model->initialSyncReached() && m_model->offlineRetryDue();
}

void MainWindow::on_shouldFireQueryResend()
{
    // Uses the window's own channel and not the model's current one. The user's switch is read at
    // each tick.
    if (pollDue() && m_actionEnable_Offline_Detect->isChecked())
        m_model->fireQueryResend(m_channel);
}

void MainWindow::on_shouldFireQuerySysInfo()
{
    if (pollDue() && m_actionEnable_SysInfo_Detect->isChecked())
        m_model->fireQuerySysInfo(m_channel);
}

// --- Window events and the About and Language menus -------------------------------------

void MainWindow::on_actionCopyright_triggered()
{
    CopyrightDialog dialog;
    dialog.exec();
}

// Channels without a manual of their own get the general help file. The same name is shown as the
// entry in the manual menu.
QString MainWindow::helpFileForChannel(int channel)
{
    if (channel == DeviceChannel::kAudioToolkit)
        return QStringLiteral("SonarkStudio_UserManual.pdf");
    if (channel == DeviceChannel::kTouchDebug)
        return QStringLiteral("touch_debug_manual.pdf");
    return QStringLiteral("help.pdf");
}

// Looks in the helpdoc folder beside the program: one in /opt/app leads to
// /opt/app/helpdoc/help.pdf. A missing file and a failed open get different messages, as the user
// has to do different things about them.
void MainWindow::on_actionHelp_triggered()
{
    const QString path = QDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("helpdoc")))
                             .filePath(helpFileForChannel(m_channel));
    if (!QFileInfo::exists(path)) {
        Prompt::instance().warning(this, tr("failed to find help file"),
                                   tr("file %1 not found, your installtion may be incomplete").arg(path));
        return;
    }
    if (!openLocalDocument(path))
        Prompt::instance().information(this, tr("Failed to open help file"),
                                       tr("May be you don't have pdf reader installed"));
}

void MainWindow::on_actionChinese_triggered()
{
    // Removed first, so choosing Chinese twice does not install the same translators twice. Qt
    // announces the change with LanguageChange events, which changeEvent answers by setting the
    // texts again.
    for (QTranslator* translator : translatorList())
        QCoreApplication::removeTranslator(translator);
    for (QTranslator* translator : translatorList())
        QCoreApplication::installTranslator(translator);
}

void MainWindow::on_actionEnglish_triggered()
{
    // Without translators tr() returns the source texts, which are English.
    for (QTranslator* translator : translatorList())
        QCoreApplication::removeTranslator(translator);
}

// Saves first, then closes the model's dialogs. A failed autosave is reported but does not keep
// the window open, since the event is passed on in any case.
void MainWindow::closeEvent(QCloseEvent* event)
{
    // The status bar goes with the window: a failure is shown in a box.
    QString error;
    if (saveAutosave(&error) == AutosaveOutcome::Failed)
        Prompt::instance().warning(this, windowTitle(), autosaveFailedText(error));
    if (m_model)
        m_model->closeAllDialogs();
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // retranslateUi puts back the form's own title and tab text.
        applyWorkTypeTexts();
        return;
    }
    QMainWindow::changeEvent(event);
}

// On Windows a serial device message makes the model look at the ports again. The result is false
// in each case, so the message still reaches Qt and other filters.
bool MainWindow::nativeEventFilter(const QByteArray& eventType, void* message, long* result)
{
    Q_UNUSED(result)
#ifdef Q_OS_WIN
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg && m_model && DeviceChangeWatcher::isSerialDeviceChangeMsg(eventType, msg->message, msg->wParam))
        m_model->startUpdateSerialInfo();
#else
    // Elsewhere DeviceChangeWatcher notices plugged and removed devices.
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    return false;
}
